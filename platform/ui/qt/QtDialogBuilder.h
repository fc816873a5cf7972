// Internal to platform/ui: builds a dialog's widgets from its template.
// Positions and sizes are converted from dialog units with the average
// character width and the height of the dialog's font ("MS Shell Dlg" maps
// to a Chinese-capable sans font).
#pragma once

#include "platform/ui/ResourceScript.h"
#include "platform/ui/qt/QtWindowHandle.h"

#include <QFont>
#include <QSize>

#include <memory>

namespace platform::ui {

class QtDialogBuilder {
public:
    // The dialog's window with one handle per control, in template order.
    static std::unique_ptr<QtWindowHandle> Build(const DialogTemplate& dialog, QWidget* parent);
    // The font the template names, as the toolkit shows it.
    static QFont DialogFont(const DialogTemplate& dialog);
    // Pixels per 4 horizontal and per 8 vertical dialog units.
    static QSize BaseUnits(const QFont& font);
};

} // namespace platform::ui
