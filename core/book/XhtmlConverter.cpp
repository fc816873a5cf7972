/*
 * Converts a parsed HTML subtree into XHTML body content for an e-book. KindOf maps each node to a
 * Role through kElements. ConvertNode then recurses through ConvertKids and returns a Piece whose
 * block flag tells the parent that block content came up from below. A Context carries two things
 * downward: whether the nodes sit inside a link, and which list or table element directly encloses
 * them. Picture sources are resolved through the m_pictures callback. Inline and block elements
 * that would hold the wrong content give way to their content or to div, and lists or tables whose
 * children do not fit become div.
 */
#include "core/book/XhtmlConverter.h"

#include "core/book/XmlText.h"

#include <algorithm>
#include <vector>

namespace book {

namespace {

// How a node is written out. Every node gets exactly one role from KindOf.
enum class Role {
    Drop,     // the element and all it holds
    Unwrap,   // the element goes, its content stays
    Phrasing, // inline element: holds phrasing content only
    Block,    // holds phrasing content only, is itself a block (p, h1, pre)
    Flow,     // block that holds anything (div, li, td, ...)
    Break,    // <br/>, <wbr/>
    Rule,     // <hr/>
    Picture,
    Link,
    List, // ul, ol, dl, table and its parts: hold only their own items
    Text,
    Ignore, // comments, doctypes
};

// The role plus the element name to write. The name is empty for roles that write no element of
// their own.
struct Kind {
    Role role;
    std::u16string_view as; // element name written
};

struct NameRole {
    std::u16string_view name;
    Role role;
    std::u16string_view as;
};

// Searched in order with an exact name match, so the first entry wins. Some names are rewritten:
// font, big and nobr become span, strike becomes s, tt becomes code, and center becomes div. A
// form is unwrapped, so its text stays while its controls are dropped.
constexpr NameRole kElements[] = {
    {u"script", Role::Drop, u""},
    {u"style", Role::Drop, u""},
    {u"noscript", Role::Drop, u""},
    {u"iframe", Role::Drop, u""},
    {u"object", Role::Drop, u""},
    {u"embed", Role::Drop, u""},
    {u"applet", Role::Drop, u""},
    {u"form", Role::Unwrap, u""},
    {u"input", Role::Drop, u""},
    {u"button", Role::Drop, u""},
    {u"select", Role::Drop, u""},
    {u"textarea", Role::Drop, u""},
    {u"template", Role::Drop, u""},
    {u"head", Role::Drop, u""},
    {u"title", Role::Drop, u""},
    {u"meta", Role::Drop, u""},
    {u"link", Role::Drop, u""},
    {u"base", Role::Drop, u""},
    {u"frame", Role::Drop, u""},
    {u"frameset", Role::Drop, u""},
    {u"noframes", Role::Drop, u""},
    {u"canvas", Role::Drop, u""},
    {u"video", Role::Drop, u""},
    {u"audio", Role::Drop, u""},
    {u"source", Role::Drop, u""},
    {u"track", Role::Drop, u""},
    {u"map", Role::Drop, u""},
    {u"area", Role::Drop, u""},
    {u"param", Role::Drop, u""},
    {u"colgroup", Role::Drop, u""},
    {u"col", Role::Drop, u""},
    {u"caption", Role::Drop, u""},
    {u"p", Role::Block, u"p"},
    {u"h1", Role::Block, u"h1"},
    {u"h2", Role::Block, u"h2"},
    {u"h3", Role::Block, u"h3"},
    {u"h4", Role::Block, u"h4"},
    {u"h5", Role::Block, u"h5"},
    {u"h6", Role::Block, u"h6"},
    {u"pre", Role::Block, u"pre"},
    {u"div", Role::Flow, u"div"},
    {u"center", Role::Flow, u"div"},
    {u"blockquote", Role::Flow, u"blockquote"},
    {u"li", Role::Flow, u"li"},
    {u"dt", Role::Flow, u"dt"},
    {u"dd", Role::Flow, u"dd"},
    {u"td", Role::Flow, u"td"},
    {u"th", Role::Flow, u"th"},
    {u"ul", Role::List, u"ul"},
    {u"ol", Role::List, u"ol"},
    {u"dl", Role::List, u"dl"},
    {u"table", Role::List, u"table"},
    {u"thead", Role::List, u"thead"},
    {u"tbody", Role::List, u"tbody"},
    {u"tfoot", Role::List, u"tfoot"},
    {u"tr", Role::List, u"tr"},
    {u"br", Role::Break, u"br"},
    {u"wbr", Role::Break, u"wbr"},
    {u"hr", Role::Rule, u"hr"},
    {u"img", Role::Picture, u"img"},
    {u"a", Role::Link, u"a"},
    {u"span", Role::Phrasing, u"span"},
    {u"font", Role::Phrasing, u"span"},
    {u"big", Role::Phrasing, u"span"},
    {u"nobr", Role::Phrasing, u"span"},
    {u"b", Role::Phrasing, u"b"},
    {u"i", Role::Phrasing, u"i"},
    {u"u", Role::Phrasing, u"u"},
    {u"s", Role::Phrasing, u"s"},
    {u"strike", Role::Phrasing, u"s"},
    {u"em", Role::Phrasing, u"em"},
    {u"strong", Role::Phrasing, u"strong"},
    {u"small", Role::Phrasing, u"small"},
    {u"sub", Role::Phrasing, u"sub"},
    {u"sup", Role::Phrasing, u"sup"},
    {u"code", Role::Phrasing, u"code"},
    {u"tt", Role::Phrasing, u"code"},
    {u"kbd", Role::Phrasing, u"kbd"},
    {u"samp", Role::Phrasing, u"samp"},
    {u"var", Role::Phrasing, u"var"},
    {u"cite", Role::Phrasing, u"cite"},
    {u"q", Role::Phrasing, u"q"},
    {u"abbr", Role::Phrasing, u"abbr"},
    {u"mark", Role::Phrasing, u"mark"},
};

// Text nodes become Text and elements are looked up in kElements. Any other node kind is ignored.
// Elements outside the HTML namespace are dropped with all they hold, and unlisted HTML elements
// are unwrapped.
Kind KindOf(const DomNode& node)
{
    switch (node.kind()) {
    case DomNode::Kind::Text:
        return {Role::Text, u""};
    case DomNode::Kind::Element:
        break;
    default:
        return {Role::Ignore, u""};
    }
    // Pictures and formulas in SVG or MathML markup need declarations in
    // the book's package; the forum has none worth that.
    if (node.space() != DomNode::Space::Html)
        return {Role::Drop, u""};
    for (const NameRole& e : kElements) {
        if (node.name() == e.name)
            return {e.role, e.as};
    }
    return {Role::Unwrap, u""};
}

// Empty text counts as blank.
bool IsBlank(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
    });
}

