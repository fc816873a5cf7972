/*
 * Finds the character encoding of fetched HTML bytes and decodes them to UTF-16. Decode tries, in
 * order, a byte-order mark, the Content-Type header's charset, a charset found by scanning meta
 * tags in the first 1024 bytes, and finally GB18030. A label that codepage::DecodeCharset cannot
 * handle passes on to the next source; the label actually used can be returned through usedLabel.
 */
#include "platform/codec/HtmlCharsetSniffer.h"

#include "platform/text/CodePage.h"

#include <cctype>

namespace {

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The value after "charset" (and optional blanks and "=") in text, as the
// HTML standard extracts it from a content attribute.
std::string CharsetAfterKeyword(std::string_view text)
{
    // The label comes back lowercased, because the search runs on the lowered copy.
    std::string lower = Lower(text);
    std::size_t pos = 0;
    for (;;) {
        pos = lower.find("charset", pos);
        if (pos == std::string::npos)
            return {};
        pos += 7;
        std::size_t p = pos;
        while (p < lower.size() && IsSpace(lower[p]))
            ++p;
        // A "charset" not followed by "=" is skipped and the search resumes after it.
        if (p >= lower.size() || lower[p] != '=')
            continue;
        ++p;
        while (p < lower.size() && IsSpace(lower[p]))
            ++p;
        if (p >= lower.size())
            return {};
        // Example: text/html; charset = "GBK" gives gbk. A quote that is never closed gives an
        // empty label.
        if (lower[p] == '"' || lower[p] == '\'') {
            char quote = lower[p];
            std::size_t end = lower.find(quote, p + 1);
            if (end == std::string::npos)
                return {};
            return lower.substr(p + 1, end - p - 1);
        }
        std::size_t end = p;
        // An unquoted value ends at a blank or ';': "charset=utf-8; x" gives utf-8.
        while (end < lower.size() && !IsSpace(lower[end]) && lower[end] != ';')
            ++end;
        return lower.substr(p, end - p);
    }
}

std::string Trim(std::string s)
{
    while (!s.empty() && IsSpace(s.back()))
        s.pop_back();
    std::size_t b = 0;
    while (b < s.size() && IsSpace(s[b]))
        ++b;
    return s.substr(b);
}

// Reads one attribute at pos inside a tag; false at the tag's end.
bool NextAttribute(std::string_view s, std::size_t& pos, std::string& name, std::string& value)
{
    // Slashes between attributes, as in a self-closing tag, are skipped like blanks.
    while (pos < s.size() && (IsSpace(s[pos]) || s[pos] == '/'))
        ++pos;
    if (pos >= s.size() || s[pos] == '>')
        return false;
    std::size_t start = pos;
    // A '/' ends the name only after its first character.
    while (pos < s.size() && !IsSpace(s[pos]) && s[pos] != '=' && s[pos] != '>' &&
           !(s[pos] == '/' && pos > start))
        ++pos;
    name = Lower(s.substr(start, pos - start));
    value.clear();
    while (pos < s.size() && IsSpace(s[pos]))
        ++pos;
    // An attribute without "=" returns with an empty value.
    if (pos >= s.size() || s[pos] != '=')
        return true;
    ++pos;
    while (pos < s.size() && IsSpace(s[pos]))
        ++pos;
    if (pos < s.size() && (s[pos] == '"' || s[pos] == '\'')) {
        char quote = s[pos++];
        std::size_t end = s.find(quote, pos);
        // A quoted value with no closing quote runs to the end of the scanned text.
        if (end == std::string_view::npos)
            end = s.size();
        value = std::string(s.substr(pos, end - pos));
        pos = end + 1;
    } else {
        std::size_t end = pos;
        while (end < s.size() && !IsSpace(s[end]) && s[end] != '>')
            ++end;
        value = std::string(s.substr(pos, end - pos));
        pos = end;
    }
    return true;
}

} // namespace

std::string HtmlCharsetSniffer::CharsetFromContentType(std::string_view contentType)
{
    return Trim(CharsetAfterKeyword(contentType));
}

std::string HtmlCharsetSniffer::PrescanMeta(std::string_view bytes)
{
    // Only the first 1024 bytes are examined, so a meta tag further down is not seen.
    std::string_view s = bytes.substr(0, 1024);
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t lt = s.find('<', pos);
        if (lt == std::string_view::npos)
            return {};
        // Comments are skipped whole; one without an end stops the scan.
        if (s.substr(lt, 4) == "<!--") {
            std::size_t end = s.find("-->", lt + 4);
            if (end == std::string_view::npos)
                return {};
            pos = end + 3;
            continue;
        }
        // Matches "<meta" in any case followed by a blank or '/', so "<metadata" is not taken.
        bool meta = lt + 5 < s.size() && Lower(s.substr(lt + 1, 4)) == "meta" &&
                    (IsSpace(s[lt + 5]) || s[lt + 5] == '/');
        if (!meta) {
            pos = lt + 1;
            continue;
        }
        pos = lt + 5;
        std::string name, value, charset, content;
        bool httpEquivContentType = false;
        while (NextAttribute(s, pos, name, value)) {
            // The first charset and content attributes win; the latest http-equiv decides.
            if (name == "charset" && charset.empty())
                charset = Trim(Lower(value));
            else if (name == "http-equiv")
                httpEquivContentType = Lower(Trim(value)) == "content-type";
            else if (name == "content" && content.empty())
                content = value;
        }
        // A charset attribute takes priority over an http-equiv content value in the same tag.
        if (!charset.empty())
            return charset;
        if (httpEquivContentType) {
            std::string label = Trim(CharsetAfterKeyword(content));
            if (!label.empty())
                return label;
        }
    }
    return {};
}

std::u16string HtmlCharsetSniffer::Decode(std::string_view bytes, std::string_view contentType,
                                          std::string* usedLabel)
{
    std::u16string out;
    // Stores the label only when decoding succeeds, so a failed label does not leave usedLabel
    // set.
    auto use = [&](std::string_view payload, const std::string& label) {
        if (!codepage::DecodeCharset(payload, label, out))
            return false;
        if (usedLabel)
            *usedLabel = label;
        return true;
    };
    // A UTF-8 BOM is removed before decoding; the UTF-16 marks below are removed the same way.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF" && use(bytes.substr(3), "utf-8"))
        return out;
    if (bytes.substr(0, 2) == "\xFE\xFF" && use(bytes.substr(2), "utf-16be"))
        return out;
    if (bytes.substr(0, 2) == "\xFF\xFE" && use(bytes.substr(2), "utf-16le"))
        return out;
    // The header's label is used before any label inside the page.
    std::string label = CharsetFromContentType(contentType);
    if (!label.empty() && use(bytes, label))
        return out;
    label = PrescanMeta(bytes);
    // A page cannot declare itself UTF-16 in its own bytes.
    if (label == "utf-16" || label == "utf-16le" || label == "utf-16be")
        label = "utf-8";
    if (!label.empty() && use(bytes, label))
        return out;
    // When nothing matched or decoding failed, the bytes are read as GB18030.
    out = codepage::Gb18030ToWide(bytes);
    if (usedLabel)
        *usedLabel = "gb18030";
    return out;
}
