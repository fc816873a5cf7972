// A window object of the dialog framework. It is attached to a window (a
// dialog or one of its controls, built from a dialog template) through
// m_hWnd; the window itself belongs to the user-interface thread. Texts are
// UTF-8 on this side and are converted only inside platform/ui.
//
// Window operations may be called from another thread: each of them is then
// carried out on the user-interface thread and the caller waits for it.
#pragma once

#include "platform/text/CString.h"
#include "platform/ui/CCmdTarget.h"
#include "platform/ui/UiTypes.h"

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;

    // The attached window, or null. Set by Attach / SubclassDlgItem and by the
    // dialog when its window is created; cleared when the window is destroyed.
    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Attaches this object to control id of parent's window.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    // The object of control id (the attached one or a framework-owned one);
    // null when there is no such control.
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;

    void SetWindowText(const char* text);
    int GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    void SetDlgItemText(int id, const char* text);
    UINT GetDlgItemText(int id, CString& text) const;

    // Returns TRUE when the window was disabled before.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    // Returns TRUE when the window was visible before.
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    CWnd* SetFocus();
    void GetClientRect(RECT* rect) const;
    HICON SetIcon(HICON icon, BOOL bigIcon);
    void SetRedraw(BOOL redraw = TRUE);
    void Invalidate();

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK) const;

    virtual BOOL DestroyWindow();

    // Every message of the attached window arrives here (on the
    // user-interface thread): the message map first, then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The message being handled, passed on to DefWindowProc.
    LRESULT Default();
    // Called after the window is gone.
    virtual void PostNcDestroy() {}

    void OnPaint() { Default(); }
    void OnDestroy() { Default(); }

private:
    struct CurrentMessage {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };
    CurrentMessage m_current;
};
