/*
 * Backs each HWND with a handle object that turns Win32-style messages into calls on Qt widgets. A
 * message enters through WndProc, which counts the dispatch depth and passes it to the attached
 * CWnd's WindowProc or to DefaultProc. In DefaultProc, list boxes answer first, progress bars keep
 * their own range state, and the remaining cases map text, check, click and edit-selection
 * messages onto the widget. A set of live handles, guarded by a mutex, lets From, IsLive and
 * queued Post messages turn away handles that were destroyed. DestroyTree works children first: it
 * detaches objects, drops each handle from the set and deletes a dialog's widget, waiting until no
 * dispatch is running.
 */
#include "platform/ui/qt/QtWindowHandle.h"

#include "platform/ui/CWnd.h"
#include "platform/ui/qt/QtDialogWidget.h"
#include "platform/ui/qt/QtIcon.h"
#include "platform/ui/qt/QtListBox.h"
#include "platform/ui/qt/QtText.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace platform::ui {

namespace {

// Live handles. Read from any thread (IsWindow), changed on the
// user-interface thread only.
std::mutex g_liveMutex;
// Function-local static, so the set exists before the first handle registers; every shown use
// holds g_liveMutex around it.
std::unordered_set<const HWND__*>& Live()
{
    static std::unordered_set<const HWND__*> live;
    return live;
}

// Depth of nested WndProc calls, which DestroyTree reads to decide whether a dialog widget can be
// deleted at once. It is a plain int, so it relies on WndProc running on the user-interface
// thread.
int g_dispatchDepth = 0;

constexpr const char* kHandleProperty = "skarrowHwnd";

// Dialogs, list boxes and progress bars report their window title; the other kinds report the
// button, group-box, line-edit or label text. The static_casts depend on Kind matching the
// widget's real class.
QString WidgetText(const QtWindowHandle& h)
{
    QWidget* w = h.Widget();
    if (w == nullptr)
        return {};
    switch (h.Kind()) {
    case WindowKind::Dialog:
        return w->windowTitle();
    case WindowKind::PushButton:
    case WindowKind::CheckBox:
        return static_cast<QAbstractButton*>(w)->text();
    case WindowKind::GroupBox:
        return static_cast<QGroupBox*>(w)->title();
    case WindowKind::Edit:
        return static_cast<QLineEdit*>(w)->text();
    case WindowKind::Static:
        return static_cast<QLabel*>(w)->text();
    case WindowKind::ListBox:
    case WindowKind::Progress:
        return w->windowTitle();
    }
    return {};
}

// Writes the same property that WidgetText reads for each kind, so WM_SETTEXT followed by
// WM_GETTEXT returns the text that was set.
void SetWidgetText(QtWindowHandle& h, const QString& text)
{
    QWidget* w = h.Widget();
    if (w == nullptr)
        return;
    switch (h.Kind()) {
    case WindowKind::Dialog:
        w->setWindowTitle(text);
        break;
    case WindowKind::PushButton:
    case WindowKind::CheckBox:
        static_cast<QAbstractButton*>(w)->setText(text);
        break;
    case WindowKind::GroupBox:
        static_cast<QGroupBox*>(w)->setTitle(text);
        break;
    case WindowKind::Edit:
        static_cast<QLineEdit*>(w)->setText(text);
        break;
    case WindowKind::Static:
        static_cast<QLabel*>(w)->setText(text);
        break;
    case WindowKind::ListBox:
    case WindowKind::Progress:
        w->setWindowTitle(text);
        break;
    }
}

// Keeps the dispatch depth while a message is handled.
struct DispatchScope {
    // The destructor undoes the increment, so the count stays right even when a handler leaves by
    // an exception.
    DispatchScope() { ++g_dispatchDepth; }
    ~DispatchScope() { --g_dispatchDepth; }
};

} // namespace

