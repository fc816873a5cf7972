/*
 * Carries out the device-context drawing calls with the QPainter held in the handle. Colours are
 * stored in the handle and applied at each fill or text call. UTF-8 byte counts are converted to
 * Qt strings, and RECTs, whose right and bottom edges are exclusive, become inclusive QRects. A
 * context without a handle, or a drawing call without a painter, gives 0, FALSE or {0, 0}, or does
 * nothing.
 */
#include "platform/ui/CDC.h"

#include "platform/ui/qt/QtDeviceContext.h"
#include "platform/ui/qt/QtIcon.h"
#include "platform/ui/qt/QtText.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <string_view>

namespace platform::ui {

// COLORREF is 0x00BBGGRR, so RGB(255, 128, 0), which is 0x000080FF, comes out as QColor(255, 128,
// 0), fully opaque.
QColor ToQColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

// Alpha is dropped. Qt's channels are already 0 to 255, so the casts lose nothing.
COLORREF FromQColor(const QColor& color)
{
    return RGB(static_cast<BYTE>(color.red()), static_cast<BYTE>(color.green()),
               static_cast<BYTE>(color.blue()));
}

} // namespace platform::ui

using platform::ui::ToQColor;
using platform::ui::Utf8ToQString;

// The CDC is the object inside the handle itself, so no new object is made. A null handle gives
// null.
CDC* CDC::FromHandle(HDC hdc)
{
    return hdc ? &hdc->object : nullptr;
}

// The previous colour is returned so callers can put it back. Without a handle the result is 0,
// which is also black.
COLORREF CDC::SetTextColor(COLORREF color)
{
    if (!m_hDC)
        return 0;
    COLORREF old = m_hDC->textColor;
    m_hDC->textColor = color;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    if (!m_hDC)
        return 0;
    COLORREF old = m_hDC->bkColor;
    m_hDC->bkColor = color;
    return old;
}

COLORREF CDC::GetTextColor() const
{
    return m_hDC ? m_hDC->textColor : 0;
}

COLORREF CDC::GetBkColor() const
{
    return m_hDC ? m_hDC->bkColor : 0;
}

// The spacing array is ignored. count is in bytes, not characters.
BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                     const int*)
{
    if (!m_hDC || !m_hDC->painter)
        return FALSE;
    QPainter& p = *m_hDC->painter;
    // The background is filled only when ETO_OPAQUE is set and a rect is given. Right and bottom
    // are exclusive, so {0, 0, 10, 5} fills exactly 10 by 5 pixels.
    if ((options & ETO_OPAQUE) && rect != nullptr)
        p.fillRect(QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)),
                   ToQColor(m_hDC->bkColor));
    if (text != nullptr && count > 0) {
        QString s = Utf8ToQString(std::string_view(text, count));
        p.setPen(ToQColor(m_hDC->textColor));
        // y is the top of the line, and adding the ascent turns it into the baseline that
        // drawText(QPoint) expects.
        p.drawText(QPoint(x, y + p.fontMetrics().ascent()), s);
    }
    return TRUE;
}

// Returns the width drawn and the line height. Unlike ExtTextOut, the background is always filled,
// under each segment and under each gap up to a tab stop.
SIZE CDC::TabbedTextOut(int x, int y, const char* text, int count, int tabPositions,
                        const int* tabStops, int tabOrigin)
{
    if (!m_hDC || !m_hDC->painter || text == nullptr || count < 0)
        return {0, 0};
    QPainter& p = *m_hDC->painter;
    QFontMetrics fm = p.fontMetrics();
    // A tab byte is never part of another character in UTF-8, so the text
    // splits at them before conversion without ever cutting a character.
    std::string_view all(text, static_cast<std::size_t>(count));
    int defaultStop = 8 * fm.averageCharWidth();
    // With no stops given, a tab jumps every eight average character widths from tabOrigin. If
    // that width is 56, pos 60 goes to 112, and so does pos 56, because a position on a stop moves
    // to the next one. A single stop repeats as a step. Several stops are absolute offsets from
    // tabOrigin, and the first one beyond pos is used.
    auto nextStop = [&](int pos) {
        int rel = pos - tabOrigin;
        if (tabPositions <= 0 || tabStops == nullptr) {
            return tabOrigin + (rel / defaultStop + 1) * defaultStop;
        }
        if (tabPositions == 1) {
            int step = tabStops[0] > 0 ? tabStops[0] : defaultStop;
            return tabOrigin + (rel / step + 1) * step;
        }
        for (int i = 0; i < tabPositions; ++i) {
            if (tabStops[i] > rel)
                return tabOrigin + tabStops[i];
        }
        // Past the last given stop, a tab advances by one space.
        return pos + fm.horizontalAdvance(QLatin1Char(' '));
    };

    int cx = x;
    int height = fm.height();
    p.setPen(ToQColor(m_hDC->textColor));
    QColor bk = ToQColor(m_hDC->bkColor);
    std::size_t start = 0;
    // A trailing tab leaves start equal to size, so a final empty segment of width 0 is drawn
    // before the loop breaks.
    while (start <= all.size()) {
        std::size_t tab = all.find('\t', start);
        std::size_t end = tab == std::string_view::npos ? all.size() : tab;
        QString segment = Utf8ToQString(all.substr(start, end - start));
        int w = fm.horizontalAdvance(segment);
        p.fillRect(QRect(cx, y, w, height), bk);
        p.drawText(QPoint(cx, y + fm.ascent()), segment);
        cx += w;
        if (tab == std::string_view::npos)
            break;
        int stop = nextStop(cx);
        p.fillRect(QRect(cx, y, stop - cx, height), bk);
        cx = stop;
        start = tab + 1;
    }
    return {cx - x, height};
}

// Font metrics come from the painter, so without one the extent is {0, 0}.
SIZE CDC::GetTextExtent(const char* text, int count) const
{
    if (!m_hDC || !m_hDC->painter || text == nullptr || count < 0)
        return {0, 0};
    QFontMetrics fm = m_hDC->painter->fontMetrics();
    QString s = Utf8ToQString(std::string_view(text, static_cast<std::size_t>(count)));
    return {fm.horizontalAdvance(s), fm.height()};
}

void CDC::DrawFocusRect(const RECT* rect)
{
    if (!m_hDC || !m_hDC->painter || rect == nullptr)
        return;
    QStyleOptionFocusRect option;
    option.rect = QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    option.backgroundColor = ToQColor(m_hDC->bkColor);
    QWidget* w = m_hDC->widget;
    if (w != nullptr) {
        // initFrom overwrites the option's rect with the widget's own rect, so the rect is set
        // again afterwards.
        option.initFrom(w);
        option.rect =
            QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
        w->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, m_hDC->painter, w);
    } else {
        QPen pen(Qt::black, 1, Qt::DotLine);
        m_hDC->painter->setPen(pen);
        // A 1-pixel pen draws one pixel past the right and bottom, hence the shrink by one.
        m_hDC->painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
}

BOOL CDC::DrawIcon(int x, int y, HICON icon)
{
    if (!m_hDC || !m_hDC->painter || icon == nullptr)
        return FALSE;
    // The icon is always drawn at the SM_CXICON square size, whatever its own size.
    int size = GetSystemMetrics(SM_CXICON);
    m_hDC->painter->drawPixmap(x, y, icon->icon.pixmap(size, size));
    return TRUE;
}
