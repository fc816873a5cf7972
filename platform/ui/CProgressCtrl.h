// A progress bar. The range bounds are 16-bit values.
#pragma once

#include "platform/ui/CWnd.h"

class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper);
    void GetRange(int& lower, int& upper) const;
    // Each returns the previous position / step.
    int SetPos(int pos);
    int GetPos() const;
    int SetStep(int step);
    int StepIt();
};