QtWindowHandle::QtWindowHandle(WindowKind kind, int id, QWidget* widget, QtWindowHandle* parent)
    : m_kind(kind), m_id(id), m_widget(widget), m_parent(parent)
{
    ownerThread = 0; // reached through Post()
    // Each handle gets its own CWnd that points back at it; Object() returns it when no owner is
    // attached.
    m_object = std::make_unique<CWnd>();
    m_object->m_hWnd = this;
    // Stores this handle's address on the widget so OfWidget can map the widget back to its
    // handle.
    if (widget != nullptr)
        widget->setProperty(kHandleProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    std::lock_guard<std::mutex> lock(g_liveMutex);
    // Registering last means IsLive reports the handle only once it is fully built.
    Live().insert(this);
}

QtWindowHandle::~QtWindowHandle()
{
    // Leaving the registry first means a queued Post lambda for this handle finds nothing instead
    // of a freed object.
    Unregister();
    if (m_object)
        m_object->m_hWnd = nullptr;
}

void QtWindowHandle::Unregister()
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    Live().erase(this);
}

bool QtWindowHandle::IsLive(const HWND__* hwnd)
{
    if (hwnd == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(g_liveMutex);
    return Live().count(hwnd) != 0;
}

QtWindowHandle* QtWindowHandle::From(HWND hwnd)
{
    // The cast happens only after the registry confirms the pointer, so a stale or foreign HWND
    // gives null.
    return IsLive(hwnd) ? static_cast<QtWindowHandle*>(hwnd) : nullptr;
}

QtWindowHandle* QtWindowHandle::OfWidget(const QWidget* widget)
{
    if (widget == nullptr)
        return nullptr;
    QVariant v = widget->property(kHandleProperty);
    if (!v.isValid())
        return nullptr;
    // Going through From means a widget that outlived its handle gives null rather than the old
    // pointer.
    return From(reinterpret_cast<HWND>(v.value<quintptr>()));
}

int QtWindowHandle::DispatchDepth()
{
    return g_dispatchDepth;
}

CWnd* QtWindowHandle::Object() const
{
    // An attached owner takes precedence over the handle's own object.
    return m_owner != nullptr ? m_owner : m_object.get();
}

QtWindowHandle* QtWindowHandle::Child(int id) const
{
    // Searches direct children only; when ids repeat, the first match wins.
    for (const auto& c : m_children) {
        if (c->Id() == id)
            return c.get();
    }
    return nullptr;
}

QtWindowHandle* QtWindowHandle::AddChild(std::unique_ptr<QtWindowHandle> child)
{
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

LRESULT QtWindowHandle::WndProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    DispatchScope scope;
    // The scope stays alive across the owner's WindowProc, so a DestroyTree called from inside it
    // sees a nonzero depth.
    if (m_owner != nullptr)
        return m_owner->WindowProc(message, wParam, lParam);
    return DefaultProc(message, wParam, lParam);
}

bool QtWindowHandle::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Queues nothing if no application object exists yet or the handle is no longer registered;
    // false tells the caller so.
    if (app == nullptr || !IsLive(this))
        return false;
    HWND self = this;
    // The lambda captures the HWND and looks it up again when it runs, so the message is dropped
    // if the window was destroyed meanwhile. A queued call with the application as context runs it
    // in the event loop of the thread that object lives in.
    QMetaObject::invokeMethod(
        app,
        [self, message, wParam, lParam] {
            // The window may have gone while the message waited.
            if (QtWindowHandle* h = From(self))
                h->WndProc(message, wParam, lParam);
        },
        Qt::QueuedConnection);
    return true;
}

void QtWindowHandle::Notify(UINT code)
{
    // wParam carries the control id in its low word and the notification code in its high word;
    // lParam carries this control's HWND. A parent that is gone gets nothing.
    if (m_parent != nullptr && IsLive(m_parent))
        m_parent->WndProc(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_id), static_cast<WORD>(code)),
                          reinterpret_cast<LPARAM>(static_cast<HWND>(this)));
}

