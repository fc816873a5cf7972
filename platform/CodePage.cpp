/*
 * Converts between GB18030 (used as the ANSI code page), UTF-8 and UTF-16LE through iconv, and
 * searches GB18030 byte strings on character boundaries. Each conversion function keeps its own
 * thread_local Iconv, which Convert resets before each use, and undecodable input becomes a
 * replacement character instead of an error. DecodeCharset maps a charset label to one of these
 * converters or opens an iconv descriptor for it. MultiByteToWideChar and WideCharToMultiByte
 * follow the Win32 signatures, accept only the ANSI code pages and UTF-8, and return the needed
 * length when dstLen is zero.
 */
#include "CodePage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>

namespace {

// One iconv conversion descriptor, closed on destruction.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    ~Iconv()
    {
        if (ok())
            iconv_close(m_cd);
    }
    // iconv_open returns (iconv_t)-1 on failure; such an object converts nothing and its
    // destructor closes nothing.
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in; an undecodable input unit is replaced by
    // `replacement` (already in the target encoding) and skipped by
    // `skipBytes` input bytes.
    std::string Convert(std::string_view in, std::string_view replacement, std::size_t skipBytes)
    {
        std::string out;
        if (!ok())
            return out;
        // Resets the shift state, because a thread_local descriptor may carry state left from an
        // earlier call.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.reserve(in.size() * 2 + 16);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[4096];
        // Output goes through a 4096-byte buffer: each round appends what iconv wrote, so a long
        // input takes several rounds.
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            std::size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, sizeof buffer - dstLeft);
            if (r == static_cast<std::size_t>(-1)) {
                // E2BIG only means the buffer filled; the next round empties it and continues from
                // where iconv stopped.
                if (errno == E2BIG)
                    continue;
                // EILSEQ or EINVAL (truncated input): replace and skip.
                out.append(replacement);
                // Example: GBK input ending in a lone lead byte 0x81 gives EINVAL; one replacement
                // is appended and the byte skipped, leaving srcLeft at 0. The min keeps the skip
                // inside the input.
                std::size_t skip = std::min(skipBytes, srcLeft);
                src += skip;
                srcLeft -= skip;
            }
        }
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        // The final call with null input flushes any pending output into the buffer.
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, sizeof buffer - dstLeft);
        return out;
    }

private:
    iconv_t m_cd;
};

constexpr const char* kAnsi = "GB18030";
constexpr const char* kWide = "UTF-16LE";

std::string_view AsBytes(std::u16string_view w)
{
    // Each UTF-16 unit is two bytes, so the view covers size() * 2 bytes.
    return {reinterpret_cast<const char*>(w.data()), w.size() * 2};
}

std::u16string FromBytes(const std::string& bytes)
{
    // An odd trailing byte is dropped by the division.
    std::u16string w(bytes.size() / 2, u'\0');
    std::memcpy(w.data(), bytes.data(), w.size() * 2);
    return w;
}

const std::string& Utf16Replacement()
{
    static const std::string r("\xFD\xFF", 2); // U+FFFD little-endian
    return r;
}

bool IsAnsiCodePage(UINT cp)
{
    // CP_ACP, CP_OEMCP, CP_THREAD_ACP and the GBK (936) and GB18030 (54936) code pages are all
    // converted as GB18030.
    return cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP || cp == 936 || cp == 54936;
}

} // namespace

