// System colours and metrics, from the toolkit's palette and style.
#include "platform/ui/UiTypes.h"
#include "platform/ui/qt/QtDeviceContext.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

// Each known index maps to one role of the palette's active colour group, converted with
// FromQColor; any other index gives black in both branches.
DWORD GetSysColor(int index)
{
    // Without an application object there is no palette to read, so a fixed set of colours answers
    // instead.
    if (QApplication::instance() == nullptr) {
        switch (index) {
        case COLOR_HIGHLIGHT:
            return RGB(0, 120, 215);
        case COLOR_HIGHLIGHTTEXT:
        case COLOR_WINDOW:
            return RGB(255, 255, 255);
        case COLOR_BTNFACE:
            return RGB(240, 240, 240);
        default:
            return RGB(0, 0, 0);
        }
    }
    QPalette palette = QApplication::palette();
    switch (index) {
    case COLOR_HIGHLIGHT:
        return platform::ui::FromQColor(palette.color(QPalette::Active, QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT:
        return platform::ui::FromQColor(palette.color(QPalette::Active, QPalette::HighlightedText));
    case COLOR_WINDOW:
        return platform::ui::FromQColor(palette.color(QPalette::Active, QPalette::Base));
    case COLOR_WINDOWTEXT:
        return platform::ui::FromQColor(palette.color(QPalette::Active, QPalette::Text));
    case COLOR_BTNFACE:
        return platform::ui::FromQColor(palette.color(QPalette::Active, QPalette::Button));
    default:
        return RGB(0, 0, 0);
    }
}

// Only the vertical scroll bar width follows the style, with 17 pixels when no application exists;
// icon sizes are fixed at 32 and any other index gives 0.
int GetSystemMetrics(int index)
{
    // The style is asked for only when an application exists.
    QStyle* style = QApplication::instance() ? QApplication::style() : nullptr;
    switch (index) {
    case SM_CXVSCROLL:
        return style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 17;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    default:
        return 0;
    }
}
