// Start-up of the common controls. The toolkit's controls need no start-up;
// these are kept so the program's start-up reads as written.
#pragma once

#include "platform/ui/UiTypes.h"

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
constexpr DWORD ICC_WIN95_CLASSES = 0x000000FF;

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);
void InitCommonControls();
