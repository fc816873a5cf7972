// Message boxes. Text and caption are UTF-8; the result is the id of the
// button pressed (IDOK, IDCANCEL, IDYES, IDNO). A box is shown on the
// user-interface thread, modal to its owner, and returns when it is closed.
#pragma once

#include "platform/ui/UiTypes.h"

#include <functional>
#include <string>

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
// A box owned by the main window with the application's name as caption.
int AfxMessageBox(const char* text, UINT type = MB_OK);

namespace platform::ui {

// One message box as it would have been shown.
struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// Tests answer message boxes themselves: while a hook is set, every box
// goes to it instead of the screen and its result is the box's result.
// An empty hook restores real boxes.
using MessageBoxHook = std::function<int(const MessageBoxCall&)>;
void SetMessageBoxHook(MessageBoxHook hook);

} // namespace platform::ui
