// Internal to platform/ui: a single-selection list box that keeps UTF-8
// strings, answers the list-box messages and lets its attached CListBox draw
// every line (owner drawing with a device context over the painter). Lines
// have a fixed height: that of the control's font. The number of lines it
// can hold is limited; adding beyond it gives LB_ERRSPACE.
#pragma once

#include "platform/ui/UiTypes.h"

#include <QAbstractScrollArea>

#include <string>
#include <vector>

namespace platform::ui {

class QtWindowHandle;

class QtListBox : public QAbstractScrollArea {
public:
    QtListBox(bool horizontalScroll, bool notify, QWidget* parent);

    void SetHandle(QtWindowHandle* handle) { m_handle = handle; }
    // Answers a list-box message; *handled is false for other messages.
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam, bool* handled);

    int Count() const { return static_cast<int>(m_items.size()); }
    int Capacity() const { return m_capacity; }
    void SetCapacity(int lines) { m_capacity = lines < 0 ? 0 : lines; }
    int ItemHeight() const;

    // Lines a new list box can hold.
    static int DefaultCapacity();
    static void SetDefaultCapacity(int lines);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int VisibleLines() const;
    int IndexAt(int y) const;
    void UpdateScrollBars();
    void Redraw();
    void Select(int index, bool notify);
    void EnsureVisible(int index);
    void DrawLine(class QPainter& painter, int index, const RECT& rect, UINT action, UINT state);

    QtWindowHandle* m_handle = nullptr;
    std::vector<std::string> m_items; // as stored
    std::vector<ULONG_PTR> m_data;
    int m_capacity;
    int m_curSel = -1;
    int m_caret = 0;
    int m_extent = 0;
    bool m_horizontal;
    bool m_notify;
    bool m_redraw = true;
    bool m_inPaint = false;
};

} // namespace platform::ui
