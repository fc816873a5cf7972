// Internal to platform/ui: what an HDC points at — a painter that is active
// for the duration of one paint, the widget it paints and the text colours.
#pragma once

#include "platform/ui/CDC.h"

#include <QPainter>
#include <QWidget>

struct HDC__ {
    HDC__(QPainter* p, QWidget* w) : painter(p), widget(w), object(this) {}
    QPainter* painter;
    QWidget* widget;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    CDC object; // what CDC::FromHandle gives
};

namespace platform::ui {
QColor ToQColor(COLORREF color);
COLORREF FromQColor(const QColor& color);
} // namespace platform::ui
