/*
 * Wraps the progress-bar messages: each method sends one PBM_ message to the attached window and
 * passes its result back as an int.
 */
#include "platform/ui/CProgressCtrl.h"

void CProgressCtrl::SetRange(short lower, short upper)
{
    // Both bounds share one LPARAM, lower in the low word; the cast to WORD keeps a negative short
    // as its 16-bit pattern.
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<WORD>(lower), static_cast<WORD>(upper)));
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    // PBM_GETRANGE gives the lower bound when wParam is TRUE and the upper when FALSE, so two
    // sends are needed.
    lower = static_cast<int>(SendMessage(PBM_GETRANGE, TRUE, 0));
    upper = static_cast<int>(SendMessage(PBM_GETRANGE, FALSE, 0));
}

int CProgressCtrl::SetPos(int pos)
{
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos), 0));
}

int CProgressCtrl::GetPos() const
{
    return static_cast<int>(SendMessage(PBM_GETPOS, 0, 0));
}

int CProgressCtrl::SetStep(int step)
{
    return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step), 0));
}

int CProgressCtrl::StepIt()
{
    return static_cast<int>(SendMessage(PBM_STEPIT, 0, 0));
}
