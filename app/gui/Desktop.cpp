/*
 * Keeps one process-wide set of desktop callbacks, built from Qt's message box, file dialogs and
 * desktop services, which tests may overwrite member by member. Ask, Inform and OpenLocal go
 * through whatever the set holds at the time of the call, and ResetDesktop puts the Qt-backed
 * callbacks back.
 */
#include "app/gui/Desktop.h"

#include <QDesktopServices>
#include <QFileDialog>

namespace gui {

namespace {

DesktopHooks Defaults()
{
    DesktopHooks hooks;
    hooks.ask = [](QWidget* parent, const Box& box) {
        QMessageBox message(box.icon, box.title, box.text, box.buttons, parent);
        // exec returns the value of the clicked standard button, which is cast back to the enum.
        return static_cast<QMessageBox::StandardButton>(message.exec());
    };
    hooks.chooseFolder = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, title, start);
    };
    hooks.chooseFile = [](QWidget* parent, const QString& title, const QString& start) {
        return QFileDialog::getOpenFileName(parent, title, start);
    };
    hooks.open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return hooks;
}

} // namespace

DesktopHooks& Desktop()
{
    // A function-local static is built on first use, so every call returns the same object and a
    // test's replacements last until ResetDesktop.
    static DesktopHooks hooks = Defaults();
    return hooks;
}

void ResetDesktop()
{
    Desktop() = Defaults();
}

QMessageBox::StandardButton Ask(QWidget* parent, const Box& box)
{
    return Desktop().ask(parent, box);
}

void Inform(QWidget* parent, const QString& title, const QString& text, QMessageBox::Icon icon)
{
    Ask(parent, Box{icon, title, text, QMessageBox::Ok});
}

bool OpenLocal(const QString& path)
{
    return Desktop().open(QUrl::fromLocalFile(path));
}

} // namespace gui
