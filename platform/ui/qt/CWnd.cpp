/*
 * Implements the window object on top of a QtWindowHandle: attaching makes a CWnd the handle's
 * owner. Most widget queries and changes run on the user-interface thread through RunOnUiThread,
 * which answers 0 at once for a handle that is no longer live. Text, icon and redraw requests go
 * through SendMessageA instead. Incoming messages enter WindowProc, which records the current
 * message for Default and tries OnCommand or the message map. It falls back to the handle's
 * default procedure.
 */
#include "platform/ui/CWnd.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/qt/QtWindowHandle.h"

#include <QWidget>

#include <functional>

using platform::ui::QtWindowHandle;

namespace {

// Runs work for a window on the user-interface thread; a window that is gone
// answers 0 at once, without waiting for that thread.
LRESULT RunOnUiThread(HWND hwnd, const std::function<LRESULT()>& work)
{
    if (!QtWindowHandle::IsLive(hwnd))
        return 0;
    return platform::ui::RunOnUiThread(work);
}

} // namespace

CWnd::~CWnd()
{
    // Let go of a window that outlives this object (a control is destroyed
    // with its dialog, not with the object attached to it).
    if (QtWindowHandle* h = QtWindowHandle::From(m_hWnd)) {
        if (h->Owner() == this)
            h->SetOwner(nullptr);
    }
}

BOOL CWnd::Attach(HWND hwnd)
{
    QtWindowHandle* h = QtWindowHandle::From(hwnd);
    // Refuses an unknown handle, and refuses when this object already holds a window; Detach first
    // to switch windows.
    if (h == nullptr || m_hWnd != nullptr)
        return FALSE;
    m_hWnd = hwnd;
    h->SetOwner(this);
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND old = m_hWnd;
    if (QtWindowHandle* h = QtWindowHandle::From(old)) {
        // Clears ownership only if it is still this object's, so another object that has since
        // attached keeps it.
        if (h->Owner() == this)
            h->SetOwner(nullptr);
    }
    m_hWnd = nullptr;
    return old;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (parent == nullptr)
        return FALSE;
    QtWindowHandle* dialog = QtWindowHandle::From(parent->m_hWnd);
    if (dialog == nullptr)
        return FALSE;
    QtWindowHandle* child = dialog->Child(static_cast<int>(id));
    // A control that some object already holds cannot be taken a second time.
    if (child == nullptr || child->Owner() != nullptr)
        return FALSE;
    return Attach(child);
}

CWnd* CWnd::GetDlgItem(int id) const
{
    // The control table is fixed once the dialog is built, so this lookup is
    // safe from any thread while the window exists.
    QtWindowHandle* dialog = QtWindowHandle::From(m_hWnd);
    if (dialog == nullptr)
        return nullptr;
    QtWindowHandle* child = dialog->Child(id);
    return child ? child->Object() : nullptr;
}

int CWnd::GetDlgCtrlID() const
{
    QtWindowHandle* h = QtWindowHandle::From(m_hWnd);
    return h ? h->Id() : 0;
}

