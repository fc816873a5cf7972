/*
 * A line edit that, in digits-only mode, refuses typed printable characters other than 0 to 9 with
 * a beep.
 */
#include "platform/ui/QtEdit.h"

#include <QApplication>
#include <QKeyEvent>

namespace platform::ui {

QtEdit::QtEdit(bool digitsOnly, QWidget* parent) : QLineEdit(parent), m_digitsOnly(digitsOnly) {}

void QtEdit::keyPressEvent(QKeyEvent* event)
{
    // Keys held with Ctrl or Alt pass unfiltered, so shortcuts still reach the edit.
    if (m_digitsOnly && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QString text = event->text();
        bool refused = false;
        for (QChar c : text) {
            // Keys without printable text, such as Backspace or arrows, pass; one refused
            // character refuses the whole event, so text "1a" is refused.
            if (c.isPrint() && !(c >= u'0' && c <= u'9'))
                refused = true;
        }
        if (refused) {
            QApplication::beep();
            // Accepting the event without calling the base class drops the key.
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace platform::ui
