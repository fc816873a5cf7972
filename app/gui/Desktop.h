// What the windows ask of the desktop: message boxes, file and folder
// choosers, opening a file or folder with the desktop's default program. One
// seam, so that the window tests answer in place of a person.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace gui {

struct Box {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
    // Buttons offered; the answer is one of them.
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

struct DesktopHooks {
    std::function<QMessageBox::StandardButton(QWidget* parent, const Box& box)> ask;
    // Empty: cancelled.
    std::function<QString(QWidget* parent, const QString& title, const QString& start)>
        chooseFolder;
    std::function<QString(QWidget* parent, const QString& title, const QString& start)> chooseFile;
    std::function<bool(const QUrl& url)> open;
};

// The desktop's own dialogs and programs; tests replace members.
DesktopHooks& Desktop();
// Restores the desktop's own dialogs and programs.
void ResetDesktop();

// Shorthands.
QMessageBox::StandardButton Ask(QWidget* parent, const Box& box);
void Inform(QWidget* parent, const QString& title, const QString& text,
            QMessageBox::Icon icon = QMessageBox::Information);
// Opens a local file or folder; false when the desktop could not.
bool OpenLocal(const QString& path);

} // namespace gui
