// Finds a page's character encoding and decodes it to UTF-16: a byte-order
// mark first, then the charset of the HTTP Content-Type, then a <meta> in
// the first 1024 bytes (charset attribute, or http-equiv Content-Type with
// a charset in content), else GBK (as GB18030), the forum's own.
#pragma once

#include <string>
#include <string_view>

class HtmlCharsetSniffer {
public:
    // contentType: the HTTP Content-Type header value, empty when none.
    // usedLabel (optional) receives the label that decoded the page.
    static std::u16string Decode(std::string_view bytes, std::string_view contentType,
                                 std::string* usedLabel = nullptr);
    // The charset parameter of a Content-Type value; empty when none.
    static std::string CharsetFromContentType(std::string_view contentType);
    // The label a <meta> in the first 1024 bytes declares; empty when none.
    static std::string PrescanMeta(std::string_view bytes);
};
