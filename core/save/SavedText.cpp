#include "core/save/SavedText.h"

#include <cctype>

namespace saved {

namespace {

constexpr std::string_view kDeclaration = "<meta charset=\"utf-8\">";

// ASCII lower case: in UTF-8 every byte of a non-ASCII character is >= 0x80
// and stays as it is, so positions match the original.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Position just past the '>' that ends the tag starting at `open`, skipping
// quoted attribute values; npos when the tag does not end.
std::size_t TagEnd(std::string_view s, std::size_t open)
{
    char quote = 0;
    for (std::size_t i = open + 1; i < s.size(); ++i) {
        char c = s[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Start of the next "<name" tag at or after `from` whose name ends there.
std::size_t FindTag(const std::string& lower, std::string_view name, std::size_t from)
{
    // Appended, not "<" + name: g++ 12 at -O3 warns falsely on that
    // (-Wrestrict, GCC bug 105651).
    std::string open(1, '<');
    open += name;
    for (std::size_t at = lower.find(open, from); at != std::string::npos;
         at = lower.find(open, at + 1)) {
        std::size_t next = at + open.size();
        if (next >= lower.size() || lower[next] == '>' || lower[next] == '/' ||
            std::isspace(static_cast<unsigned char>(lower[next])))
            return at;
    }
    return std::string::npos;
}

} // namespace

std::string FileBytes(std::string_view utf8, bool textFile)
{
    if (!textFile)
        return std::string(utf8);
    std::string lf;
    lf.reserve(utf8.size());
    std::size_t from = 0;
    for (std::size_t cr = utf8.find("\r\n"); cr != std::string::npos;
         cr = utf8.find("\r\n", from)) {
        lf.append(utf8, from, cr - from);
        from = cr + 1; // the LF stays
    }
    lf.append(utf8.substr(from));
    return lf;
}

std::string DeclareUtf8(std::string_view utf8Head)
{
    const std::string lower = Lower(utf8Head);
    std::size_t head = FindTag(lower, "head", 0);
    std::size_t bodyStart = 0; // where the declaration goes
    std::size_t scanEnd = utf8Head.size();
    if (head != std::string::npos) {
        std::size_t end = TagEnd(utf8Head, head);
        bodyStart = end == std::string_view::npos ? utf8Head.size() : end;
        std::size_t close = lower.find("</head", bodyStart);
        if (close != std::string::npos)
            scanEnd = close;
    }

    std::string out(utf8Head.substr(0, bodyStart));
    out += kDeclaration;
    std::size_t pos = bodyStart;
    for (std::size_t meta = FindTag(lower, "meta", pos);
         meta != std::string::npos && meta < scanEnd; meta = FindTag(lower, "meta", pos)) {
        std::size_t end = TagEnd(utf8Head, meta);
        if (end == std::string_view::npos)
            break;
        out.append(utf8Head, pos, meta - pos);
        // Any charset in the tag (an attribute or inside content=) makes it a
        // declaration of the forum's encoding: it goes.
        if (lower.substr(meta, end - meta).find("charset") == std::string::npos)
            out.append(utf8Head, meta, end - meta);
        pos = end;
    }
    out.append(utf8Head, pos);
    return out;
}

std::string PageFileBytes(std::string_view text, bool textFile)
{
    std::string utf8 = FileBytes(text, textFile);
    if (textFile)
        return utf8;
    // The head comes first: search for its end tag without copying the page.
    std::size_t headEnd = 0;
    for (std::size_t at = utf8.find("</"); at != std::string::npos; at = utf8.find("</", at + 2)) {
        const std::size_t next = at + 6;
        if (Lower(std::string_view(utf8).substr(at + 2, 4)) == "head" &&
            (next >= utf8.size() || utf8[next] == '>' ||
             std::isspace(static_cast<unsigned char>(utf8[next])))) {
            headEnd = at;
            break;
        }
    }
    std::string out = DeclareUtf8(std::string_view(utf8).substr(0, headEnd));
    out.append(utf8, headEnd);
    return out;
}

} // namespace saved
