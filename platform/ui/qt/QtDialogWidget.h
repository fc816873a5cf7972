// Internal to platform/ui: the top-level widget of a dialog. Closing it
// (close box, Escape) becomes the dialog's IDCANCEL command, as the dialog
// decides whether and how it ends; painting passes through WM_PAINT.
#pragma once

#include <QDialog>
#include <QPainter>

#include <memory>

namespace platform::ui {

class QtWindowHandle;

class QtDialogWidget : public QDialog {
public:
    explicit QtDialogWidget(QWidget* parent);
    ~QtDialogWidget() override;

    void SetHandle(QtWindowHandle* handle) { m_handle = handle; }
    // Ends the dialog with result (leaves exec) without routing a command.
    void EndModal(int result);
    // The painter of the paint event being handled, or null outside one.
    QPainter* CurrentPainter();

    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QtWindowHandle* m_handle = nullptr;
    bool m_inPaint = false;
    std::unique_ptr<QPainter> m_painter;
};

} // namespace platform::ui
