/*
 * Implements an owner-drawn list box on a scroll area. Lines and their item data live in two
 * parallel vectors, and list-box messages arrive through Message. Painting draws only the lines
 * the viewport shows. The vertical scroll bar counts lines, so its value is the top index; the
 * horizontal one counts pixels up to the extent set by LB_SETHORIZONTALEXTENT. Mouse and keys
 * change the selection through Select, which scrolls the line into view and sends LBN_SELCHANGE
 * when notification is on. Each line is drawn by the attached CListBox's DrawItem, or as plain
 * text when no CListBox is attached.
 */
#include "platform/ui/qt/QtListBox.h"

#include "platform/ui/CListBox.h"
#include "platform/ui/qt/QtDeviceContext.h"
#include "platform/ui/qt/QtText.h"
#include "platform/ui/qt/QtWindowHandle.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform::ui {

namespace {
// The line limit given to list boxes created afterwards; changing it leaves existing ones alone.
// It is atomic so it can be read and set from different threads.
std::atomic<int> g_defaultCapacity{32000};
}

int QtListBox::DefaultCapacity()
{
    return g_defaultCapacity.load();
}

void QtListBox::SetDefaultCapacity(int lines)
{
    // A negative limit becomes 0, which makes every later add return LB_ERRSPACE.
    g_defaultCapacity.store(lines < 0 ? 0 : lines);
}

