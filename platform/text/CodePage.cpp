#include "platform/text/CodePage.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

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
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in; an undecodable input unit is replaced by
    // `replacement` (already in the target encoding) and skipped by
    // `skipBytes` input bytes.
    std::string Convert(std::string_view in, std::string_view replacement, std::size_t skipBytes)
    {
        std::string out;
        if (!ok())
            return out;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.reserve(in.size() * 2 + 16);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[4096];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            std::size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, sizeof buffer - dstLeft);
            if (r == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG)
                    continue;
                // EILSEQ or EINVAL (truncated input): replace and skip.
                out.append(replacement);
                std::size_t skip = std::min(skipBytes, srcLeft);
                src += skip;
                srcLeft -= skip;
            }
        }
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, sizeof buffer - dstLeft);
        return out;
    }

private:
    iconv_t m_cd;
};

constexpr const char* kGb18030 = "GB18030";
constexpr const char* kWide = "UTF-16LE";

std::string_view AsBytes(std::u16string_view w)
{
    return {reinterpret_cast<const char*>(w.data()), w.size() * 2};
}

std::u16string FromBytes(const std::string& bytes)
{
    std::u16string w(bytes.size() / 2, u'\0');
    std::memcpy(w.data(), bytes.data(), w.size() * 2);
    return w;
}

const std::string& Utf16Replacement()
{
    static const std::string r("\xFD\xFF", 2); // U+FFFD little-endian
    return r;
}

// The double-byte characters of GB18030 (GBK), in both directions,
// taken once from the converter itself, so that the tables give exactly
// what the converter gives. The forum's pages are mostly ASCII and
// double-byte characters: these go through the tables, which costs a
// fraction of a converter call per string. Anything else (a four-byte
// GB18030 sequence, a byte that is no character, a lone surrogate, a
// character without a double-byte code) makes the caller use the converter
// for the whole string, as before.
class DoubleByteTables {
public:
    static const DoubleByteTables& Get()
    {
        static const DoubleByteTables tables;
        return tables;
    }

    // 0 when lead and trail form no tabled character.
    char16_t Decode(unsigned char lead, unsigned char trail) const
    {
        if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE || trail == 0x7F)
            return 0;
        return m_decode[(lead - 0x81u) * kRow + (trail - 0x40u)];
    }
    // The double-byte code (lead << 8 | trail), 0 when there is none.
    std::uint16_t Encode(char16_t c) const { return m_encode[c]; }

private:
    static constexpr unsigned kRow = 0xFF - 0x40; // trail bytes 0x40..0xFE

    DoubleByteTables() : m_decode(126 * kRow, 0), m_encode(0x10000, 0)
    {
        Iconv toWide(kWide, kGb18030);
        Iconv toGb18030(kGb18030, kWide);
        if (!toWide.ok() || !toGb18030.ok())
            return; // empty tables: every string takes the converter
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            std::string row;
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail != 0x7F) {
                    row.push_back(static_cast<char>(lead));
                    row.push_back(static_cast<char>(trail));
                }
            }
            std::u16string wide = FromBytes(toWide.Convert(row, Utf16Replacement(), 1));
            const bool whole = wide.size() == row.size() / 2;
            std::size_t k = 0;
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                char16_t c = 0;
                if (whole) {
                    c = wide[k++];
                } else {
                    // Something in the row did not give one unit: one by one.
                    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                    std::u16string one =
                        FromBytes(toWide.Convert(std::string_view(pair, 2), Utf16Replacement(), 1));
                    c = one.size() == 1 ? one[0] : 0;
                }
                if (c < 0x80 || c == 0xFFFD || (c >= 0xD800 && c <= 0xDFFF))
                    c = 0;
                m_decode[(lead - 0x81) * kRow + (trail - 0x40)] = c;
            }
        }
        // Encoding: a character is tabled only when the converter gives back
        // the very code it came from.
        std::vector<std::uint16_t> codeOf(0x10000, 0);
        std::vector<bool> twice(0x10000, false);
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                char16_t c = m_decode[(lead - 0x81) * kRow + (trail - 0x40)];
                if (c == 0)
                    continue;
                if (codeOf[c] != 0)
                    twice[c] = true;
                codeOf[c] = static_cast<std::uint16_t>(lead << 8 | trail);
            }
        }
        std::u16string candidates;
        for (std::size_t c = 0x80; c < 0x10000; ++c) {
            if (codeOf[c] != 0 && !twice[c])
                candidates.push_back(static_cast<char16_t>(c));
        }
        const std::string encoded = toGb18030.Convert(AsBytes(candidates), "?", 2);
        std::size_t pos = 0;
        for (char16_t c : candidates) {
            if (pos >= encoded.size())
                break;
            const int n = codepage::Gb18030CharLength(encoded, pos);
            if (n == 2) {
                auto code =
                    static_cast<std::uint16_t>(static_cast<unsigned char>(encoded[pos]) << 8 |
                                               static_cast<unsigned char>(encoded[pos + 1]));
                if (code == codeOf[c])
                    m_encode[c] = code;
            }
            pos += static_cast<std::size_t>(n);
        }
    }

    std::vector<char16_t> m_decode;
    std::vector<std::uint16_t> m_encode;
};

