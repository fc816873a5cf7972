/*
 * Small BSTR helpers: each turns the UTF-16 text into ANSI with platform::BstrToAnsi, then
 * compares, parses, copies or prints it; a null BSTR gets a fixed result.
 */
#include "BstrUtil.h"

#include "platform/kernel/DebugOutput.h"
#include "platform/text/CodePage.h"

#include <cstdlib>
#include <cstring>

int BstrCompare(BSTR text, const char* other)
{
    if (text == nullptr)
        return -1;
    std::string ansi = platform::BstrToAnsi(text);
    // A null other compares as the empty string; only the sign of strcmp is kept.
    int c = std::strcmp(ansi.c_str(), other != nullptr ? other : "");
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int BstrToInt(BSTR text)
{
    if (text == nullptr)
        return 0;
    return std::atoi(platform::BstrToAnsi(text).c_str());
}

CString BstrToCString(BSTR text)
{
    if (text == nullptr)
        return CString();
    return CString(platform::BstrToAnsi(text));
}

void DebugPrintBstr(BSTR text)
{
    // At most 2047 bytes of ANSI text, cut on a character boundary.
    std::string ansi = platform::BstrToAnsi(text);
    std::size_t keep = 0;
    while (keep < ansi.size()) {
        std::size_t next = keep + static_cast<std::size_t>(codepage::CharLength(ansi, keep));
        // Whole characters only: when CharLength gives 2 at byte 2046, next is 2048, so keep stays
        // 2046.
        if (next > 2047)
            break;
        keep = next;
    }
    ansi.resize(keep);
    OutputDebugStringA(ansi.c_str());
    OutputDebugStringA("\n");
}