QtListBox::QtListBox(bool horizontalScroll, bool notify, QWidget* parent)
    : QAbstractScrollArea(parent), m_capacity(DefaultCapacity()), m_horizontal(horizontalScroll),
      m_notify(notify)
{
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(horizontalScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
}

int QtListBox::ItemHeight() const
{
    // At least 1, so the divisions by the item height never divide by zero.
    return std::max(1, QFontMetrics(font()).height());
}

int QtListBox::VisibleLines() const
{
    // Whole lines only: a partly shown last line does not count.
    return std::max(1, viewport()->height() / ItemHeight());
}

int QtListBox::IndexAt(int y) const
{
    if (y < 0)
        return -1;
    int index = verticalScrollBar()->value() + y / ItemHeight();
    return index < Count() ? index : -1;
}

void QtListBox::UpdateScrollBars()
{
    if (m_inPaint) {
        // Changing a scroll bar inside a paint would resize the viewport
        // under the painter; do it right after.
        QTimer::singleShot(0, this, [this] { UpdateScrollBars(); });
        return;
    }
    QScrollBar* v = verticalScrollBar();
    int visible = VisibleLines();
    v->setPageStep(visible);
    // The range stops where the last line sits at the bottom: 100 lines with 20 visible scroll
    // from 0 to 80.
    v->setRange(0, std::max(0, Count() - visible));
    QScrollBar* h = horizontalScrollBar();
    if (m_horizontal) {
        h->setPageStep(std::max(1, viewport()->width()));
        h->setSingleStep(std::max(1, QFontMetrics(font()).averageCharWidth()));
        // The bar scrolls by the extent less the viewport width; without horizontal scrolling it
        // stays at 0.
        h->setRange(0, std::max(0, m_extent - viewport()->width()));
    } else {
        h->setRange(0, 0);
    }
}

void QtListBox::Redraw()
{
    // While WM_SETREDRAW has drawing off, changes only update the data and the scroll bars.
    if (m_redraw)
        viewport()->update();
}

void QtListBox::EnsureVisible(int index)
{
    QScrollBar* v = verticalScrollBar();
    if (index < v->value())
        v->setValue(index);
    else if (index >= v->value() + VisibleLines())
        v->setValue(index - VisibleLines() + 1);
}

void QtListBox::Select(int index, bool notify)
{
    if (index < 0 || index >= Count())
        return;
    // The caret follows the selection. LBN_SELCHANGE goes out only on a real change and only when
    // the caller asks, so LB_SETCURSEL stays silent.
    bool changed = index != m_curSel;
    m_curSel = index;
    m_caret = index;
    EnsureVisible(index);
    Redraw();
    if (changed && notify && m_notify && m_handle != nullptr)
        m_handle->Notify(LBN_SELCHANGE);
}

LRESULT QtListBox::Message(UINT message, WPARAM wParam, LPARAM lParam, bool* handled)
{
    *handled = true;
    // wParam is read as a signed value, so -1 passed through WPARAM comes back as -1.
    const int index = static_cast<int>(static_cast<std::intptr_t>(wParam));
    switch (message) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        // Capacity is checked before the index, so a full list answers LB_ERRSPACE even for a bad
        // index.
        if (Count() >= m_capacity)
            return LB_ERRSPACE;
        const char* text = reinterpret_cast<const char*>(lParam);
        std::string line = text ? text : "";
        int at = Count();
        // A negative insert index appends like LB_ADDSTRING; an index equal to Count() also
        // appends, and a larger one is refused.
        if (message == LB_INSERTSTRING && index >= 0) {
            if (index > Count())
                return LB_ERR;
            at = index;
        }
        m_items.insert(m_items.begin() + at, std::move(line));
        // A new line gets item data 0, which keeps both vectors the same length.
        m_data.insert(m_data.begin() + at, 0);
        // A selection at or after the insertion point moves down one place, so it stays on the
        // same line.
        if (m_curSel >= at)
            ++m_curSel;
        UpdateScrollBars();
        Redraw();
        return at;
    }
    case LB_DELETESTRING: {
        if (index < 0 || index >= Count())
            return LB_ERR;
        m_items.erase(m_items.begin() + index);
        m_data.erase(m_data.begin() + index);
        // Deleting the selected line clears the selection, and deleting a line above it moves it
        // up one; the caret is kept inside the list, or at 0 when the list is empty.
        if (m_curSel == index)
            m_curSel = -1;
        else if (m_curSel > index)
            --m_curSel;
        if (m_caret >= Count())
            m_caret = std::max(0, Count() - 1);
        UpdateScrollBars();
        Redraw();
        return Count();
    }
    case LB_RESETCONTENT:
        m_items.clear();
        m_data.clear();
        m_curSel = -1;
        m_caret = 0;
        UpdateScrollBars();
        verticalScrollBar()->setValue(0);
        Redraw();
        return 0;
    case LB_GETCOUNT:
        return Count();
    case LB_GETTEXT: {
        if (index < 0 || index >= Count())
            return LB_ERR;
        char* buffer = reinterpret_cast<char*>(lParam);
        const std::string& s = m_items[static_cast<std::size_t>(index)];
        // A null buffer only asks for the length; otherwise the buffer must hold at least
        // LB_GETTEXTLEN + 1 chars for the text and its terminating zero.
        if (buffer != nullptr) {
            std::memcpy(buffer, s.data(), s.size());
            buffer[s.size()] = '\0';
        }
        return static_cast<LRESULT>(s.size());
    }
    case LB_GETTEXTLEN:
        if (index < 0 || index >= Count())
            return LB_ERR;
        return static_cast<LRESULT>(m_items[static_cast<std::size_t>(index)].size());
    case LB_SETCURSEL:
        if (index < 0 || index >= Count()) {
            // -1 (or any index outside the list) removes the selection.
            if (m_curSel != -1) {
                m_curSel = -1;
                Redraw();
            }
            return LB_ERR;
        }
        Select(index, false);
        return index;
    case LB_GETCURSEL:
        return m_curSel >= 0 ? m_curSel : LB_ERR;
    case LB_SETTOPINDEX:
        // An empty list accepts any non-negative top index; a non-empty one accepts only indexes
        // inside it.
        if (index < 0 || (index >= Count() && Count() > 0))
            return LB_ERR;
        // As far as the list can scroll: the slider stops at its maximum.
        verticalScrollBar()->setValue(index);
        Redraw();
        return LB_OKAY;
    case LB_GETTOPINDEX:
        return verticalScrollBar()->value();
    case LB_SETHORIZONTALEXTENT:
        m_extent = std::max(0, index);
        UpdateScrollBars();
        return 0;
    case LB_GETHORIZONTALEXTENT:
        return m_extent;
    case LB_GETITEMHEIGHT:
        return ItemHeight();
    case WM_SETREDRAW:
        // Turning drawing back on catches up the scroll bars and repaints what was skipped.
        m_redraw = wParam != 0;
        viewport()->setUpdatesEnabled(m_redraw);
        if (m_redraw) {
            UpdateScrollBars();
            viewport()->update();
        }
        return 0;
    default:
        *handled = false;
        return 0;
    }
}

