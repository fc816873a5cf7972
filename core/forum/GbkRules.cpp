#include "core/forum/GbkRules.h"

#include "platform/text/CodePage.h"

#include <cstdlib>

namespace forum::gbk {

namespace {

// The GBK bytes of the marks the rules look for.
constexpr std::string_view kCountMark = "\xB9\xB2";        // "共"
constexpr std::string_view kColon = "\xA3\xBA";            // "："
constexpr std::string_view kIdeographicSpace = "\xA1\xA1"; // "　"

// The first match of needle in GBK bytes at or after start that begins on a
// character boundary; -1 when there is none. The characters are walked from
// the start of the text: a GB18030 boundary cannot be told from the bytes
// around it.
int Find(std::string_view bytes, std::string_view needle, int start = 0)
{
    if (start < 0 || static_cast<std::size_t>(start) > bytes.size())
        return -1;
    std::size_t pos = 0;
    while (pos < static_cast<std::size_t>(start))
        pos += static_cast<std::size_t>(codepage::Gb18030CharLength(bytes, pos));
    while (pos + needle.size() <= bytes.size()) {
        if (bytes.compare(pos, needle.size(), needle) == 0)
            return static_cast<int>(pos);
        pos += static_cast<std::size_t>(codepage::Gb18030CharLength(bytes, pos));
    }
    return -1;
}

// bytes from first to the end, and count bytes from first (none when count
// is not positive); empty when first lies beyond the end. A negative first
// counts from 0.
std::string Mid(std::string_view bytes, int first)
{
    first = first < 0 ? 0 : first;
    if (static_cast<std::size_t>(first) >= bytes.size())
        return {};
    return std::string(bytes.substr(static_cast<std::size_t>(first)));
}

std::string Mid(std::string_view bytes, int first, int count)
{
    return count <= 0 ? std::string()
                      : Mid(bytes, first).substr(0, static_cast<std::size_t>(count));
}

} // namespace

std::string Bytes(std::u16string_view text)
{
    return codepage::WideToGb18030(text);
}

std::string NameToUtf8(std::string_view gbkName)
{
    return codepage::Gb18030ToUtf8(gbkName);
}

std::string NameFromUtf8(std::string_view utf8Name)
{
    return codepage::Utf8ToGb18030(utf8Name);
}

int PageCountFromText(std::u16string_view text)
{
    const std::string bytes = Bytes(text);
    const int mark = Find(bytes, kCountMark);
    const int start = mark >= 0 ? mark + 2 : 1;
    if (start >= static_cast<int>(bytes.size()))
        return 0;
    return std::atoi(bytes.c_str() + start);
}

std::string AuthorNameFromLine(std::u16string_view line, bool& found)
{
    found = true;
    const std::string s = Bytes(line);
    // Both marks are two bytes in GBK.
    const int space = Find(s, kIdeographicSpace);
    if (space >= 0) {
        const int colon = Find(s, kColon);
        return Mid(s, colon + 2, space - colon - 2);
    }
    int begin = 0;
    while (begin < static_cast<int>(s.size()) && s[static_cast<std::size_t>(begin)] == ' ')
        ++begin;
    if (begin >= static_cast<int>(s.size())) {
        found = false;
        return std::string();
    }
    const int end = Find(s, " ", begin);
    const std::string token = end >= 0 ? Mid(s, begin, end - begin) : Mid(s, begin);
    const int colon = Find(token, kColon);
    return Mid(token, colon + 2);
}

} // namespace forum::gbk
