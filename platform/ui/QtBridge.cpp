/*
 * Maps window handles to their Qt widgets and back through QtWindowHandle; an unknown handle gives
 * a null widget.
 */
#include "platform/ui/QtBridge.h"

#include "platform/ui/QtWindowHandle.h"

namespace platform::ui {

QWidget* WidgetOf(HWND hwnd)
{
    QtWindowHandle* h = QtWindowHandle::From(hwnd);
    return h ? h->Widget() : nullptr;
}

HWND HandleOf(const QWidget* widget)
{
    return QtWindowHandle::OfWidget(widget);
}

} // namespace platform::ui
