/*
 * Runs dialogs built from the resource script. Build finds the template by id, has the builder
 * make the widget tree, and links that tree to this object. DoModal and Create then call
 * OnInitDialog and focus a control, and then either run a modal loop or show the window. EndDialog
 * records the result and ends the loop. DestroyWindow sends WM_DESTROY, tears the widgets down and
 * then calls PostNcDestroy.
 */
#include "platform/ui/CDialog.h"

#include "platform/ui/CDataExchange.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/qt/QtDialogBuilder.h"
#include "platform/ui/qt/QtDialogWidget.h"
#include "platform/ui/qt/QtResources.h"
#include "platform/ui/qt/QtWindowHandle.h"

#include <QWidget>

using platform::ui::QtWindowHandle;

// result stays -1 until EndDialog. ended lets an EndDialog made inside OnInitDialog skip the modal
// loop or the show.
struct CDialog::State {
    std::unique_ptr<QtWindowHandle> handle;
    bool modal = false;
    bool ended = false;
    int result = -1;
};

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDTemplate(templateId), m_pParentWnd(parent), m_state(std::make_unique<State>())
{
}

CDialog::~CDialog()
{
    // A window still up here is taken down without WM_DESTROY: the derived
    // part of the object is already gone.
    if (m_state->handle) {
        m_state->handle->DestroyTree();
        m_state->handle.reset();
    }
    m_hWnd = nullptr;
}

// Gives FALSE if a window already exists or the template is not found. Resetting ended and result
// lets the same object be run again.
BOOL CDialog::Build(CWnd* parent)
{
    if (m_state->handle)
        return FALSE;
    const platform::ui::ResourceScript* script = platform::ui::QtResources::Script();
    const platform::ui::DialogTemplate* dialog =
        script ? script->FindDialog(static_cast<int>(m_nIDTemplate)) : nullptr;
    if (dialog == nullptr)
        return FALSE;

    // Owned by the given window, else by the main window (unless this is it).
    CWnd* owner = parent ? parent : m_pParentWnd;
    if (owner == nullptr && AfxGetMainWnd() != this)
        owner = AfxGetMainWnd();
    QWidget* ownerWidget = nullptr;
    // The owner is the top-level window of the owner's widget, so passing a control still owns the
    // dialog by its window.
    if (QtWindowHandle* h = QtWindowHandle::From(owner ? owner->m_hWnd : nullptr))
        ownerWidget = h->Widget() ? h->Widget()->window() : nullptr;

    m_state->handle = platform::ui::QtDialogBuilder::Build(*dialog, ownerWidget);
    m_state->ended = false;
    m_state->result = -1;
    m_hWnd = m_state->handle.get();
    m_state->handle->SetOwner(this);
    return TRUE;
}

// An OnInitDialog that returns FALSE has set the focus itself. The handle is checked again because
// OnInitDialog may have destroyed the window.
void CDialog::InitAndFocus()
{
    BOOL focusFirst = OnInitDialog();
    if (!focusFirst || !m_state->handle)
        return;
    // The first control of the tab order that can take the focus.
    for (const auto& child : m_state->handle->Children()) {
        QWidget* w = child->Widget();
        if (w && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden()) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

// Gives -1 when the template is missing, and also when the dialog closes without EndDialog.
// Otherwise it gives the value passed to EndDialog. DestroyWindow runs after the loop, so
// WM_DESTROY still reaches the whole object.
INT_PTR CDialog::DoModal()
{
    if (!Build(nullptr))
        return -1;
    m_state->modal = true;
    InitAndFocus();
    if (!m_state->ended && m_state->handle) {
        auto* widget = static_cast<platform::ui::QtDialogWidget*>(m_state->handle->Widget());
        widget->setWindowModality(Qt::ApplicationModal);
        widget->exec();
    }
    DestroyWindow();
    m_state->modal = false;
    return m_state->result;
}

BOOL CDialog::Create(CWnd* parent)
{
    if (!Build(parent))
        return FALSE;
    m_state->modal = false;
    InitAndFocus();
    if (m_state->handle && !m_state->ended)
        m_state->handle->Widget()->show();
    return TRUE;
}

// This may be called before the loop starts; the ended flag then keeps DoModal from entering it.
void CDialog::EndDialog(int result)
{
    m_state->result = result;
    m_state->ended = true;
    if (m_state->handle) {
        if (auto* widget = static_cast<platform::ui::QtDialogWidget*>(m_state->handle->Widget()))
            widget->EndModal(result);
    }
}

BOOL CDialog::DestroyWindow()
{
    if (!m_state->handle)
        return FALSE;
    // WM_DESTROY is sent while the controls still exist. PostNcDestroy comes last, once the object
    // refers to no window.
    SendMessage(WM_DESTROY, 0, 0);
    m_state->handle->DestroyTree();
    m_state->handle.reset();
    m_hWnd = nullptr;
    PostNcDestroy();
    return TRUE;
}

// TRUE copies controls into members with validation, and FALSE fills the controls. The result is
// FALSE if the exchange failed.
BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (control == nullptr)
        return;
    control->SetFocus();
    QtWindowHandle* h = QtWindowHandle::From(control->m_hWnd);
    // An edit control gets its whole text selected.
    if (h && h->Kind() == platform::ui::WindowKind::Edit)
        control->SendMessage(EM_SETSEL, 0, -1);
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    // A failed validation leaves the dialog open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

const MessageMap* CDialog::GetMessageMap() const
{
    // Clicks on IDOK and IDCANCEL go to OnOK and OnCancel. Any other entry falls back to CWnd's
    // map.
    static const MessageMapEntry entries[] = {
        MapClicked<&CDialog::OnOK>(IDOK),
        MapClicked<&CDialog::OnCancel>(IDCANCEL),
    };
    static const MessageMap map{CWnd::GetMessageMap(), entries};
    return &map;
}
