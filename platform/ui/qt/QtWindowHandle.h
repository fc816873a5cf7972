// Internal to platform/ui: the window behind an HWND. A dialog's handle owns
// its top-level widget and the handles of its controls; each control's
// handle points at its widget. Handles live on the user-interface thread;
// other threads reach them only through SendMessageA / Post, which hop to
// that thread. A registry of live handles lets late messages to a destroyed
// window be dropped instead of touching freed memory.
#pragma once

#include "platform/ui/UiTypes.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class CWnd;

namespace platform::ui {

enum class WindowKind { Dialog, PushButton, CheckBox, GroupBox, Edit, Static, ListBox, Progress };

class QtWindowHandle : public HWND__ {
public:
    QtWindowHandle(WindowKind kind, int id, QWidget* widget, QtWindowHandle* parent);
    ~QtWindowHandle() override;
    QtWindowHandle(const QtWindowHandle&) = delete;
    QtWindowHandle& operator=(const QtWindowHandle&) = delete;

    // The handle behind hwnd when it is a live window of ours, else null.
    static QtWindowHandle* From(HWND hwnd);
    static bool IsLive(const HWND__* hwnd);
    // The handle a widget was built for, or null.
    static QtWindowHandle* OfWidget(const QWidget* widget);

    // A message to this window: to the attached object's WindowProc, else to
    // DefaultProc. User-interface thread only.
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Queues the message for the user-interface thread's event loop.
    bool Post(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The window's own handling of a message (the control's behaviour).
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    WindowKind Kind() const { return m_kind; }
    int Id() const { return m_id; }
    QWidget* Widget() const { return m_widget.data(); }
    QtWindowHandle* Parent() const { return m_parent; }

    CWnd* Owner() const { return m_owner; }
    void SetOwner(CWnd* owner) { m_owner = owner; }
    // The attached object, or a framework-owned one made with the handle.
    CWnd* Object() const;

    QtWindowHandle* Child(int id) const;
    QtWindowHandle* AddChild(std::unique_ptr<QtWindowHandle> child);
    const std::vector<std::unique_ptr<QtWindowHandle>>& Children() const { return m_children; }

    // WM_COMMAND (id, code) to the parent window.
    void Notify(UINT code);

    // Takes the window down: detaches every attached object, forgets every
    // handle of the tree and deletes the widgets (later when a message of
    // the window is still being handled).
    void DestroyTree();

    // Number of messages being handled on the user-interface thread right now.
    static int DispatchDepth();

private:
    void Unregister();
    LRESULT ProgressProc(UINT message, WPARAM wParam, LPARAM lParam);
    void ApplyProgress();

    WindowKind m_kind;
    int m_id;
    QPointer<QWidget> m_widget;
    QtWindowHandle* m_parent;
    CWnd* m_owner = nullptr;
    std::unique_ptr<CWnd> m_object;
    std::vector<std::unique_ptr<QtWindowHandle>> m_children;

    // Progress bar state (the widget cannot show an empty range as empty).
    int m_progressLow = 0;
    int m_progressHigh = 100;
    int m_progressPos = 0;
    int m_progressStep = 10;
};

} // namespace platform::ui
