/*
 * Shows message boxes. MessageBoxA first hands the call to a hook installed with
 * SetMessageBoxHook, if there is one. Otherwise it builds and runs a QMessageBox on the
 * user-interface thread. The hook is read and replaced under a mutex, and a copy is called outside
 * the lock. AfxMessageBox uses the main window as owner and the application name as caption.
 */
#include "platform/ui/MessageBox.h"

#include "platform/ui/CWinApp.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/qt/QtText.h"
#include "platform/ui/qt/QtWindowHandle.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <mutex>

namespace platform::ui {

namespace {
std::mutex g_hookMutex;
MessageBoxHook g_hook;

// Returns a copy so the hook runs without the mutex held, and a replacement installed during a
// call does not affect that call.
MessageBoxHook CurrentHook()
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return g_hook;
}

int ShowBox(HWND owner, const std::string& text, const std::string& caption, UINT type)
{
    // Above the modal dialog in front (the framework's own boxes name the
    // main window even when the options dialog is up), else above the owner.
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr) {
        if (QtWindowHandle* h = QtWindowHandle::From(owner))
            parent = h->Widget() ? h->Widget()->window() : nullptr;
    }

    QMessageBox box(parent);
    box.setWindowTitle(Utf8ToQString(caption));
    box.setText(Utf8ToQString(text));
    box.setTextFormat(Qt::PlainText);
    // Only the icon bits choose the icon; an unrecognised value shows none.
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    // The buttons carry the dialogs' own language.
    struct Choice {
        const char16_t* label;
        int result;
        QMessageBox::ButtonRole role;
    };
    std::vector<Choice> choices;
    // Only OK/Cancel and Yes/No get two buttons; every other type shows a single OK.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        choices = {{u"确定", IDOK, QMessageBox::AcceptRole},
                   {u"取消", IDCANCEL, QMessageBox::RejectRole}};
        break;
    case MB_YESNO:
        choices = {{u"是", IDYES, QMessageBox::YesRole}, {u"否", IDNO, QMessageBox::NoRole}};
        break;
    default:
        choices = {{u"确定", IDOK, QMessageBox::AcceptRole}};
        break;
    }
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (const Choice& c : choices)
        buttons.emplace_back(box.addButton(QString::fromUtf16(c.label), c.role), c.result);
    // The first button is the default and the last one answers Escape; e.g. for Yes/No, Enter
    // gives IDYES and Escape gives IDNO.
    box.setDefaultButton(static_cast<QPushButton*>(buttons.front().first));
    box.setEscapeButton(buttons.back().first);
    box.exec();
    for (const auto& [button, result] : buttons) {
        if (box.clickedButton() == button)
            return result;
    }
    // When no listed button was clicked, the box was closed another way, and the last button's
    // result is returned, as for Escape.
    return buttons.back().second;
}

} // namespace

void SetMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(hook);
}

} // namespace platform::ui

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type)
{
    using namespace platform::ui;
    // Null text becomes empty and a null caption becomes a fixed default.
    MessageBoxCall call{owner, text ? text : "", caption ? caption : "错误", type};
    if (MessageBoxHook hook = CurrentHook())
        return hook(call);
    // Capturing call by reference works because RunOnUiThread returns only once the box has closed
    // and its result is known.
    return static_cast<int>(RunOnUiThread(
        [&]() -> LRESULT { return ShowBox(call.owner, call.text, call.caption, call.type); }));
}

int AfxMessageBox(const char* text, UINT type)
{
    CWinApp* app = AfxGetApp();
    CWnd* main = AfxGetMainWnd();
    // Without a main window the box has no owner; it still goes above any modal dialog in front.
    return MessageBoxA(main ? main->m_hWnd : nullptr, text,
                       app && app->m_pszAppName ? app->m_pszAppName : "Skarrow", type);
}
