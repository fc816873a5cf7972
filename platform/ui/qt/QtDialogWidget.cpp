#include "platform/ui/qt/QtDialogWidget.h"

#include "platform/ui/qt/QtWindowHandle.h"

namespace platform::ui {

QtDialogWidget::QtDialogWidget(QWidget* parent) : QDialog(parent) {}

QtDialogWidget::~QtDialogWidget() = default;

void QtDialogWidget::EndModal(int result)
{
    QDialog::done(result);
}

QPainter* QtDialogWidget::CurrentPainter()
{
    if (!m_inPaint)
        return nullptr;
    if (!m_painter)
        m_painter = std::make_unique<QPainter>(this);
    return m_painter.get();
}

void QtDialogWidget::reject()
{
    // The dialog's cancel handling decides; a handle that is gone (the
    // window is being taken down) just lets the widget close.
    if (m_handle != nullptr && QtWindowHandle::IsLive(m_handle))
        m_handle->WndProc(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    else
        QDialog::reject();
}

void QtDialogWidget::paintEvent(QPaintEvent* event)
{
    if (m_handle == nullptr || !QtWindowHandle::IsLive(m_handle)) {
        QDialog::paintEvent(event);
        return;
    }
    m_inPaint = true;
    m_handle->WndProc(WM_PAINT, 0, 0);
    m_painter.reset();
    m_inPaint = false;
}

} // namespace platform::ui
