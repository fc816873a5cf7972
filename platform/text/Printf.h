// printf-style formatting into a std::string, without a length limit: the
// program's status and log lines are built with it (g++ 12's library has no
// std::format). The result is in the format's encoding, UTF-8 for the
// program's own text.
#pragma once

#include <cstdarg>
#include <string>

namespace text {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VPrintf(const char* format, va_list args);

} // namespace text
