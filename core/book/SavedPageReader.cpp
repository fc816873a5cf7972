/*
 * Reads one saved page, HTML or text, and turns its posts into XHTML chapter content. Read resets
 * all state and loads the file. It either keeps the text lines or parses the HTML into a DOM, and
 * notes each author line in m_seen as it goes. ChapterXhtml must follow a successful Read and
 * works on what that call left. For HTML, Frame finds the container of the posts, and PartOf sorts
 * each of its children into skipped frame parts, author lines and content.
 */
#include "core/book/SavedPageReader.h"

#include "core/book/BookFiles.h"
#include "core/book/XmlText.h"
#include "platform/codec/HtmlCharsetSniffer.h"
#include "platform/dom/DomBuilder.h"

#include <algorithm>

namespace book {

namespace {

constexpr std::u16string_view kAuthorLabel = u"\u4f5c\u8005\uff1a"; // 作者：
constexpr std::u16string_view kClosingMark = u"@Skarrow@";

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == 0x00A0 ||
           c == 0x3000;
}

// Trims the same blanks IsSpace knows, including the no-break space and the ideographic space.
std::u16string Trimmed(std::u16string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsSpace(s[b]))
        ++b;
    while (e > b && IsSpace(s[e - 1]))
        --e;
    return std::u16string(s.substr(b, e - b));
}

