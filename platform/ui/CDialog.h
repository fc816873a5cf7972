// A dialog built from a dialog template of the program's resources. DoModal
// builds the window, runs OnInitDialog and handles events until EndDialog;
// Create builds a modeless one. IDOK and IDCANCEL go to OnOK / OnCancel
// unless the derived class's message map takes them.
#pragma once

#include "platform/ui/CWnd.h"

#include <memory>

class CDataExchange;

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog; returns the result given to EndDialog, or -1 when the
    // window could not be built.
    virtual INT_PTR DoModal();
    // Builds and shows the dialog without waiting for it (FALSE on failure).
    BOOL Create(CWnd* parent = nullptr);
    // Ends the dialog with result (DoModal returns it); a modeless dialog is
    // hidden.
    void EndDialog(int result);
    BOOL DestroyWindow() override;

    // Exchanges the values of the members with the controls (TRUE: controls
    // to members, with checks). FALSE when a check failed; the user has been
    // told and the focus is in the control at fault.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual BOOL OnInitDialog();
    void GotoDlgCtrl(CWnd* control);

    UINT GetTemplateId() const { return m_nIDTemplate; }

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();
    const MessageMap* GetMessageMap() const override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    BOOL Build(CWnd* parent);
    void InitAndFocus();

    struct State;
    std::unique_ptr<State> m_state;
};