void CWnd::SetWindowText(const char* text)
{
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int CWnd::GetWindowText(CString& text) const
{
    // Reads the length first, then passes length + 1 so the terminating zero fits; e.g. a
    // 5-character text gets WPARAM 6. The string is cut to the count WM_GETTEXT reports.
    int length = GetWindowTextLength();
    char* buffer = text.GetBuffer(length);
    int got = static_cast<int>(
        SendMessage(WM_GETTEXT, static_cast<WPARAM>(length + 1), reinterpret_cast<LPARAM>(buffer)));
    text.ReleaseBuffer(got);
    return got;
}

int CWnd::GetWindowTextLength() const
{
    return static_cast<int>(SendMessage(WM_GETTEXTLENGTH, 0, 0));
}

void CWnd::SetDlgItemText(int id, const char* text)
{
    if (CWnd* item = GetDlgItem(id))
        item->SetWindowText(text);
}

UINT CWnd::GetDlgItemText(int id, CString& text) const
{
    CWnd* item = GetDlgItem(id);
    if (item == nullptr) {
        // A missing control gives an empty string and 0, the same as an empty text.
        text.Empty();
        return 0;
    }
    return static_cast<UINT>(item->GetWindowText(text));
}

BOOL CWnd::EnableWindow(BOOL enable)
{
    HWND hwnd = m_hWnd;
    // Only the handle is captured; it is looked up again on the UI thread in case the window went
    // away in the meantime.
    return static_cast<BOOL>(RunOnUiThread(hwnd, [hwnd, enable]() -> LRESULT {
        QtWindowHandle* h = QtWindowHandle::From(hwnd);
        if (h == nullptr || h->Widget() == nullptr)
            return FALSE;
        // The result follows EnableWindow's convention: TRUE when the window was disabled before
        // the call.
        BOOL wasDisabled = h->Widget()->isEnabled() ? FALSE : TRUE;
        h->Widget()->setEnabled(enable != FALSE);
        return wasDisabled;
    }));
}

BOOL CWnd::IsWindowEnabled() const
{
    HWND hwnd = m_hWnd;
    return static_cast<BOOL>(RunOnUiThread(hwnd, [hwnd]() -> LRESULT {
        QtWindowHandle* h = QtWindowHandle::From(hwnd);
        return h && h->Widget() && h->Widget()->isEnabled() ? TRUE : FALSE;
    }));
}

BOOL CWnd::ShowWindow(int command)
{
    HWND hwnd = m_hWnd;
    return static_cast<BOOL>(RunOnUiThread(hwnd, [hwnd, command]() -> LRESULT {
        QtWindowHandle* h = QtWindowHandle::From(hwnd);
        if (h == nullptr || h->Widget() == nullptr)
            return FALSE;
        QWidget* w = h->Widget();
        // A control counts as shown when its own flag says so, even while
        // its dialog is not on the screen yet.
        BOOL wasVisible = w->isHidden() ? FALSE : TRUE;
        // Every command other than SW_HIDE shows the widget.
        if (command == SW_HIDE)
            w->hide();
        else
            w->show();
        return wasVisible;
    }));
}

BOOL CWnd::IsWindowVisible() const
{
    HWND hwnd = m_hWnd;
    return static_cast<BOOL>(RunOnUiThread(hwnd, [hwnd]() -> LRESULT {
        QtWindowHandle* h = QtWindowHandle::From(hwnd);
        // Unlike ShowWindow's result, this asks whether the widget is really on screen, so a
        // control of a dialog not yet shown answers FALSE.
        return h && h->Widget() && h->Widget()->isVisible() ? TRUE : FALSE;
    }));
}

BOOL CWnd::IsIconic() const
{
    HWND hwnd = m_hWnd;
    return static_cast<BOOL>(RunOnUiThread(hwnd, [hwnd]() -> LRESULT {
        QtWindowHandle* h = QtWindowHandle::From(hwnd);
        return h && h->Widget() && h->Widget()->isMinimized() ? TRUE : FALSE;
    }));
}

CWnd* CWnd::SetFocus()
{
    HWND hwnd = m_hWnd;
    RunOnUiThread(hwnd, [hwnd]() -> LRESULT {
        if (QtWindowHandle* h = QtWindowHandle::From(hwnd)) {
            if (h->Widget())
                h->Widget()->setFocus(Qt::OtherFocusReason);
        }
        return 0;
    });
    // Always returns null; the previously focused window is not reported.
    return nullptr;
}

void CWnd::GetClientRect(RECT* rect) const
{
    if (rect == nullptr)
        return;
    HWND hwnd = m_hWnd;
    *rect = RECT{0, 0, 0, 0};
    RunOnUiThread(hwnd, [hwnd, rect]() -> LRESULT {
        QtWindowHandle* h = QtWindowHandle::From(hwnd);
        if (h && h->Widget())
            *rect = RECT{0, 0, h->Widget()->width(), h->Widget()->height()};
        return 0;
    });
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

void CWnd::SetRedraw(BOOL redraw)
{
    SendMessage(WM_SETREDRAW, static_cast<WPARAM>(redraw), 0);
}

void CWnd::Invalidate()
{
    HWND hwnd = m_hWnd;
    RunOnUiThread(hwnd, [hwnd]() -> LRESULT {
        QtWindowHandle* h = QtWindowHandle::From(hwnd);
        if (h && h->Widget())
            h->Widget()->update();
        return 0;
    });
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) const
{
    return ::MessageBoxA(m_hWnd, text, caption, type);
}

BOOL CWnd::DestroyWindow()
{
    // Nothing is deleted here; TRUE only means the handle was recognised.
    QtWindowHandle* h = QtWindowHandle::From(m_hWnd);
    if (h == nullptr)
        return FALSE;
    // A control on its own is hidden; its dialog deletes it.
    if (h->Widget())
        h->Widget()->hide();
    return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Saving and restoring lets a handler send another message and still have Default see its own
    // message afterwards.
    CurrentMessage saved = m_current;
    m_current = {message, wParam, lParam};
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    m_current = saved;
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // WM_COMMAND goes through OnCommand instead of the map; a command it does not handle falls
    // through to DefWindowProc.
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *result = 0;
            return TRUE;
        }
        return FALSE;
    }
    // Looked up by message alone, with both further keys zero.
    const MessageMapEntry* e = FindEntry(message, 0, 0);
    if (e == nullptr)
        return FALSE;
    *result = e->thunk(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // The low word is the command or control id and the high word the notification; e.g.
    // MAKEWPARAM(IDCANCEL, BN_CLICKED) splits back into IDCANCEL and BN_CLICKED.
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    QtWindowHandle* h = QtWindowHandle::From(m_hWnd);
    return h ? h->DefaultProc(message, wParam, lParam) : 0;
}

LRESULT CWnd::Default()
{
    // Replays the message WindowProc is currently handling, so it is only meaningful inside a
    // handler.
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}