void QtWindowHandle::ApplyProgress()
{
    auto* bar = qobject_cast<QProgressBar*>(m_widget.data());
    if (bar == nullptr)
        return;
    if (m_progressHigh <= m_progressLow) {
        // An empty range shows an empty bar (the widget would animate).
        bar->setRange(0, 1);
        bar->setValue(0);
    } else {
        bar->setRange(m_progressLow, m_progressHigh);
        bar->setValue(m_progressPos);
    }
}

LRESULT QtWindowHandle::ProgressProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Keeps every position inside the range; with an empty or inverted range, every position
    // becomes the low bound.
    auto clampPos = [this](int pos) {
        if (m_progressHigh <= m_progressLow)
            return m_progressLow;
        return std::clamp(pos, m_progressLow, m_progressHigh);
    };
    switch (message) {
    case PBM_SETRANGE: {
        // The previous range is returned packed the same way, with the low bound in the low word.
        LRESULT old =
            MAKELPARAM(static_cast<WORD>(m_progressLow), static_cast<WORD>(m_progressHigh));
        // Both bounds are 16-bit values.
        m_progressLow = LOWORD(static_cast<std::uintptr_t>(lParam));
        // Both bounds come from unsigned words, so neither can be negative here.
        m_progressHigh = HIWORD(static_cast<std::uintptr_t>(lParam));
        // Clamping again keeps the position inside the new range: position 80 with a new range of
        // 0..50 becomes 50.
        m_progressPos = clampPos(m_progressPos);
        ApplyProgress();
        return old;
    }
    case PBM_SETPOS: {
        int old = m_progressPos;
        m_progressPos = clampPos(static_cast<int>(wParam));
        ApplyProgress();
        return old;
    }
    case PBM_DELTAPOS: {
        int old = m_progressPos;
        // wParam is cast to int before adding, so a delta passed as a negative int moves the bar
        // back.
        m_progressPos = clampPos(m_progressPos + static_cast<int>(wParam));
        ApplyProgress();
        return old;
    }
    case PBM_SETSTEP: {
        int old = m_progressStep;
        // Only stored here; the bar changes when PBM_STEPIT uses it.
        m_progressStep = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        int old = m_progressPos;
        // Example with range 0..100, step 10 and position 95: next is 105, which wraps to 0 + (105
        // - 100) = 5.
        int next = m_progressPos + m_progressStep;
        // Past the end the bar starts again from the bottom.
        if (next > m_progressHigh)
            next = m_progressLow + (next - m_progressHigh);
        m_progressPos = clampPos(next);
        ApplyProgress();
        return old;
    }
    case PBM_GETPOS:
        return m_progressPos;
    case PBM_GETRANGE:
        // A nonzero wParam asks for the low bound; zero asks for the high bound.
        return wParam ? m_progressLow : m_progressHigh;
    default:
        return 0;
    }
}