// Blanks of any kind made one space, trimmed.
std::u16string Collapsed(std::u16string_view s)
{
    std::u16string out;
    bool blank = false;
    for (char16_t c : s) {
        if (IsSpace(c)) {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += u' ';
        blank = false;
        out += c;
    }
    return out;
}

bool HasClass(const DomNode& node, std::u16string_view name)
{
    const std::u16string* value = node.Attribute(u"class");
    if (value == nullptr)
        return false;
    std::u16string_view rest = *value;
    // Tokens are split on the same blanks, and the name must equal a whole token, so "pagewrapper"
    // does not match "pagewrap".
    while (!rest.empty()) {
        std::size_t b = 0;
        while (b < rest.size() && IsSpace(rest[b]))
            ++b;
        std::size_t e = b;
        while (e < rest.size() && !IsSpace(rest[e]))
            ++e;
        if (rest.substr(b, e - b) == name)
            return true;
        rest = rest.substr(e);
    }
    return false;
}

bool HasPicture(const DomNode& node)
{
    // Searches all descendants, not only the direct children.
    std::vector<DomNode*> all;
    node.CollectElements(all);
    return std::any_of(all.begin(), all.end(), [](const DomNode* e) { return e->Is(u"img"); });
}

const DomNode* FirstElement(const DomNode& node, std::u16string_view name)
{
    // Only direct children are checked.
    for (const auto& child : node.children()) {
        if (child->Is(name))
            return child.get();
    }
    return nullptr;
}

// A line of separators ("=====...") between the posts of a text page.
bool IsSeparator(std::u16string_view line)
{
    // Needs at least ten characters, all '='; shorter runs stay as text.
    return line.size() >= 10 &&
           std::all_of(line.begin(), line.end(), [](char16_t c) { return c == u'='; });
}

// The text of an author line: its first cell holds "作者：NAME　回复日期：
// DATE"; the second only the forum's reply link. The wide blanks between
// the parts are kept.
std::u16string AuthorLineText(const DomNode& line)
{
    std::vector<DomNode*> cells;
    line.CollectElements(cells);
    auto cell =
        std::find_if(cells.begin(), cells.end(), [](const DomNode* e) { return e->Is(u"td"); });
    return cell != cells.end() ? (*cell)->TextContent() : line.TextContent();
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Digits at the start of s, at most max of them.
std::size_t Digits(std::u16string_view s, std::size_t max)
{
    std::size_t n = 0;
    while (n < s.size() && n < max && IsDigit(s[n]))
        ++n;
    return n;
}

} // namespace

// Returns the length of a date at the start of s, with an optional time after it, or 0 when there
// is none. The year must have exactly four digits. "2010-11-02 08:02 x" gives 16, "2010-1-2" gives
// 8, and "2010-11-023" gives 0 because a digit follows the day.
std::size_t ForumDateLength(std::u16string_view s)
{
    // "2010-11-02", month and day of one or two digits.
    std::size_t at = Digits(s, 4);
    if (at != 4)
        return 0;
    for (int part = 0; part < 2; ++part) {
        if (at >= s.size() || s[at] != u'-')
            return 0;
        const std::size_t n = Digits(s.substr(at + 1), 2);
        if (n == 0)
            return 0;
        at += 1 + n;
    }
    if (at < s.size() && IsDigit(s[at]))
        return 0;
    std::size_t date = at;
    // " 08:02" or " 08:02:00" after one blank.
    if (at < s.size() && s[at] == u' ') {
        std::size_t t = at + 1;
        std::size_t n = Digits(s.substr(t), 2);
        if (n > 0 && t + n < s.size() && s[t + n] == u':' && Digits(s.substr(t + n + 1), 2) == 2) {
            t += n + 3;
            if (t < s.size() && s[t] == u':' && Digits(s.substr(t + 1), 2) == 2)
                t += 3;
            // A digit right after the time means it is no time, and the date alone is returned; a
            // time that fails to parse likewise leaves only the date.
            if (t >= s.size() || !IsDigit(s[t]))
                date = t;
        }
    }
    return date;
}

bool SavedPageReader::ParseAuthorLine(std::u16string_view line, std::u16string& author,
                                      std::u16string& date)
{
    const std::u16string text = Trimmed(line);
    // After trimming, a line that does not start with the label is no author line. Any line that
    // does start with it returns true, even with no name or date.
    if (text.compare(0, kAuthorLabel.size(), kAuthorLabel) != 0)
        return false;
    const std::u16string_view rest = std::u16string_view(text).substr(kAuthorLabel.size());
    // The name ends at the wide blank before the date; the date is found by
    // its form, whatever label the forum puts before it (回复日期, 发表日期,
    // 提交日期 ...).
    const std::size_t wide = rest.find(u'\u3000');
    // The search starts at the wide blank when there is one. Positions right after a digit are
    // skipped, so a date is not matched inside a longer number. Without a match, at ends at
    // rest.size(), length stays 0 and date comes out empty.
    std::size_t at = wide == std::u16string_view::npos ? 0 : wide;
    std::size_t length = 0;
    for (; at < rest.size(); ++at) {
        if (at > 0 && IsDigit(rest[at - 1]))
            continue;
        if ((length = ForumDateLength(rest.substr(at))) > 0)
            break;
    }
    date = std::u16string(rest.substr(at, length));
    // With a wide blank, the name ends there; without one, min takes at, so the name ends where
    // the date begins.
    std::u16string name = Trimmed(rest.substr(0, std::min(wide, at)));
    // Without the wide blank: "NAME LABEL：DATE", the label the last word
    // before the date.
    if (wide == std::u16string_view::npos && length > 0 && !name.empty() &&
        (name.back() == u'\uff1a' || name.back() == u':')) {
        // For "NAME 回复日期：2010-11-02" the name is first "NAME 回复日期：". It ends with a full-width
        // colon, so it is cut at its last blank to "NAME".
        std::size_t blank = name.size();
        while (blank > 0 && !IsSpace(name[blank - 1]))
            --blank;
        name = Trimmed(std::u16string_view(name).substr(0, blank));
    }
    author = std::move(name);
    return true;
}

void PageAuthors::Note(std::u16string_view line)
{
    std::u16string author, date;
    if (!SavedPageReader::ParseAuthorLine(line, author, date))
        return;
    // firstDate comes from the first author line even when its date is empty, and lastDate from
    // the last line that had a date. Each author is kept once, in order of first appearance.
    if (lines++ == 0)
        firstDate = date;
    if (!date.empty())
        lastDate = date;
    if (!author.empty() && std::find(authors.begin(), authors.end(), author) == authors.end())
        authors.push_back(author);
}

bool SavedPageReader::Read(const std::string& path, bool text, std::string& error)
{
    // Everything from an earlier Read is cleared first, so a failed read leaves an empty reader
    // rather than old content.
    m_document.reset();
    m_text.clear();
    m_seen = {};
    m_isText = text;
    std::string bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    if (text) {
        std::u16string decoded = DecodeSavedText(bytes);
        std::u16string_view rest = decoded;
        while (!rest.empty()) {
            const std::size_t end = rest.find(u'\n');
            std::u16string_view line = rest.substr(0, end);
            // A final line without '\n' is still taken, and a file that ends in '\n' adds no empty
            // line.
            rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
            if (!line.empty() && line.back() == u'\r')
                line.remove_suffix(1);
            // Our closing line ("===========[ 由@Skarrow@抓取 ]===========").
            if (line.find(kClosingMark) != std::u16string_view::npos && line.front() == u'=')
                continue;
            m_seen.Note(line);
            m_text += line;
            m_text += u'\n';
        }
        // A run of trailing newlines is cut to a single one.
        while (m_text.size() >= 2 && m_text.back() == u'\n' && m_text[m_text.size() - 2] == u'\n')
            m_text.pop_back();
        return true;
    }
    // A page says its encoding in a <meta> as the processor wrote it; one
    // without says nothing, and is UTF-8 or else GBK (older versions).
    const bool declared = !HtmlCharsetSniffer::PrescanMeta(bytes).empty();
    m_document = DomBuilder::Parse(declared ? HtmlCharsetSniffer::Decode(bytes, "")
                                            : DecodeSavedText(bytes));
    // Only the frame's direct children are examined, the same ones ChapterXhtml walks.
    if (const DomNode* frame = Frame()) {
        for (const auto& child : frame->children()) {
            if (PartOf(*child) == Part::AuthorLine)
                m_seen.Note(AuthorLineText(*child));
        }
    }
    return true;
}

const DomNode* SavedPageReader::Frame() const
{
    // Returns null when there is no document (text mode, or before Read) or no html/body child. A
    // body without a pagewrap div is itself the frame.
    if (!m_document)
        return nullptr;
    const DomNode* html = FirstElement(*m_document, u"html");
    const DomNode* body = html != nullptr ? FirstElement(*html, u"body") : nullptr;
    if (body == nullptr)
        return nullptr;
    for (const auto& child : body->children()) {
        if (child->Is(u"div") && HasClass(*child, u"pagewrap"))
            return child.get();
    }
    return body;
}

SavedPageReader::Part SavedPageReader::PartOf(const DomNode& node) const
{
    // A text node counts as content only when it holds something besides blanks.
    if (node.kind() == DomNode::Kind::Text)
        return Collapsed(node.text()).empty() ? Part::Skip : Part::Content;
    if (!node.IsElement())
        return Part::Skip;
    // The title block, the forum's guide line, our navigation bar and our
    // closing line are the page's frame, not its posts.
    if (node.Is(u"h1") || HasClass(node, u"guide") || HasClass(node, u"function") ||
        HasClass(node, u"footer") || HasClass(node, u"skarrow-nav"))
        return Part::Skip;
    if (const std::u16string* id = node.Attribute(u"id")) {
        if (*id == u"adsp_content_guide")
            return Part::Skip;
        if (*id == u"firstAuthor")
            return Part::AuthorLine;
    }
    // A table without width is skipped and a 100% wide one is an author line. Other widths fall
    // through to the content test below.
    if (node.Is(u"table")) {
        const std::u16string* width = node.Attribute(u"width");
        if (width == nullptr)
            return Part::Skip; // the spacer before the closing line
        if (*width == u"100%")
            return Part::AuthorLine;
    }
    // An element holding only blanks is dropped unless it contains a picture.
    if (Collapsed(node.TextContent()).empty() && !HasPicture(node))
        return Part::Skip;
    return Part::Content;
}

std::u16string SavedPageReader::ChapterXhtml(const XhtmlConverter& converter) const
{
    std::u16string out;
    if (m_isText) {
        std::u16string_view rest = m_text;
        while (!rest.empty()) {
            const std::size_t end = rest.find(u'\n');
            std::u16string_view line = rest.substr(0, end);
            rest = end == std::u16string_view::npos ? std::u16string_view() : rest.substr(end + 1);
            std::u16string author, date;
            // Blank and separator lines are dropped. Author lines become author paragraphs with
            // their blanks collapsed, and every other line is escaped as it is.
            if (IsSeparator(Trimmed(line)) || Trimmed(line).empty())
                continue;
            if (ParseAuthorLine(line, author, date))
                out += u"<p class=\"author\">" + XmlEscaped(Collapsed(line)) + u"</p>\n";
            else
                out += u"<p>" + XmlEscaped(line) + u"</p>\n";
        }
        return out;
    }
    const DomNode* frame = Frame();
    if (frame == nullptr)
        return out;
    for (const auto& child : frame->children()) {
        switch (PartOf(*child)) {
        case Part::Skip:
            break;
        case Part::AuthorLine:
            out +=
                u"<p class=\"author\">" + XmlEscaped(Collapsed(AuthorLineText(*child))) + u"</p>\n";
            break;
        case Part::Content:
            out += converter.Convert(*child);
            out += u'\n';
            break;
        }
    }
    return out;
}

} // namespace book