// GB18030 to UTF-16 through the tables; false when the text needs the
// converter.
bool TableGb18030ToWide(std::string_view gb18030, std::u16string& out)
{
    out.clear();
    out.reserve(gb18030.size());
    const DoubleByteTables* tables = nullptr;
    for (std::size_t i = 0; i < gb18030.size(); ++i) {
        const auto b = static_cast<unsigned char>(gb18030[i]);
        if (b < 0x80) {
            out.push_back(b);
            continue;
        }
        if (i + 1 >= gb18030.size())
            return false;
        if (tables == nullptr)
            tables = &DoubleByteTables::Get();
        const char16_t c = tables->Decode(b, static_cast<unsigned char>(gb18030[i + 1]));
        if (c == 0)
            return false;
        out.push_back(c);
        ++i;
    }
    return true;
}

// UTF-16 to GB18030 through the tables; false when the text needs the
// converter.
bool TableWideToGb18030(std::u16string_view wide, std::string& out)
{
    out.clear();
    out.reserve(wide.size() * 2);
    const DoubleByteTables* tables = nullptr;
    for (char16_t c : wide) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (tables == nullptr)
            tables = &DoubleByteTables::Get();
        const std::uint16_t code = tables->Encode(c);
        if (code == 0)
            return false;
        out.push_back(static_cast<char>(code >> 8));
        out.push_back(static_cast<char>(code & 0xFF));
    }
    return true;
}

// UTF-8: how many bytes the sequence a lead byte starts wants (1 for ASCII
// and for a byte that leads no sequence).
int Utf8SequenceLength(unsigned char b)
{
    if (b >= 0xC2 && b <= 0xDF)
        return 2;
    if (b >= 0xE0 && b <= 0xEF)
        return 3;
    if (b >= 0xF0 && b <= 0xF4)
        return 4;
    return 1;
}

bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// True when a character starts at pos (as codepage::CharLength walks the
// text): anything but a continuation byte that the lead byte before it
// takes in. Decided by looking back at most three bytes.
bool StartsCharacter(std::string_view s, std::size_t pos)
{
    if (pos >= s.size() || !IsContinuation(static_cast<unsigned char>(s[pos])))
        return true;
    for (std::size_t back = 1; back <= 3 && back <= pos; ++back) {
        const auto b = static_cast<unsigned char>(s[pos - back]);
        if (!IsContinuation(b))
            return static_cast<std::size_t>(Utf8SequenceLength(b)) <= back;
    }
    return true; // a run of continuation bytes no lead takes in
}

} // namespace

