/*
 * Renders an element's text by walking its subtree once and appending to m_out. Line breaks and
 * spaces are held back as pending state and written only when the next visible character, tab or
 * br arrives. Walk decides for each node whether to skip it, which breaks a block or paragraph
 * requires, and where cells and rows end. Text collapses or keeps white space. BeginContent,
 * Newline and Tab each call FlushBreaks first, so breaks owed before any content or after the last
 * of it are never written.
 */
#include "platform/dom/DomTextRenderer.h"

#include <algorithm>
#include <string_view>

namespace {

bool IsAsciiSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Views, not pointers: the lengths of the names are known when compiling,
// and a name of another length is passed over without looking at it. The
// renderer asks this for every element of every text it renders.
bool IsOneOf(const DomNode& e, std::initializer_list<std::u16string_view> names)
{
    return std::any_of(names.begin(), names.end(), [&](std::u16string_view n) { return e.Is(n); });
}

bool IsNotRendered(const DomNode& e)
{
    // A script's text is never shown, an SVG one's neither.
    if (e.name() == u"script" || e.name() == u"style")
        return true;
    if (IsOneOf(e,
                {u"head",   u"title",    u"script",   u"style",  u"template", u"meta",  u"link",
                 u"base",   u"noscript", u"noframes", u"iframe", u"object",   u"embed", u"textarea",
                 u"input",  u"select",   u"datalist", u"area",   u"img",      u"audio", u"video",
                 u"canvas", u"param",    u"source",   u"track"}))
        return true;
    // Any hidden attribute counts, whatever its value, even an empty one.
    if (e.Attribute(u"hidden") != nullptr)
        return true;
    // ASCII white space is dropped and A to Z lowered before the search, so "Display : NONE"
    // matches as well.
    if (const std::u16string* style = e.Attribute(u"style")) {
        std::u16string compact;
        for (char16_t c : *style) {
            if (!IsAsciiSpace(c))
                compact += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
        }
        if (compact.find(u"display:none") != std::u16string::npos)
            return true;
    }
    return false;
}

bool IsBlock(const DomNode& e)
{
    return IsOneOf(e, {u"address", u"article",   u"aside",    u"blockquote", u"body",    u"caption",
                       u"center",  u"dd",        u"details",  u"dialog",     u"dir",     u"div",
                       u"dl",      u"dt",        u"fieldset", u"figcaption", u"figure",  u"footer",
                       u"form",    u"frameset",  u"h1",       u"h2",         u"h3",      u"h4",
                       u"h5",      u"h6",        u"header",   u"hgroup",     u"hr",      u"html",
                       u"legend",  u"li",        u"listing",  u"main",       u"menu",    u"nav",
                       u"ol",      u"plaintext", u"pre",      u"section",    u"summary", u"table",
                       u"ul",      u"xmp"});
}

bool IsCell(const DomNode& e)
{
    return e.Is(u"td") || e.Is(u"th");
}

// True only for a td or th sibling that comes after this cell in its parent. Non-cell siblings
// between them are passed over, and a cell with no parent has no later cell.
bool HasLaterCell(const DomNode& cell)
{
    const DomNode* parent = cell.parent();
    if (parent == nullptr)
        return false;
    bool after = false;
    for (const auto& sibling : parent->children()) {
        if (sibling.get() == &cell)
            after = true;
        else if (after && IsCell(*sibling))
            return true;
    }
    return false;
}

} // namespace

std::u16string DomTextRenderer::InnerText(const DomNode& element)
{
    // A non-rendered element asked for directly gives its raw text content, unlike the same
    // element met during a walk, which yields nothing.
    if (element.IsElement() && IsNotRendered(element))
        return element.TextContent();
    DomTextRenderer renderer;
    bool pre = element.Is(u"pre") || element.Is(u"listing") || element.Is(u"xmp") ||
               element.Is(u"plaintext");
    for (const auto& child : element.children())
        renderer.Walk(*child, pre);
    return renderer.m_out;
}

void DomTextRenderer::Walk(const DomNode& node, bool preformatted)
{
    if (node.kind() == DomNode::Kind::Text) {
        Text(node.text(), preformatted);
        return;
    }
    if (!node.IsElement() || IsNotRendered(node))
        return;
    if (node.Is(u"br")) {
        Newline();
        return;
    }
    bool pre = preformatted || node.Is(u"pre") || node.Is(u"listing") || node.Is(u"xmp") ||
               node.Is(u"plaintext");
    // Breaks are required both before and after the children, and RequireBreaks keeps the larger
    // count: for <p>a</p><div>b</div> the p's 2 outweighs the div's 1, giving a, CR LF, CR LF, b.
    int breaks = node.Is(u"p") ? 2 : (IsBlock(node) ? 1 : 0);
    bool cell = IsCell(node);
    if (breaks > 0)
        RequireBreaks(breaks);
    // Entering a cell drops white space at its start, as at a line start.
    if (cell) {
        m_atLineStart = true;
        m_pendingSpace = false;
    }
    for (const auto& child : node.children())
        Walk(*child, pre);
    if (breaks > 0)
        RequireBreaks(breaks);
    if (cell) {
        m_pendingSpace = false;
        // The last cell of a row gets no tab; the row's required break follows instead.
        if (HasLaterCell(node))
            Tab();
    }
    if (node.Is(u"tr"))
        RequireBreaks(1);
}

void DomTextRenderer::BeginContent()
{
    FlushBreaks();
    // At most one space is written for each run of white space, and none right after a break or
    // tab.
    if (m_pendingSpace && !m_atLineStart)
        m_out += u' ';
    m_pendingSpace = false;
    m_started = true;
}

void DomTextRenderer::Text(std::u16string_view text, bool preformatted)
{
    for (char16_t c : text) {
        // Inside pre every character but CR is kept; LF goes through Newline so it counts toward
        // the trailing breaks.
        if (preformatted) {
            if (c == u'\r')
                continue;
            if (c == u'\n') {
                Newline();
                continue;
            }
            BeginContent();
            m_out += c;
            m_atLineStart = false;
            m_trailingNewlines = 0;
            continue;
        }
        if (IsAsciiSpace(c)) {
            if (!m_atLineStart)
                m_pendingSpace = true;
            continue;
        }
        BeginContent();
        m_out += c;
        m_atLineStart = false;
        m_trailingNewlines = 0;
    }
}

void DomTextRenderer::Newline()
{
    // For <div>a<br></div>b the br leaves one trailing newline, so the div's required break adds
    // none: a, CR LF, b.
    FlushBreaks();
    m_out += u"\r\n";
    m_started = true;
    m_atLineStart = true;
    m_pendingSpace = false;
    ++m_trailingNewlines;
}

void DomTextRenderer::Tab()
{
    FlushBreaks();
    m_out += u'\t';
    m_started = true;
    m_atLineStart = true;
    m_pendingSpace = false;
    m_trailingNewlines = 0;
}

void DomTextRenderer::RequireBreaks(int count)
{
    m_pendingBreaks = std::max(m_pendingBreaks, count);
    m_atLineStart = true;
    m_pendingSpace = false;
}

void DomTextRenderer::FlushBreaks()
{
    if (m_pendingBreaks > 0 && m_started) {
        // Only the breaks still missing are added, counted from those already at the end of m_out.
        for (int i = m_trailingNewlines; i < m_pendingBreaks; ++i) {
            m_out += u"\r\n";
            ++m_trailingNewlines;
        }
    }
    m_pendingBreaks = 0;
}
