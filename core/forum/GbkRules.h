// The forum's byte rules. The forum's pages were read, when the saving rules
// were made, as GBK text: two of those rules count bytes of that text, and
// names read by them are byte strings. They are kept here, each in one
// function, so that the rest of the program can hold text as it likes.
//
// "GBK bytes" below are GB18030, which encodes every character (those outside
// GBK as four-byte sequences); searches inside them go by whole characters.
#pragma once

#include <string>
#include <string_view>

namespace forum::gbk {

// The number of pages in the navigation's page-count text ("共 12 页"): read
// right behind "共"; without one, from the text's second byte. atoi rules:
// leading white space, an optional sign, digits up to the first other byte; 0
// when there are none or the text ends before the place to read.
int PageCountFromText(std::u16string_view text);

// The author's name in an author line ("作者：NAME　回复日期：..."), as GBK
// bytes: between the full-width colon and the first ideographic space;
// without an ideographic space, the first blank-separated token after its
// colon. Without either mark the byte offsets still apply (a missing colon
// counts as found at -1), as they always have. `found` is false when the
// line holds no token at all (only blanks): the caller keeps the name it had.
std::string AuthorNameFromLine(std::u16string_view line, bool& found);

// The GBK bytes of text (as names are compared and recorded).
std::string Bytes(std::u16string_view text);

} // namespace forum::gbk