// The children a list or table part really holds once dropped elements are
// left out and unwrapped ones give way to their content. False when any of
// them is not text-free structure.
bool CollectItems(const DomNode& node, std::vector<std::u16string_view>& names)
{
    // Looks through unwrapped elements. For example, <ul><form><li>a</li></form></ul> gives
    // {"li"}. Any kept element adds its written name, so a span or br inside a ul adds "span" or
    // "br" and HoldsItems then rejects it.
    for (const auto& child : node.children()) {
        const Kind kind = KindOf(*child);
        switch (kind.role) {
        case Role::Text:
            if (!IsBlank(child->text()))
                return false;
            break;
        case Role::Drop:
        case Role::Ignore:
            break;
        case Role::Unwrap:
            if (!CollectItems(*child, names))
                return false;
            break;
        default:
            names.push_back(kind.as);
        }
    }
    return true;
}

// An empty list of names passes, so an empty ul or tr is kept.
bool AllIn(const std::vector<std::u16string_view>& names,
           std::initializer_list<std::u16string_view> allowed)
{
    return std::all_of(names.begin(), names.end(), [&](std::u16string_view n) {
        return std::find(allowed.begin(), allowed.end(), n) != allowed.end();
    });
}

// thead?, (tbody* | tr*), tfoot?
bool IsTableOrder(const std::vector<std::u16string_view>& names)
{
    // {"thead","tr","tr"} gives body "tr" and ends at 3, which is true. {"tr","tbody"} stops at 1,
    // which is false. An empty list is true.
    std::size_t i = 0;
    if (i < names.size() && names[i] == u"thead")
        ++i;
    const std::u16string_view body = i < names.size() && names[i] == u"tr" ? u"tr" : u"tbody";
    while (i < names.size() && names[i] == body)
        ++i;
    if (i < names.size() && names[i] == u"tfoot")
        ++i;
    return i == names.size();
}

// Any name not matched above (thead, tbody, tfoot) must hold only tr.
bool HoldsItems(std::u16string_view as, const std::vector<std::u16string_view>& names)
{
    if (as == u"ul" || as == u"ol")
        return AllIn(names, {u"li"});
    if (as == u"dl")
        return AllIn(names, {u"dt", u"dd"});
    if (as == u"table")
        return IsTableOrder(names);
    if (as == u"tr")
        return AllIn(names, {u"td", u"th"});
    return AllIn(names, {u"tr"}); // thead, tbody, tfoot
}

