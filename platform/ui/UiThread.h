// The user-interface thread: the thread that runs the application object and
// owns every window. Work for a window that starts on another thread (the
// crawl thread) is carried out here while the caller waits; the
// user-interface thread never waits on another thread without handling its
// own events.
#pragma once

#include "platform/ui/UiTypes.h"

#include <functional>

namespace platform::ui {

// True on the user-interface thread, and on any thread before the
// application exists.
bool IsUiThread();
// Runs work on the user-interface thread and returns its result: directly
// there, else queued there while the calling thread waits for it.
LRESULT RunOnUiThread(const std::function<LRESULT()>& work);
// Handles events (and so the waiting calls of other threads) until done()
// becomes true. User-interface thread only; done() is checked after every
// event and at least every 50 ms.
void PumpMessagesUntil(const std::function<bool()>& done);

} // namespace platform::ui
