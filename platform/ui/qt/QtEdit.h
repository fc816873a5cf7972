// Internal to platform/ui: a single-line edit. A digits-only edit refuses
// typed characters other than digits (pasted text still goes in, as the
// dialog's own checks expect).
#pragma once

#include <QLineEdit>

namespace platform::ui {

class QtEdit : public QLineEdit {
public:
    QtEdit(bool digitsOnly, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Text an input method commits is typed text too.
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    bool Refuses(const QString& typed) const;

    bool m_digitsOnly;
};

} // namespace platform::ui
