// The terminal of the command line: its character set and its Ctrl-C.
//
// The program's texts are UTF-8; the terminal shows whatever character set
// its locale names (LC_ALL / LC_CTYPE / LANG), UTF-8 for the C or POSIX
// locale. The process's own locale is left alone: the conversion reads the
// environment's locale on the side.
//
// Ctrl-C (SIGINT), SIGTERM and a closed terminal (SIGHUP):
// BlockConsoleSignals, called on the main thread before any other thread
// starts, keeps them from interrupting any thread; they arrive instead as
// events of WaitForConsoleEvent.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The terminal's character set as iconv names it ("UTF-8", "GB18030", ...).
std::string ConsoleCharset();
// The program's text for the terminal; a character it cannot show becomes
// "?".
std::string ToConsole(std::string_view text);
// Text from the terminal (a command-line argument) as the program's text;
// undecodable bytes become "?".
std::string FromConsole(std::string_view text);

enum class ConsoleEvent {
    Interrupt, // Ctrl-C, a termination request or a closed terminal
    Wake,      // WakeConsoleWaiter was called
    Failed,    // the signals could not be set up; nothing can be waited for
};

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread and in every thread it
// starts afterwards. Returns false when waiting for them cannot be set up.
bool BlockConsoleSignals();
// Waits for the next Ctrl-C / termination request or wake call.
ConsoleEvent WaitForConsoleEvent();
// Wakes WaitForConsoleEvent (from any thread; a wake before the wait is kept).
void WakeConsoleWaiter();

} // namespace platform
