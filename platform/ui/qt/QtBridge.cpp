/*
 * Maps between window handles and their widgets for tests. It gives null for a handle
 * QtWindowHandle::From does not recognise, and for a widget that belongs to no window.
 */
#include "platform/ui/qt/QtBridge.h"

#include "platform/ui/qt/QtWindowHandle.h"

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
