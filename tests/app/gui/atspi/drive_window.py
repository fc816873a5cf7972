#!/usr/bin/python3
"""Drives the real program's window over AT-SPI, as assistive technology
(and a person) sees it: types an address into the address box, presses
添加任务, finds the new row in the task list, starts the crawl, watches the
row fail with its reason; then adds an address that never answers, starts,
presses 关闭 during the crawl, answers the question and sees the program
end.

  drive_window.py SKARROW_BINARY HOME_FOLDER

Runs inside a session bus on an X server (see tests/app/gui/CMakeLists.txt).
Exits 0 when every step held, 1 with the step that did not."""
import os
import socket
import subprocess
import sys
import time

import pyatspi

LIMIT = 20  # seconds for a step (a bound for a hanging program, not a speed goal)


def wait_for(what, find):
    end = time.time() + LIMIT
    while time.time() < end:
        try:
            found = find()
        except Exception:  # the tree changes while it is read
            found = None
        if found:
            return found
        time.sleep(0.1)
    sys.exit("timed out waiting for " + what)


def app_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name.lower() == name:
            return app
    return None


def descendant(root, role, name=None):
    return pyatspi.findDescendant(
        root, lambda a: a.getRole() == role and (name is None or a.name == name), True)


def press(button):
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "Click"):
            action.doAction(i)
            return
    action.doAction(0)


def table_cells(table):
    t = table.queryTable()
    rows = []
    for r in range(t.nRows):
        rows.append([t.getAccessibleAt(r, c).name for c in range(t.nColumns)])
    return rows


def main():
    binary, home = sys.argv[1], sys.argv[2]
    os.makedirs(home, exist_ok=True)
    env = dict(os.environ, HOME=home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               QT_ACCESSIBILITY="1", QT_QPA_PLATFORM="xcb")
    # The accessibility bus is up before the program looks for it.
    pyatspi.Registry.getDesktop(0)
    program = subprocess.Popen([binary], env=env)
    try:
        app = wait_for("the program on the accessibility bus", lambda: app_named("skarrow"))
        window = wait_for("the main window", lambda: descendant(app, pyatspi.ROLE_DIALOG)
                          or descendant(app, pyatspi.ROLE_FRAME))
        entry = wait_for("the address box", lambda: descendant(window, pyatspi.ROLE_TEXT)
                         or descendant(window, pyatspi.ROLE_ENTRY))
        address = "http://127.0.0.1:9/thread/1.shtml"  # nothing listens on port 9
        entry.queryEditableText().setTextContents(address)
        press(wait_for("添加任务", lambda: descendant(window, pyatspi.ROLE_PUSH_BUTTON, "添加任务")))
        table = wait_for("the task list",
                         lambda: descendant(window, pyatspi.ROLE_TABLE, "抓取任务列表"))
        rows = wait_for("the new row", lambda: [r for r in table_cells(table) if r[0] == address])
        if rows[0][1] != "等待":
            sys.exit("new row's state: %r" % rows[0][1])
        if entry.queryText().getText(0, -1) != "":
            sys.exit("the address box was not emptied")
        press(descendant(window, pyatspi.ROLE_PUSH_BUTTON, "开始抓取"))
        failed = wait_for("the row to fail", lambda: [
            r for r in table_cells(table) if r[0] == address and r[1].startswith("失败：")])
        if "无法打开帖子页面" not in failed[0][1]:
            sys.exit("failure without its reason: %r" % failed[0][1])
        # A forum that takes the request and never answers: the crawl runs
        # until it is stopped.
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen(4)
        slow = "http://127.0.0.1:%d/thread/2.shtml" % silent.getsockname()[1]
        wait_for("开始抓取 again", lambda: descendant(window, pyatspi.ROLE_PUSH_BUTTON, "开始抓取"))
        entry.queryEditableText().setTextContents(slow)
        press(descendant(window, pyatspi.ROLE_PUSH_BUTTON, "添加任务"))
        press(descendant(window, pyatspi.ROLE_PUSH_BUTTON, "开始抓取"))
        wait_for("the slow row to run", lambda: [
            r for r in table_cells(table) if r[0] == slow and r[1].startswith("抓取中")])
        # Closing during the crawl asks first.
        press(descendant(window, pyatspi.ROLE_PUSH_BUTTON, "关闭"))
        question = wait_for("the question", lambda: [
            a for a in [descendant(app, pyatspi.ROLE_ALERT), descendant(app, pyatspi.ROLE_DIALOG)]
            if a is not None and descendant(a, pyatspi.ROLE_LABEL) is not None and
            "停止抓取并退出" in " ".join(
                c.name for c in pyatspi.findAllDescendants(
                    a, lambda x: x.getRole() == pyatspi.ROLE_LABEL))])[0]
        yes = wait_for("its Yes button", lambda: pyatspi.findDescendant(
            question, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and
            a.name.replace("&", "") in ("Yes", "是(Y)", "是"), True))
        press(yes)
        program.wait(timeout=LIMIT)
        silent.close()
        if program.returncode != 0:
            sys.exit("the program ended with %d" % program.returncode)
    finally:
        if program.poll() is None:
            program.kill()
    print("ok")


if __name__ == "__main__":
    main()
