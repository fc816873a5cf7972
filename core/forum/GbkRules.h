// The forum's byte rules. The forum's pages were read, when the saving rules
// were made, as GBK text: two of those rules count bytes of that text, and
// names read by them are byte strings. They are kept here, each in one
// function, and work on the GBK bytes of the text whatever the program holds
// its own text in (UTF-8).
//
// "GBK bytes" below are GB18030, which encodes every character (those outside
// GBK as four-byte sequences); searches inside them go by whole GB18030
// characters, so the trail byte of a double-byte character never matches.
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

// A name in GBK bytes as the program's text (UTF-8), and back. A name cut by
// the byte offsets can hold a piece of a character, which becomes U+FFFD.
std::string NameToUtf8(std::string_view gbkName);
std::string NameFromUtf8(std::string_view utf8Name);

} // namespace forum::gbk
