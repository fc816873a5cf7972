// Text for XML documents (the e-book's package, navigation and chapters).
// Documents are built as UTF-16 and turned into UTF-8 once, when written.
#pragma once

#include <string>
#include <string_view>

namespace book {

// Appends text escaped for XML character data and double-quoted attribute
// values (& < > " as references). Characters XML 1.0 does not allow
// (control characters other than tab and line ends, lone surrogates,
// U+FFFE, U+FFFF) are dropped; U+00A0 stays a character (XML knows no
// &nbsp;).
void AppendXmlEscaped(std::u16string& out, std::u16string_view text);
std::u16string XmlEscaped(std::u16string_view text);
// The same for UTF-8 text, giving UTF-8.
std::string XmlEscapedUtf8(std::string_view text);

} // namespace book
