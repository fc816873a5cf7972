/*
 * Turns a dialog template into a QtDialogWidget with one child widget per control, each wrapped in
 * a child QtWindowHandle. Build takes the dialog font from the template's point size and the
 * screen's DPI, and derives base units from that font. It converts every template position and
 * size from dialog units to pixels with those units. Buttons and check boxes report clicks as
 * BN_CLICKED through their handle, and list boxes receive their handle. Tab order follows the
 * WS_TABSTOP controls in template order.
 */
#include "platform/ui/qt/QtDialogBuilder.h"

#include "platform/ui/qt/QtDialogWidget.h"
#include "platform/ui/qt/QtEdit.h"
#include "platform/ui/qt/QtListBox.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace platform::ui {

namespace {

int MulDiv(int value, int numerator, int denominator)
{
    // Rounds to nearest through a double instead of truncating; e.g. MulDiv(7, 9, 4) =
    // round(15.75) = 16.
    return static_cast<int>(std::lround(static_cast<double>(value) * numerator / denominator));
}

QRect ToPixels(int x, int y, int cx, int cy, QSize base)
{
    // Horizontal units are quarters of the base width and vertical units eighths of the base
    // height; with base 6x16, x=10, y=20, size 50x14 becomes 15, 40, 75x28.
    return QRect(MulDiv(x, base.width(), 4), MulDiv(y, base.height(), 8),
                 MulDiv(cx, base.width(), 4), MulDiv(cy, base.height(), 8));
}

// The font families that stand in for the templates' dialog font, best
// first; all of them carry the Chinese characters of the dialogs.
QStringList DialogFamilies()
{
    return {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Droid Sans Fallback"), QStringLiteral("sans-serif")};
}

QWidget* MakeControl(const ControlTemplate& c, QWidget* parent, WindowKind& kind)
{
    const bool tabStop = c.Has("WS_TABSTOP");
    QWidget* w = nullptr;
    // A BUTTON with neither a group-box nor an auto-check-box style becomes a push button.
    if (c.className == "BUTTON") {
        if (c.Has("BS_GROUPBOX")) {
            kind = WindowKind::GroupBox;
            auto* box = new QGroupBox(QString::fromUtf8(c.text.c_str()), parent);
            // A frame only: it must not take the clicks meant for the
            // controls drawn inside it.
            box->setAttribute(Qt::WA_TransparentForMouseEvents);
            box->setFocusPolicy(Qt::NoFocus);
            w = box;
        } else if (c.Has("BS_AUTOCHECKBOX")) {
            kind = WindowKind::CheckBox;
            auto* box = new QCheckBox(QString::fromUtf8(c.text.c_str()), parent);
            // Without WS_TABSTOP a control still takes focus by mouse, but Tab skips it.
            box->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            w = box;
        } else {
            kind = WindowKind::PushButton;
            auto* button = new QPushButton(QString::fromUtf8(c.text.c_str()), parent);
            // Auto-default lets a focused push button answer Enter; BS_DEFPUSHBUTTON marks the one
            // that answers when no push button has focus.
            button->setAutoDefault(true);
            button->setDefault(c.Has("BS_DEFPUSHBUTTON"));
            button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            w = button;
        }
    } else if (c.className == "EDIT") {
        kind = WindowKind::Edit;
        auto* edit = new QtEdit(c.Has("ES_NUMBER"), parent);
        edit->setText(QString::fromUtf8(c.text.c_str()));
        edit->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        // The edit has a frame only when the template asks for WS_BORDER.
        edit->setFrame(c.Has("WS_BORDER"));
        w = edit;
    } else if (c.className == "STATIC") {
        kind = WindowKind::Static;
        auto* label = new QLabel(parent);
        // Status texts carry addresses and page text: never rich text.
        label->setTextFormat(Qt::PlainText);
        label->setText(QString::fromUtf8(c.text.c_str()));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(false);
        w = label;
    } else if (c.className == "LISTBOX") {
        kind = WindowKind::ListBox;
        auto* list = new QtListBox(c.Has("WS_HSCROLL"), c.Has("LBS_NOTIFY"), parent);
        list->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        if (!c.Has("WS_BORDER"))
            list->setFrameShape(QFrame::NoFrame);
        w = list;
    } else {
        // Any class not matched above becomes a progress bar, empty and running from 0 to 100.
        kind = WindowKind::Progress;
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        w = bar;
    }
    return w;
}

} // namespace

QFont QtDialogBuilder::DialogFont(const DialogTemplate& dialog)
{
    QFont font;
    font.setFamilies(DialogFamilies());
    double dpi = 96.0;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    // Points to pixels at the screen's logical DPI, with 96 when there is no screen and at least 1
    // pixel; e.g. 9 points at 96 DPI is 9*96/72 = 12 pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(dialog.fontPoints * dpi / 72.0))));
    return font;
}

QSize QtDialogBuilder::BaseUnits(const QFont& font)
{
    QFontMetrics fm(font);
    int width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Half of the 26-letter width with rounding gives the mean width of the 52 letters; e.g. a
    // 364-pixel advance gives (364/26 + 1)/2 = (14 + 1)/2 = 7.
    return QSize((width / 26 + 1) / 2, fm.height());
}

std::unique_ptr<QtWindowHandle> QtDialogBuilder::Build(const DialogTemplate& dialog,
                                                       QWidget* parent)
{
    auto* widget = new QtDialogWidget(parent);
    // The dialog's object name carries its template id, and each control with an id gets the id as
    // its name, so widgets can be found by name.
    widget->setObjectName(QStringLiteral("dialog") + QString::number(dialog.id));
    QFont font = DialogFont(dialog);
    widget->setFont(font);
    QSize base = BaseUnits(font);

    Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // A window of its own in the task bar, or a dialog above its owner.
    flags |= (dialog.exStyles.empty() && parent != nullptr) ? Qt::Dialog : Qt::Window;
    if (dialog.Has("WS_SYSMENU"))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (dialog.Has("WS_MINIMIZEBOX"))
        flags |= Qt::WindowMinimizeButtonHint;
    widget->setWindowFlags(flags);
    widget->setWindowTitle(QString::fromUtf8(dialog.caption.c_str()));
    // The size comes from the template in dialog units and is fixed, so the user cannot resize the
    // dialog.
    widget->setFixedSize(ToPixels(0, 0, dialog.cx, dialog.cy, base).size());

    auto handle = std::make_unique<QtWindowHandle>(WindowKind::Dialog, dialog.id, widget, nullptr);
    // The widget keeps a raw pointer to the handle, which routes its reject and paint through; the
    // handle must outlive those calls.
    widget->SetHandle(handle.get());

    QWidget* previousTab = nullptr;
    std::vector<QWidget*> groupBoxes;
    for (const ControlTemplate& c : dialog.controls) {
        WindowKind kind{};
        QWidget* w = MakeControl(c, widget, kind);
        // Controls with id -1 keep no object name.
        if (c.id != -1)
            w->setObjectName(QString::number(c.id));
        w->setGeometry(ToPixels(c.x, c.y, c.cx, c.cy, base));
        if (c.Has("WS_DISABLED"))
            w->setEnabled(false);
        // Controls are visible unless the template marks them NOT_WS_VISIBLE.
        if (c.Has("NOT_WS_VISIBLE"))
            w->hide();
        QtWindowHandle* h =
            handle->AddChild(std::make_unique<QtWindowHandle>(kind, c.id, w, handle.get()));
        if (kind == WindowKind::PushButton || kind == WindowKind::CheckBox) {
            // The slot checks that the child handle is still live when the click arrives, so a
            // click after the handle is gone sends nothing.
            QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, widget,
                             [h] {
                                 if (QtWindowHandle::IsLive(h))
                                     h->Notify(BN_CLICKED);
                             });
        } else if (kind == WindowKind::ListBox) {
            static_cast<QtListBox*>(w)->SetHandle(h);
        } else if (kind == WindowKind::GroupBox) {
            groupBoxes.push_back(w);
        }
        // Group boxes take no focus and are left out of the tab chain.
        if (c.Has("WS_TABSTOP") && kind != WindowKind::GroupBox) {
            if (previousTab != nullptr)
                QWidget::setTabOrder(previousTab, w);
            previousTab = w;
        }
    }
    // Frames lie beneath the controls they frame.
    for (QWidget* box : groupBoxes)
        box->lower();
    // The caller owns the returned handle tree; the controls are Qt children of the dialog widget.
    return handle;
}

} // namespace platform::ui
