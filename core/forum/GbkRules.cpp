#include "core/forum/GbkRules.h"

#include "platform/text/CString.h"
#include "platform/text/CodePage.h"

#include <cstdlib>

namespace forum::gbk {

std::string Bytes(std::u16string_view text)
{
    return codepage::WideToAnsi(text);
}

int PageCountFromText(std::u16string_view text)
{
    const CString bytes(Bytes(text));
    const int mark = bytes.Find("\xb9\xb2"); // "共"
    const int start = mark >= 0 ? mark + 2 : 1;
    if (start >= bytes.GetLength())
        return 0;
    return std::atoi(bytes.GetString() + start);
}

std::string AuthorNameFromLine(std::u16string_view line, bool& found)
{
    found = true;
    const CString s(Bytes(line));
    const CString colonMark("\xa3\xba"); // "："
    // Both marks are two bytes in GBK.
    const int space = s.Find("\xa1\xa1"); // "　", the ideographic space
    if (space >= 0) {
        const int colon = s.Find(colonMark);
        return s.Mid(colon + 2, space - colon - 2).str();
    }
    int begin = 0;
    while (begin < s.GetLength() && s[begin] == ' ')
        ++begin;
    if (begin >= s.GetLength()) {
        found = false;
        return std::string();
    }
    const int end = s.Find(' ', begin);
    const CString token = end >= 0 ? s.Mid(begin, end - begin) : s.Mid(begin);
    const int colon = token.Find(colonMark);
    return token.Mid(colon + 2).str();
}

} // namespace forum::gbk