void QtListBox::DrawLine(QPainter& painter, int index, const RECT& rect, UINT action, UINT state)
{
    // A context on the stack wraps the painter for this one line, so nothing may keep it after the
    // draw call returns.
    HDC__ dc(&painter, viewport());
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_LISTBOX;
    item.CtlID = m_handle ? static_cast<UINT>(m_handle->Id()) : 0;
    item.itemID = static_cast<UINT>(index);
    item.itemAction = action;
    item.itemState = state | (isEnabled() ? 0 : ODS_DISABLED);
    item.hwndItem = m_handle;
    item.hDC = &dc;
    item.rcItem = rect;
    // An out-of-range index, such as -1 for the focus-only line of an empty list, gets item data
    // 0.
    item.itemData = index >= 0 && index < Count() ? m_data[static_cast<std::size_t>(index)] : 0;

    // The attached list box object draws; without one the line's text is
    // drawn plainly.
    CListBox* owner = m_handle ? dynamic_cast<CListBox*>(m_handle->Owner()) : nullptr;
    if (owner != nullptr) {
        owner->DrawItem(&item);
        return;
    }
    // Without an owner, the empty list's focus line draws nothing.
    if (index < 0)
        return;
    bool selected = (state & ODS_SELECTED) != 0;
    // RECT's right and bottom are exclusive while QRect's corners are inclusive, hence the minus
    // one.
    QRect r(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    painter.fillRect(r, palette().color(selected ? QPalette::Highlight : QPalette::Base));
    painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    // The baseline is the line top plus the font ascent, two pixels in from the left edge.
    painter.drawText(QPoint(rect.left + 2, rect.top + painter.fontMetrics().ascent()),
                     Utf8ToQString(m_items[static_cast<std::size_t>(index)]));
}

void QtListBox::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setFont(font());
    // Marks the paint so that scroll-bar changes made during owner drawing are deferred until
    // after it.
    m_inPaint = true;
    const int height = ItemHeight();
    const int width = viewport()->width();
    // Lines shift left by the horizontal scroll value, in pixels.
    const int left = m_horizontal ? -horizontalScrollBar()->value() : 0;
    const bool focused = hasFocus();
    // A focused empty list still draws one focus line so the focus shows.
    if (Count() == 0) {
        if (focused) {
            RECT rect{left, 0, width, height};
            DrawLine(painter, -1, rect, ODA_FOCUS, ODS_FOCUS);
        }
    } else {
        // Starts at the top index and stops at the end of the list or below the viewport, so a
        // partly shown last line is still drawn.
        for (int i = verticalScrollBar()->value(), y = 0; i < Count() && y < viewport()->height();
             ++i, y += height) {
            RECT rect{left, y, width, y + height};
            UINT state = 0;
            if (i == m_curSel)
                state |= ODS_SELECTED;
            if (focused && i == m_caret)
                state |= ODS_FOCUS;
            DrawLine(painter, i, rect, ODA_DRAWENTIRE, state);
        }
    }
    m_inPaint = false;
}

void QtListBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new viewport size changes how many lines fit, and so the scroll ranges.
    UpdateScrollBars();
}

void QtListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // A click below the last line takes focus but keeps the selection as it was.
    int index = IndexAt(static_cast<int>(event->position().y()));
    if (index >= 0)
        Select(index, true);
}

void QtListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    int index = IndexAt(static_cast<int>(event->position().y()));
    // A double click only notifies; the first press of the double click already selected the line.
    if (index >= 0 && m_notify && m_handle != nullptr)
        m_handle->Notify(LBN_DBLCLK);
}

void QtListBox::keyPressEvent(QKeyEvent* event)
{
    if (Count() == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Moves from the selection, or from the caret when nothing is selected.
    int from = m_curSel >= 0 ? m_curSel : m_caret;
    int to = from;
    switch (event->key()) {
    case Qt::Key_Up:
        to = from - 1;
        break;
    case Qt::Key_Down:
        // With no selection, Down selects the caret line itself rather than the line after it.
        to = m_curSel >= 0 ? from + 1 : from;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = Count() - 1;
        break;
    case Qt::Key_PageUp:
        to = from - VisibleLines() + 1;
        break;
    case Qt::Key_PageDown:
        to = from + VisibleLines() - 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left and Right go to the scroll area, which scrolls horizontally.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    default:
        // Other keys are ignored, so they pass on to the dialog.
        event->ignore();
        return;
    }
    Select(std::clamp(to, 0, Count() - 1), true);
}

void QtListBox::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Repaints so the focus mark on the caret line appears or disappears.
    viewport()->update();
}

void QtListBox::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void QtListBox::scrollContentsBy(int, int)
{
    // The whole view is repainted rather than scrolled, because paintEvent reads the scroll values
    // itself.
    viewport()->update();
}

} // namespace platform::ui
