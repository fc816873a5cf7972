/*
 * Escapes text for XML one UTF-16 unit at a time into the caller's buffer; XmlEscaped wraps it in
 * a fresh string, and the UTF-8 form converts to UTF-16 and back, so a single loop holds every
 * rule.
 */
#include "core/book/XmlText.h"

#include "platform/text/CodePage.h"

namespace book {

void AppendXmlEscaped(std::u16string& out, std::u16string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        switch (c) {
        case u'&':
            out += u"&amp;";
            continue;
        case u'<':
            out += u"&lt;";
            continue;
        case u'>':
            out += u"&gt;";
            continue;
        case u'"':
            out += u"&quot;";
            continue;
        default:
            break;
        }
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            continue;
        if (c == 0xFFFE || c == 0xFFFF)
            continue;
        // A high surrogate passes only together with the low one right after it, and ++i then
        // skips that low one: D83D DE00 keeps both units, while D83D followed by 'a' keeps only
        // 'a'.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                out += c;
                out += text[++i];
            }
            continue;
        }
        if (c >= 0xDC00 && c <= 0xDFFF)
            continue;
        out += c;
    }
}

std::u16string XmlEscaped(std::u16string_view text)
{
    std::u16string out;
    AppendXmlEscaped(out, text);
    return out;
}

std::string XmlEscapedUtf8(std::string_view text)
{
    return codepage::WideToUtf8(XmlEscaped(codepage::Utf8ToWide(text)));
}

} // namespace book
