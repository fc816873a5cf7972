// Internal to platform/ui: the program's embedded resources (the resource
// script from res/ and the files it names), loaded once on first use.
#pragma once

#include "platform/ui/ResourceScript.h"
#include "platform/ui/UiTypes.h"

namespace platform::ui {

class QtResources {
public:
    // The parsed script; null when it is missing or malformed (the reason
    // goes to the debug output once).
    static const ResourceScript* Script();
    // Icon id of the script, or null. Icons live until the process ends.
    static HICON Icon(int id);
};

} // namespace platform::ui
