// Data exchange between a dialog's members and its controls (UpdateData).
// A failed check shows the framework's message, puts the focus in the
// control at fault and fails the exchange: the rest of the exchange is
// skipped and UpdateData returns FALSE.
#pragma once

#include "platform/text/CString.h"
#include "platform/ui/UiTypes.h"

class CWnd;

class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);

    // The control id of the next exchange; returns its window.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Marks the exchange as failed and moves the focus to the last prepared
    // control (an edit gets all its text selected).
    void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    bool m_bFailed = false;
    int m_idLastControl = 0;
    bool m_bEditLastControl = false;
};

// Text of edit id <-> value.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
// Text of edit id <-> number. Saving refuses text that is not a whole number
// in the range of int with "Please enter an integer.".
void DDX_Text(CDataExchange* pDX, int id, int& value);
// Attaches control to control id (once).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
