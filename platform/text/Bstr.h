// BSTR: length-prefixed UTF-16 strings allocated by SysAllocString*; a null
// BSTR is a valid empty string. Owned by whoever allocated it until freed.
#pragma once

#include "platform/kernel/WinTypes.h"

#include <string>
#include <string_view>

using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

namespace platform {
BSTR BstrFromWide(std::u16string_view wide);
// From ANSI (GBK) text.
BSTR BstrFromAnsi(std::string_view ansi);
std::u16string_view BstrView(BSTR text);
std::string BstrToAnsi(BSTR text);

// Owns one BSTR; frees it on destruction.
class CBstr {
public:
    CBstr() = default;
    explicit CBstr(BSTR owned) : m_b(owned) {}
    CBstr(const CBstr&) = delete;
    CBstr& operator=(const CBstr&) = delete;
    ~CBstr() { SysFreeString(m_b); }
    BSTR* operator&()
    {
        SysFreeString(m_b);
        m_b = nullptr;
        return &m_b;
    }
    operator BSTR() const { return m_b; }
    BSTR Detach()
    {
        BSTR b = m_b;
        m_b = nullptr;
        return b;
    }

private:
    BSTR m_b = nullptr;
};
} // namespace platform
