// The time stamp at the head of every status line.
#pragma once

#include "platform/text/CString.h"

#include <ctime>

// Local time as "%d-%02d-%02d %02d:%02d:%02d"; fields that cannot be had come
// out as 0 (date) and -1 (time).
CString FormatNow();
// The same for a given moment (tests).
CString FormatTime(std::time_t when);
