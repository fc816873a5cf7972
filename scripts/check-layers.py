#!/usr/bin/env python3
"""Checks the layering of the source tree; exits 1 on a breach.

  check-layers.py SOURCE_DIR [GRAPHVIZ_DOT]

1. Each third-party library is included from its own platform sub-folder
   only (tests of that sub-folder and the GUI tests may include it too).
   Qt has two: platform/ui/qt (Widgets, the dialogs) and platform/image
   (Gui alone, the book's cover); the widget headers stay in the first.
2. With a graph written by `cmake --graphviz=FILE`, no cycle between the
   project's targets.
"""
import re
import sys
from pathlib import Path

# Header pattern -> folders (from the source root) that may include it.
OWNERS = [
    (re.compile(r"^curl/"), ["platform/net", "tests/platform/net"]),
    (re.compile(r"^idn2\.h$"), ["platform/net", "tests/platform/net"]),
    (re.compile(r"^sqlite3\.h$"), ["platform/net", "tests/platform/net"]),
    (re.compile(r"^gumbo\.h$"), ["platform/dom", "tests/platform/dom"]),
    (re.compile(r"^iconv\.h$"), ["platform/text", "tests/platform/text"]),
    (re.compile(r"^zip\.h$"), ["platform/zip", "tests/platform/zip"]),
    (re.compile(r"^uuid/"), ["platform/uuid", "tests/platform/uuid"]),
    (re.compile(r"^nlohmann/"), ["core/crawl/ThreadRecord.cpp"]),
    (
        re.compile(r"^Q[A-Za-z]+(/|$)|^Qt[A-Za-z]*/"),
        # Qt Gui also draws a book's cover in platform/image, behind a
        # Qt-free header: the book's builder and the command line stay free
        # of Qt, and no widget is ever made there.
        ["app/gui", "platform/image", "tests/app/gui", "tests/platform/image"],
    ),
    # The widget toolkit itself stays with the windows.
    (
        re.compile(r"^(QApplication|QWidget|QtWidgets/)"),
        ["app/gui", "tests/app/gui"],
    ),
]
SOURCE_DIRS = ["app", "core", "platform", "tests", "bench"]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def check_includes(root: Path) -> list[str]:
    faults = []
    for top in SOURCE_DIRS:
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in (".cpp", ".h") or not path.is_file():
                continue
            rel = path.relative_to(root).as_posix()
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = match.group(1)
                for pattern, owners in OWNERS:
                    if pattern.search(header) and not any(
                        rel == owner or rel.startswith(owner + "/") for owner in owners
                    ):
                        faults.append(f"{rel}:{number}: includes <{header}> outside {owners[0]}")
    return faults


def check_cycles(dot: Path) -> list[str]:
    names, edges = {}, {}
    for line in dot.read_text().splitlines():
        node = re.match(r'\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"', line)
        if node:
            names[node.group(1)] = node.group(2)
            continue
        edge = re.match(r'\s*"(node\d+)"\s*->\s*"(node\d+)"', line)
        # A test program names itself (its test discovery runs after the
        # link): not a cycle between targets.
        if edge and edge.group(1) != edge.group(2):
            edges.setdefault(edge.group(1), set()).add(edge.group(2))
    faults, state = [], {}

    def visit(node, path):
        state[node] = "open"
        for succ in sorted(edges.get(node, ())):
            if state.get(succ) == "open":
                cycle = path[path.index(succ):] + [succ]
                faults.append("cycle: " + " -> ".join(names.get(n, n) for n in cycle))
            elif succ not in state:
                visit(succ, path + [succ])
        state[node] = "done"

    for node in sorted(names):
        if node not in state:
            visit(node, [node])
    return faults


def main() -> int:
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    faults = check_includes(Path(sys.argv[1]))
    if len(sys.argv) == 3:
        faults += check_cycles(Path(sys.argv[2]))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
