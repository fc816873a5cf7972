// The time stamp at the head of every status line.
#pragma once

#include <ctime>
#include <string>

// Local time as "%d-%02d-%02d %02d:%02d:%02d"; fields that cannot be had come
// out as 0 (date) and -1 (time).
std::string FormatNow();
// The same for a given moment (tests).
std::string FormatTime(std::time_t when);
