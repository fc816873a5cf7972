// A push button or check box of a dialog.
#pragma once

#include "platform/ui/CWnd.h"

class CButton : public CWnd {
public:
    // BST_CHECKED or BST_UNCHECKED (BM_GETCHECK / BM_SETCHECK).
    int GetCheck() const;
    void SetCheck(int check);
};