namespace codepage {

int CharLength(std::string_view s, std::size_t pos)
{
    const int wanted = Utf8SequenceLength(static_cast<unsigned char>(s[pos]));
    int n = 1;
    while (n < wanted && pos + static_cast<std::size_t>(n) < s.size() &&
           IsContinuation(static_cast<unsigned char>(s[pos + static_cast<std::size_t>(n)])))
        ++n;
    return n;
}

// Valid UTF-8 (nearly all of it: a page's every name, attribute and text
// passes here) is decoded directly, without an iconv call; anything else
// goes through iconv, which puts U+FFFD in place of each bad sequence.
std::u16string Utf8ToWide(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t length = utf8.size();
    std::size_t i = 0;
    const auto general = [utf8] {
        thread_local Iconv cv(kWide, "UTF-8");
        return FromBytes(cv.Convert(utf8, Utf16Replacement(), 1));
    };
    while (i < length) {
        const unsigned b = s[i];
        if (b < 0x80) {
            out.push_back(static_cast<char16_t>(b));
            ++i;
            continue;
        }
        const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (n == 0 || b > 0xF4 || i + n > length)
            return general();
        char32_t c = b & (0xFF >> (n + 1));
        for (std::size_t k = 1; k < n; ++k) {
            const unsigned t = s[i + k];
            if ((t & 0xC0) != 0x80)
                return general();
            c = (c << 6) | (t & 0x3F);
        }
        const bool overlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
        if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return general();
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += n;
    }
    return out;
}

// Encoded directly; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(std::u16string_view wide)
{
    std::string out;
    out.reserve(wide.size() + wide.size() / 2);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            const bool paired = c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
                                wide[i + 1] <= 0xDFFF;
            if (paired) {
                c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

int Gb18030CharLength(std::string_view s, std::size_t pos)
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

std::u16string Gb18030ToWide(std::string_view gb18030)
{
    std::u16string tabled;
    if (TableGb18030ToWide(gb18030, tabled))
        return tabled;
    thread_local Iconv cv(kWide, kGb18030);
    return FromBytes(cv.Convert(gb18030, Utf16Replacement(), 1));
}

std::string WideToGb18030(std::u16string_view wide)
{
    std::string tabled;
    if (TableWideToGb18030(wide, tabled))
        return tabled;
    // GB18030 covers every code point; only lone surrogates fail.
    thread_local Iconv cv(kGb18030, kWide);
    return cv.Convert(AsBytes(wide), "?", 2);
}

std::string Gb18030ToUtf8(std::string_view gb18030)
{
    thread_local Iconv cv("UTF-8", kGb18030);
    return cv.Convert(gb18030, "\xEF\xBF\xBD", 1);
}

std::string Utf8ToGb18030(std::string_view utf8)
{
    thread_local Iconv cv(kGb18030, "UTF-8");
    return cv.Convert(utf8, "?", 1);
}

bool IsValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t extra;
        char32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (bytes.size() - i <= extra)
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool ConvertCharset(std::string_view in, const char* to, const char* from, std::string& out)
{
    Iconv cv(to, from);
    if (!cv.ok())
        return false;
    out = cv.Convert(in, "?", 1);
    return true;
}

bool DecodeCharset(std::string_view bytes, std::string_view label, std::u16string& out)
{
    std::string name;
    for (char c : label) {
        if (c != ' ' && c != '\t' && c != '"' && c != '\'')
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name == "gb2312" || name == "gbk" || name == "gb18030" || name == "x-gbk" ||
        name == "cp936" || name == "windows-936" || name == "euc-cn" || name == "csgb2312" ||
        name == "chinese" || name == "iso-ir-58") {
        out = Gb18030ToWide(bytes);
        return true;
    }
    if (name == "utf-8" || name == "utf8" || name == "unicode-1-1-utf-8") {
        out = Utf8ToWide(bytes);
        return true;
    }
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
    if (start < 0 || static_cast<std::size_t>(start) > s.size())
        return -1;
    std::size_t pos = static_cast<std::size_t>(start);
    while (!StartsCharacter(s, pos))
        ++pos;
    for (pos = s.find(needle, pos); pos != std::string_view::npos; pos = s.find(needle, pos + 1)) {
        if (StartsCharacter(s, pos))
            return static_cast<int>(pos);
    }
    return -1;
}

int FindChar(std::string_view s, char c, int start)
{
    return Find(s, std::string_view(&c, 1), start);
}

int ReverseFindChar(std::string_view s, char c)
{
    for (std::size_t pos = s.rfind(c); pos != std::string_view::npos;
         pos = pos == 0 ? std::string_view::npos : s.rfind(c, pos - 1)) {
        if (StartsCharacter(s, pos))
            return static_cast<int>(pos);
    }
    return -1;
}

int FindOneOf(std::string_view s, std::string_view chars, int start)
{
    if (start < 0)
        return -1;
    for (std::size_t pos = s.find_first_of(chars, static_cast<std::size_t>(start));
         pos != std::string_view::npos; pos = s.find_first_of(chars, pos + 1)) {
        if (StartsCharacter(s, pos) && CharLength(s, pos) == 1)
            return static_cast<int>(pos);
    }
    return -1;
}

} // namespace codepage
