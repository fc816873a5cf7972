// For tests of the windows: from a window to its widget and back. Includes
// the toolkit; nothing of the system's own code uses it.
#pragma once

#include "platform/ui/CWnd.h"

class QWidget;

namespace platform::ui {
// The widget of a live window, or null.
QWidget* WidgetOf(HWND hwnd);
inline QWidget* WidgetOf(const CWnd& window)
{
    return WidgetOf(window.m_hWnd);
}
// The window a widget was built for, or null.
HWND HandleOf(const QWidget* widget);
} // namespace platform::ui
