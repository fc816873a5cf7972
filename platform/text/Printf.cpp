/*
 * Formats printf-style text into a std::string of any length: one vsnprintf call into a null
 * buffer measures the output, and a second writes it into a string sized to fit.
 */
#include "platform/text/Printf.h"

#include <cstdio>

namespace text {

std::string Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = VPrintf(format, args);
    va_end(args);
    return out;
}

std::string VPrintf(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    // Measuring uses up a va_list, so it runs on the copy and args stays usable for the real
    // write; a negative n (a format error) gives an empty string.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // One extra byte for the terminator vsnprintf writes, dropped by the resize: "%d" with 42
    // gives n = 2, a 3-byte buffer, then "42".
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

} // namespace text
