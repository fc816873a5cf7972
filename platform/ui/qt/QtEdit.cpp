/*
 * Filters typing in a digits-only edit: a key press or committed input-method text containing any
 * printable non-digit is dropped with a beep. Ctrl and Alt shortcuts pass through untouched.
 */
#include "platform/ui/qt/QtEdit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace platform::ui {

QtEdit::QtEdit(bool digitsOnly, QWidget* parent) : QLineEdit(parent), m_digitsOnly(digitsOnly) {}

bool QtEdit::Refuses(const QString& typed) const
{
    if (!m_digitsOnly)
        return false;
    for (QChar c : typed) {
        // Control characters such as backspace are not printable and always pass; one non-digit in
        // the typed text refuses the whole text.
        if (c.isPrint() && !(c >= u'0' && c <= u'9'))
            return true;
    }
    return false;
}

void QtEdit::keyPressEvent(QKeyEvent* event)
{
    // Shortcuts (paste among them) are not typing.
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && Refuses(event->text())) {
        QApplication::beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void QtEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (Refuses(event->commitString())) {
        QApplication::beep();
        // Only the commit is dropped; the preedit text and its attributes are kept, so the input
        // method's composition stays on screen.
        QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
        QLineEdit::inputMethodEvent(&withoutCommit);
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

} // namespace platform::ui
