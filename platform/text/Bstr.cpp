/*
 * Implements the BSTR calls on the C heap. Each string is one malloc'd block whose 32-bit prefix
 * holds its byte count, and the BSTR handed out points just past that prefix. SysFreeString and
 * SysStringLen step back one uint32 to reach the block and its count. The platform helpers wrap
 * these calls for string views, with ANSI text converted through the codepage functions.
 */
#include "platform/text/Bstr.h"

#include "platform/text/CodePage.h"

#include <cstdlib>
#include <cstring>

// Layout: a 32-bit byte count, then the UTF-16 units, then a NUL unit. The
// BSTR points at the first unit.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    auto* block = static_cast<std::uint32_t*>(std::malloc(
        sizeof(std::uint32_t) + (static_cast<std::size_t>(length) + 1) * sizeof(OLECHAR)));
    if (block == nullptr)
        return nullptr;
    // The prefix holds bytes, not units: a length of 5 stores 10, and SysStringLen divides by the
    // unit size to get 5 back.
    block[0] = length * sizeof(OLECHAR);
    auto* units = reinterpret_cast<OLECHAR*>(block + 1);
    if (text != nullptr)
        std::memcpy(units, text, length * sizeof(OLECHAR));
    else
        std::memset(units, 0, length * sizeof(OLECHAR));
    // The extra NUL unit lets the BSTR also be read as a C string.
    units[length] = 0;
    return units;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (text == nullptr)
        return nullptr;
    UINT n = 0;
    while (text[n] != 0)
        ++n;
    return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text)
{
    if (text != nullptr)
        std::free(reinterpret_cast<std::uint32_t*>(text) - 1);
}

UINT SysStringLen(BSTR text)
{
    if (text == nullptr)
        return 0;
    return (reinterpret_cast<std::uint32_t*>(text) - 1)[0] / sizeof(OLECHAR);
}

namespace platform {

BSTR BstrFromWide(std::u16string_view wide)
{
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

BSTR BstrFromAnsi(std::string_view ansi)
{
    return BstrFromWide(codepage::AnsiToWide(ansi));
}

std::u16string_view BstrView(BSTR text)
{
    if (text == nullptr)
        return {};
    return {text, SysStringLen(text)};
}

std::string BstrToAnsi(BSTR text)
{
    return codepage::WideToAnsi(BstrView(text));
}

} // namespace platform
