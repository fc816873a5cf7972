/*
 * Builds a drawing context for a dialog's paint: it wraps the painter of the WM_PAINT being
 * handled. It leaves m_hDC null for a window that is not a dialog, and outside a paint.
 */
#include "platform/ui/CPaintDC.h"

#include "platform/ui/CWnd.h"
#include "platform/ui/qt/QtDeviceContext.h"
#include "platform/ui/qt/QtDialogWidget.h"
#include "platform/ui/qt/QtWindowHandle.h"

CPaintDC::CPaintDC(CWnd* window)
{
    using platform::ui::QtWindowHandle;
    QtWindowHandle* h = QtWindowHandle::From(window ? window->m_hWnd : nullptr);
    if (h == nullptr || h->Kind() != platform::ui::WindowKind::Dialog)
        return;
    auto* widget = static_cast<platform::ui::QtDialogWidget*>(h->Widget());
    QPainter* painter = widget ? widget->CurrentPainter() : nullptr;
    if (painter == nullptr)
        return;
    // The context only borrows the painter, which the dialog widget deletes as soon as WM_PAINT
    // returns, so this object must not outlive the paint handler.
    m_dc = std::make_unique<HDC__>(painter, widget);
    m_hDC = m_dc.get();
}

CPaintDC::~CPaintDC() = default;