LRESULT QtWindowHandle::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    QWidget* w = m_widget.data();
    if (w == nullptr)
        return 0;

    // List boxes see every message first; only the messages they leave unhandled fall through to
    // the shared cases below.
    if (m_kind == WindowKind::ListBox) {
        bool handled = false;
        LRESULT r = static_cast<QtListBox*>(w)->Message(message, wParam, lParam, &handled);
        if (handled)
            return r;
    }
    // Every message value between PBM_SETRANGE and PBM_GETPOS goes to ProgressProc, which answers
    // 0 to any it does not list.
    if (m_kind == WindowKind::Progress && message >= PBM_SETRANGE && message <= PBM_GETPOS)
        return ProgressProc(message, wParam, lParam);

    switch (message) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        // A null lParam clears the text instead of being dereferenced.
        SetWidgetText(*this, Utf8ToQString(text ? text : ""));
        return TRUE;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        std::size_t size = static_cast<std::size_t>(wParam);
        if (buffer == nullptr || size == 0)
            return 0;
        // Example: text "hello" with wParam 4 copies "hel", writes the terminator at index 3 and
        // returns 3; the result never counts the terminator.
        std::string text = QStringToUtf8(WidgetText(*this));
        std::size_t n = std::min(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        // The length is in UTF-8 bytes, the same unit WM_GETTEXT copies.
        return static_cast<LRESULT>(QStringToUtf8(WidgetText(*this)).size());
    case WM_SETREDRAW:
        // Qt's updates-enabled flag stands in for redraw suppression.
        w->setUpdatesEnabled(wParam != 0);
        return 0;
    case WM_SETICON:
        if (m_kind == WindowKind::Dialog) {
            HICON icon = reinterpret_cast<HICON>(lParam);
            if (icon != nullptr)
                w->setWindowIcon(icon->icon);
        }
        return 0;
    case BM_GETCHECK:
        if (m_kind == WindowKind::CheckBox)
            return static_cast<QAbstractButton*>(w)->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        return BST_UNCHECKED;
    case BM_SETCHECK:
        if (m_kind == WindowKind::CheckBox)
            static_cast<QAbstractButton*>(w)->setChecked(static_cast<int>(wParam) == BST_CHECKED);
        return 0;
    case BM_CLICK:
        if (m_kind == WindowKind::PushButton || m_kind == WindowKind::CheckBox)
            static_cast<QAbstractButton*>(w)->click();
        return 0;
    case EM_SETSEL:
        if (m_kind == WindowKind::Edit) {
            auto* edit = static_cast<QLineEdit*>(w);
            // Sign extension through intptr_t lets a start of -1 reach the deselect branch.
            // Example: with text "abcdef", start 2 and end -1, end becomes 6 and four characters
            // are selected from index 2.
            int start = static_cast<int>(static_cast<std::intptr_t>(wParam));
            int end = static_cast<int>(lParam);
            if (start < 0) {
                edit->deselect();
            } else {
                int length = static_cast<int>(edit->text().size());
                if (end < 0 || end > length)
                    end = length;
                edit->setSelection(start, end - start);
            }
        }
        return 0;
    case EM_LIMITTEXT:
        if (m_kind == WindowKind::Edit) {
            int limit = static_cast<int>(wParam);
            // A limit of zero or less becomes 32767.
            static_cast<QLineEdit*>(w)->setMaxLength(limit > 0 ? limit : 32767);
        }
        return 0;
    case WM_INITDIALOG:
        // Answers TRUE to WM_INITDIALOG when no owner handles it.
        return TRUE;
    default:
        return 0;
    }
}

void QtWindowHandle::DestroyTree()
{
    // Children go down before their parent, so no child stays registered once the dialog's widget
    // is gone.
    for (auto& child : m_children)
        child->DestroyTree();
    // Both the attached owner and the handle's own object lose their HWND, so neither points at
    // this handle afterwards.
    if (m_owner != nullptr) {
        m_owner->m_hWnd = nullptr;
        m_owner = nullptr;
    }
    if (m_object)
        m_object->m_hWnd = nullptr;
    Unregister();
    // Clearing the list box's and the dialog's back pointers keeps later events on those widgets
    // from reaching this handle.
    if (m_kind == WindowKind::ListBox && m_widget)
        static_cast<QtListBox*>(m_widget.data())->SetHandle(nullptr);
    if (m_kind == WindowKind::Dialog && m_widget) {
        QWidget* w = m_widget.data();
        if (auto* dialog = dynamic_cast<QtDialogWidget*>(w))
            dialog->SetHandle(nullptr);
        // Hiding first makes the dialog disappear at once, even when its deletion waits.
        w->hide();
        // A widget whose own event is still being handled is deleted once
        // control is back in the event loop.
        if (g_dispatchDepth > 0)
            w->deleteLater();
        else
            delete w;
    }
}

} // namespace platform::ui
