/*
 * Start-up calls that do nothing; success needs only a non-null structure with the right dwSize.
 */
#include "platform/ui/CommonControls.h"

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    return init != nullptr && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

void InitCommonControls() {}
