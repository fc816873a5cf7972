// Waiting for the user-interface thread, for the window tests and the
// screenshot program.
#pragma once

#include <functional>

namespace gui {

// Handles events until cond() holds; false when limitMs passed first (a
// bound for a test that would otherwise hang, not a speed goal).
bool WaitFor(const std::function<bool()>& cond, int limitMs = 20000);
// Handles the events that are ready.
void Pump();

} // namespace gui