namespace codepage {

// Length in bytes of the GB18030 character starting at pos. Bytes below 0x81 and 0xFF are single,
// as is a lead byte with no byte after it. A second byte in 0x30–0x39 marks a four-byte sequence,
// cut to the bytes left: "\x81\x30\x81\x30" gives 4, "\xB9\xB2" gives 2.
int CharLength(std::string_view s, std::size_t pos)
{
    auto b = static_cast<unsigned char>(s[pos]);
    std::size_t left = s.size() - pos;
    if (b < 0x81 || b == 0xFF || left < 2)
        return 1;
    auto b2 = static_cast<unsigned char>(s[pos + 1]);
    if (b2 >= 0x30 && b2 <= 0x39)
        return static_cast<int>(std::min<std::size_t>(4, left));
    return 2;
}

std::u16string AnsiToWide(std::string_view ansi)
{
    // Opened on first use in each thread, so threads share no conversion state; undecodable bytes
    // are skipped one at a time.
    thread_local Iconv cv(kWide, kAnsi);
    return FromBytes(cv.Convert(ansi, Utf16Replacement(), 1));
}

std::string WideToAnsi(std::u16string_view wide)
{
    // GB18030 covers every code point; only lone surrogates fail.
    thread_local Iconv cv(kAnsi, kWide);
    // A failing UTF-16 unit is two bytes, hence a skip of 2.
    return cv.Convert(AsBytes(wide), "?", 2);
}

std::string AnsiToUtf8(std::string_view ansi)
{
    thread_local Iconv cv("UTF-8", kAnsi);
    return cv.Convert(ansi, "\xEF\xBF\xBD", 1);
}

std::string Utf8ToAnsi(std::string_view utf8)
{
    thread_local Iconv cv(kAnsi, "UTF-8");
    return cv.Convert(utf8, "?", 1);
}

std::u16string Utf8ToWide(std::string_view utf8)
{
    thread_local Iconv cv(kWide, "UTF-8");
    return FromBytes(cv.Convert(utf8, Utf16Replacement(), 1));
}

std::string WideToUtf8(std::u16string_view wide)
{
    thread_local Iconv cv("UTF-8", kWide);
    return cv.Convert(AsBytes(wide), "\xEF\xBF\xBD", 2);
}

// Returns false only when the label is neither a built-in alias nor a name iconv can open; out is
// then left unchanged.
bool DecodeCharset(std::string_view bytes, std::string_view label, std::u16string& out)
{
    std::string name;
    // Blanks, tabs and quotes are dropped anywhere in the label, and letters are lowercased: "
    // 'GBK' " becomes gbk.
    for (char c : label) {
        if (c != ' ' && c != '\t' && c != '"' && c != '\'')
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // All GB aliases go to the GB18030 converter, whose range covers GB2312 and GBK.
    if (name == "gb2312" || name == "gbk" || name == "gb18030" || name == "x-gbk" ||
        name == "cp936" || name == "windows-936" || name == "euc-cn" || name == "csgb2312" ||
        name == "chinese" || name == "iso-ir-58") {
        out = AnsiToWide(bytes);
        return true;
    }
    if (name == "utf-8" || name == "utf8" || name == "unicode-1-1-utf-8") {
        out = Utf8ToWide(bytes);
        return true;
    }
    // These labels are decoded as windows-1252, as the HTML standard maps them.
    if (name == "iso-8859-1" || name == "latin1" || name == "us-ascii" || name == "ascii")
        name = "windows-1252";
    Iconv cv(kWide, name.c_str());
    if (!cv.ok())
        return false;
    out = FromBytes(cv.Convert(bytes, Utf16Replacement(), 1));
    return true;
}

int Find(std::string_view s, std::string_view needle, int start)
{
    // start may equal size(); a start inside a multi-byte character moves to the next character
    // boundary.
    if (start < 0 || static_cast<std::size_t>(start) > s.size())
        return -1;
    std::size_t pos = 0;
    // Walk character boundaries from the start of the text, so a match can
    // never begin inside a multi-byte character.
    while (pos < static_cast<std::size_t>(start))
        pos += static_cast<std::size_t>(CharLength(s, pos));
    // An empty needle matches at that boundary.
    if (needle.empty())
        return static_cast<int>(pos);
    while (pos + needle.size() <= s.size()) {
        if (s.compare(pos, needle.size(), needle) == 0)
            return static_cast<int>(pos);
        pos += static_cast<std::size_t>(CharLength(s, pos));
    }
    return -1;
}

int FindChar(std::string_view s, char c, int start)
{
    return Find(s, std::string_view(&c, 1), start);
}

// Walks forward on character boundaries and keeps the last hit, so a GBK trail byte such as 0x5C
// is never taken for c.
int ReverseFindChar(std::string_view s, char c)
{
    int found = -1;
    for (std::size_t pos = 0; pos < s.size(); pos += static_cast<std::size_t>(CharLength(s, pos))) {
        if (s[pos] == c)
            found = static_cast<int>(pos);
    }
    return found;
}

int FindOneOf(std::string_view s, std::string_view chars, int start)
{
    if (start < 0)
        return -1;
    std::size_t pos = 0;
    while (pos < static_cast<std::size_t>(start) && pos < s.size())
        pos += static_cast<std::size_t>(CharLength(s, pos));
    for (; pos < s.size(); pos += static_cast<std::size_t>(CharLength(s, pos))) {
        // Only single-byte characters can match, so trail bytes never do; a start past the end
        // returns -1.
        if (CharLength(s, pos) == 1 && chars.find(s[pos]) != std::string_view::npos)
            return static_cast<int>(pos);
    }
    return -1;
}

} // namespace codepage

BOOL IsDBCSLeadByte(BYTE b)
{
    // The GBK lead-byte range.
    return b >= 0x81 && b <= 0xFE;
}

int MultiByteToWideChar(UINT codePage, DWORD, const char* src, int srcLen, WCHAR* dst, int dstLen)
{
    // Zero length, a negative dstLen or a length below -1 gives 0.
    if (src == nullptr || dstLen < 0 || srcLen < -1 || srcLen == 0)
        return 0;
    // With srcLen -1 the terminating null is converted too, so the count returned includes it.
    std::string_view in = srcLen == -1 ? std::string_view(src, std::strlen(src) + 1)
                                       : std::string_view(src, static_cast<std::size_t>(srcLen));
    std::u16string w;
    if (IsAnsiCodePage(codePage))
        w = codepage::AnsiToWide(in);
    else if (codePage == CP_UTF8)
        w = codepage::Utf8ToWide(in);
    else
        return 0;
    // dstLen 0 asks only for the number of UTF-16 units needed; dst is not touched.
    if (dstLen == 0)
        return static_cast<int>(w.size());
    // A buffer too small for the whole result gets nothing and the call returns 0.
    if (dst == nullptr || w.size() > static_cast<std::size_t>(dstLen))
        return 0;
    std::copy(w.begin(), w.end(), dst);
    return static_cast<int>(w.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* src, int srcLen, char* dst, int dstLen,
                        const char*, BOOL* usedDefault)
{
    if (usedDefault)
        *usedDefault = FALSE;
    if (src == nullptr || dstLen < 0 || srcLen < -1 || srcLen == 0)
        return 0;
    std::size_t n = 0;
    // As in MultiByteToWideChar, srcLen -1 counts the terminator, so the output ends with a null
    // byte.
    if (srcLen == -1) {
        while (src[n] != 0)
            ++n;
        ++n;
    } else {
        n = static_cast<std::size_t>(srcLen);
    }
    std::u16string_view in(src, n);
    std::string a;
    if (IsAnsiCodePage(codePage))
        a = codepage::WideToAnsi(in);
    else if (codePage == CP_UTF8)
        a = codepage::WideToUtf8(in);
    else
        return 0;
    // dstLen 0 returns the byte count needed without writing.
    if (dstLen == 0)
        return static_cast<int>(a.size());
    if (dst == nullptr || a.size() > static_cast<std::size_t>(dstLen))
        return 0;
    std::memcpy(dst, a.data(), a.size());
    return static_cast<int>(a.size());
}
