/*
 * Renders a moment as a local date-and-time stamp; FormatNow applies it to the current clock.
 */
#include "core/crawl/FormatNow.h"

#include "platform/text/Printf.h"

std::string FormatTime(std::time_t when)
{
    // These defaults stand when the time is -1 or localtime_r fails, giving the stamp "0-00-00
    // -1:-1:-1".
    int year = 0, month = 0, day = 0, hour = -1, minute = -1, second = -1;
    std::tm local{};
    if (when != static_cast<std::time_t>(-1) && localtime_r(&when, &local) != nullptr) {
        year = local.tm_year + 1900;
        month = local.tm_mon + 1;
        day = local.tm_mday;
        hour = local.tm_hour;
        minute = local.tm_min;
        second = local.tm_sec;
    }
    return text::Printf("%d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
}

std::string FormatNow()
{
    return FormatTime(std::time(nullptr));
}
