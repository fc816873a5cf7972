/*
 * Moves values between a dialog's controls and its members. Each DDX call first records its
 * control through PrepareCtrl or PrepareEditCtrl, so that Fail can put the focus back there. Once
 * the exchange has failed, every later DDX call returns at once.
 */
#include "platform/ui/CDataExchange.h"

#include "platform/ui/CDialog.h"
#include "platform/ui/MessageBox.h"

#include <climits>
#include <cstdlib>

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

HWND CDataExchange::PrepareCtrl(int id)
{
    // Remembered for Fail. The edit flag is cleared here and set again by PrepareEditCtrl after
    // this call, so that order matters.
    m_idLastControl = id;
    m_bEditLastControl = false;
    CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    return control ? control->m_hWnd : nullptr;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND h = PrepareCtrl(id);
    m_bEditLastControl = true;
    return h;
}

void CDataExchange::Fail()
{
    m_bFailed = true;
    CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(m_idLastControl) : nullptr;
    if (control == nullptr)
        return;
    // A dialog moves the focus through GotoDlgCtrl; any other window gets it directly, and an edit
    // has all its text selected with EM_SETSEL 0, -1.
    if (auto* dialog = dynamic_cast<CDialog*>(m_pDlgWnd)) {
        dialog->GotoDlgCtrl(control);
    } else {
        control->SetFocus();
        if (m_bEditLastControl)
            control->SendMessage(EM_SETSEL, 0, -1);
    }
}

namespace {

// A whole number in the range of int, with blanks around it and an optional
// sign; nothing else.
bool ParseInt(const CString& text, int& value)
{
    const char* p = text.GetString();
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    // At least one digit must follow the optional sign, so "", "+" and " - " are refused.
    if (*p < '0' || *p > '9')
        return false;
    while (*p >= '0' && *p <= '9')
        ++p;
    const char* end = p;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != '\0')
        return false;
    // More digits than any int has cannot be in range; a shorter text is
    // checked exactly.
    if (end - start > 12)
        return false;
    // strtoll stops at the trailing blanks: " -12 " gives -12, while "3000000000" fits a long long
    // but is outside int and is refused.
    long long n = std::strtoll(start, nullptr, 10);
    if (n < INT_MIN || n > INT_MAX)
        return false;
    value = static_cast<int>(n);
    return true;
}

} // namespace

void DDX_Text(CDataExchange* pDX, int id, CString& value)
{
    if (pDX->m_bFailed)
        return;
    pDX->PrepareEditCtrl(id);
    CWnd* control = pDX->m_pDlgWnd->GetDlgItem(id);
    // Without such a control the member is left unchanged.
    if (control == nullptr)
        return;
    if (pDX->m_bSaveAndValidate)
        control->GetWindowText(value);
    else
        control->SetWindowText(value);
}

void DDX_Text(CDataExchange* pDX, int id, int& value)
{
    if (pDX->m_bFailed)
        return;
    pDX->PrepareEditCtrl(id);
    CWnd* control = pDX->m_pDlgWnd->GetDlgItem(id);
    if (control == nullptr)
        return;
    if (pDX->m_bSaveAndValidate) {
        CString text;
        control->GetWindowText(text);
        int parsed = 0;
        if (!ParseInt(text, parsed)) {
            // The box returns only when it is closed, so Fail moves the focus afterwards.
            AfxMessageBox("Please enter an integer.", MB_ICONEXCLAMATION);
            pDX->Fail();
            return;
        }
        // The member is written only after a successful parse, so refused text leaves it as it
        // was.
        value = parsed;
    } else {
        CString text;
        text.Format("%d", value);
        control->SetWindowText(text);
    }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    if (pDX->m_bFailed)
        return;
    pDX->PrepareCtrl(id);
    // Attaches only while the object has no window, so repeated exchanges do not subclass the
    // control again.
    if (control.m_hWnd == nullptr)
        control.SubclassDlgItem(static_cast<UINT>(id), pDX->m_pDlgWnd);
}