// Whether an item may stand in the structure around it.
bool FitsStructure(std::u16string_view as, const char16_t* structure)
{
    // A null structure means no list or table encloses the node, so an li or td standing there
    // fails and is written as div. Names that are no item always fit.
    const std::u16string_view around = structure != nullptr ? structure : u"";
    if (as == u"li")
        return around == u"ul" || around == u"ol";
    if (as == u"dt" || as == u"dd")
        return around == u"dl";
    if (as == u"td" || as == u"th")
        return around == u"tr";
    if (as == u"tr")
        return around == u"table" || around == u"thead" || around == u"tbody" || around == u"tfoot";
    if (as == u"thead" || as == u"tbody" || as == u"tfoot")
        return around == u"table";
    return true;
}

bool IsWebAddress(std::u16string_view href)
{
    auto startsWith = [&](std::u16string_view prefix) {
        if (href.size() < prefix.size())
            return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char16_t c = href[i];
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    };
    return startsWith(u"http://") || startsWith(u"https://") || startsWith(u"mailto:") ||
           startsWith(u"ftp://");
}

// A span count as the validator wants it: a positive whole number.
bool IsSpanCount(std::u16string_view value)
{
    // One to four digits with no leading zero: "3" and "1000" pass, "0", "01" and "10000" fail.
    if (value.empty() || value.size() > 4 || value[0] == u'0')
        return false;
    return std::all_of(value.begin(), value.end(),
                       [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

void AppendAttribute(std::u16string& out, std::u16string_view name, std::u16string_view value)
{
    out += u' ';
    out += name;
    out += u"=\"";
    // Only the value is escaped. Names are always literals given by this file.
    AppendXmlEscaped(out, value);
    out += u'"';
}

// Class and title tokens with runs of blanks made one.
std::u16string Collapsed(std::u16string_view value)
{
    std::u16string out;
    bool blank = false;
    // Leading blanks never set the flag because out is still empty, and trailing blanks set it but
    // no character follows. So "  a \n b  " becomes "a b".
    for (char16_t c : value) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f') {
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

// Always writes an open and a close tag, so empty content gives "<span></span>". The extra 5 in
// the reserve covers '<', '>', '</' and '>'.
std::u16string Element(std::u16string_view name, const std::u16string& attributes,
                       const std::u16string& content)
{
    std::u16string out;
    out.reserve(content.size() + name.size() * 2 + attributes.size() + 5);
    out += u'<';
    out += name;
    out += attributes;
    out += u'>';
    out += content;
    out += u"</";
    out += name;
    out += u'>';
    return out;
}

} // namespace

std::u16string XhtmlConverter::ConvertChildren(const DomNode& node) const
{
    // Only the children are written, not the node itself, starting with no link and no enclosing
    // structure.
    return ConvertKids(node, Context{}).xml;
}

std::u16string XhtmlConverter::Convert(const DomNode& node) const
{
    return ConvertNode(node, Context{}).xml;
}

XhtmlConverter::Piece XhtmlConverter::ConvertKids(const DomNode& node, const Context& context) const
{
    Piece out;
    for (const auto& child : node.children()) {
        // Structure is set only for a kept list or table, and CollectItems has already required
        // that its text children be blank.
        if (context.structure != nullptr && child->kind() == DomNode::Kind::Text)
            continue; // blank, or the structure would not have been kept
        Piece piece = ConvertNode(*child, context);
        out.xml += piece.xml;
        // One block child makes the whole run block content.
        out.block = out.block || piece.block;
    }
    return out;
}

// Only class, title and, on td or th, a valid colspan or rowspan are carried over; every other
// attribute is left out. A class that collapses to nothing and an empty title are omitted, and the
// title is kept as is.
std::u16string XhtmlConverter::Attributes(const DomNode& element, std::u16string_view as) const
{
    std::u16string out;
    if (const std::u16string* value = element.Attribute(u"class")) {
        const std::u16string classes = Collapsed(*value);
        if (!classes.empty())
            AppendAttribute(out, u"class", classes);
    }
    if (const std::u16string* value = element.Attribute(u"title")) {
        if (!value->empty())
            AppendAttribute(out, u"title", *value);
    }
    if (as == u"td" || as == u"th") {
        for (std::u16string_view name : {u"colspan", u"rowspan"}) {
            const std::u16string* value = element.Attribute(name);
            if (value != nullptr && IsSpanCount(*value))
                AppendAttribute(out, name, *value);
        }
    }
    return out;
}

XhtmlConverter::Piece XhtmlConverter::ConvertPicture(const DomNode& image,
                                                     const Context& context) const
{
    const std::u16string* src = image.Attribute(u"src");
    const std::u16string* alt = image.Attribute(u"alt");
    // An empty result from the callback, or a missing src or callback, means the picture is not in
    // the book.
    std::u16string href = src != nullptr && m_pictures ? m_pictures(*src) : std::u16string();
    Piece out;
    if (!href.empty()) {
        out.xml = u"<img";
        AppendAttribute(out.xml, u"src", href);
        // alt is always written, and is empty when the source has none.
        AppendAttribute(out.xml, u"alt", alt != nullptr ? Collapsed(*alt) : std::u16string());
        out.xml += u"/>";
        return out;
    }
    const std::u16string text = u"[\u56fe\u7247]"; // [图片]
    // The placeholder links to the web source only outside a link, so an <a> never nests inside
    // another.
    if (src != nullptr && IsWebAddress(*src) && !context.inLink) {
        out.xml = u"<a";
        AppendAttribute(out.xml, u"href", *src);
        out.xml += u'>' + text + u"</a>";
    } else {
        out.xml = text;
    }
    return out;
}

XhtmlConverter::Piece XhtmlConverter::ConvertNode(const DomNode& node, const Context& context) const
{
    const Kind kind = KindOf(node);
    // inner keeps the link flag but clears the structure, so a kept list's structure reaches only
    // its own children.
    Context inner;
    inner.inLink = context.inLink;
    switch (kind.role) {
    case Role::Drop:
    case Role::Ignore:
        return {};
    case Role::Text:
        return {XmlEscaped(node.text()), false};
    case Role::Unwrap:
        // Transparent: the content stands where the element stood.
        return ConvertKids(node, context);
    case Role::Break:
        return {u"<" + std::u16string(kind.as) + u"/>", false};
    case Role::Rule:
        return {u"<hr/>", true};
    case Role::Picture:
        return ConvertPicture(node, context);
    case Role::Link: {
        Context link = inner;
        link.inLink = true;
        // Children are converted as inside a link, so nested links and picture placeholders write
        // no <a>.
        Piece kids = ConvertKids(node, link);
        // A link holding block content, or nested in another link, is dropped and its content
        // returned in its place.
        if (kids.block || context.inLink)
            return kids;
        const std::u16string* href = node.Attribute(u"href");
        std::u16string attributes = Attributes(node, u"a");
        // The href is written first, then class and title. Other addresses fall through to a span
        // that keeps the same attributes.
        if (href != nullptr && IsWebAddress(*href)) {
            std::u16string withHref;
            AppendAttribute(withHref, u"href", *href);
            attributes = withHref + attributes;
            return {Element(u"a", attributes, kids.xml), false};
        }
        // A link within the forum's page (a reply box, an anchor) leads
        // nowhere in the book.
        return {Element(u"span", attributes, kids.xml), false};
    }
    case Role::Phrasing: {
        Piece kids = ConvertKids(node, inner);
        // An inline element cannot hold a block, so it gives way to its content.
        if (kids.block)
            return kids;
        return {Element(kind.as, Attributes(node, kind.as), kids.xml), false};
    }
    case Role::Block: {
        Piece kids = ConvertKids(node, inner);
        // <p><div>x</div></p> becomes <div><div>x</div></div>, keeping the p's attributes on the
        // outer div.
        const std::u16string_view as = kids.block ? u"div" : kind.as;
        return {Element(as, Attributes(node, as), kids.xml), true};
    }
    case Role::Flow: {
        // An item standing outside its structure, such as an li with no ul around it, is written
        // as a div.
        const std::u16string_view as = FitsStructure(kind.as, context.structure) ? kind.as : u"div";
        Piece kids = ConvertKids(node, inner);
        return {Element(as, Attributes(node, as), kids.xml), true};
    }
    case Role::List: {
        std::vector<std::u16string_view> items;
        // A list or table is kept only when it fits its surroundings and its children are exactly
        // its own items. Otherwise it becomes a div, and its children are converted with no
        // structure so that their text stays.
        const bool keep = FitsStructure(kind.as, context.structure) && CollectItems(node, items) &&
                          HoldsItems(kind.as, items);
        const std::u16string_view as = keep ? kind.as : u"div";
        // The name points into a kElements literal, so it ends with a null and FitsStructure can
        // read it back as a string.
        if (keep)
            inner.structure = kind.as.data();
        Piece kids = ConvertKids(node, inner);
        return {Element(as, Attributes(node, as), kids.xml), true};
    }
    }
    return {};
}

} // namespace book
