// Diagnostics stream (the debugger output of the platform the system was
// written for). Text is UTF-8. It reaches standard error only when the
// environment variable SKARROW_DEBUG is set to a non-empty value other than
// "0"; otherwise it is dropped. It never reaches standard output.
#pragma once

void OutputDebugStringA(const char* text);

namespace platform {
// Tests can capture what would be written: when a sink is set, every text is
// appended to it whether or not the environment enables stderr.
void SetDebugCapture(void (*sink)(const char* text));
} // namespace platform
