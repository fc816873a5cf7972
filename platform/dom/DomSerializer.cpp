/*
 * Writes a DomNode tree back out as HTML, in one of two modes: as it is, or inert for a saved
 * page. The inert mode drops elements that run code or redirect, event-handler attributes, and
 * script addresses. WriteNode dispatches on the node kind. WriteInner writes raw-text elements
 * verbatim and sends everything else through WriteChildren, which calls WriteNode again, so the
 * inert flag reaches every level of the walk.
 */
#include "platform/dom/DomSerializer.h"

#include "platform/net/Url.h"

#include <string_view>

namespace {

// A void element gets neither content nor an end tag. Names match only in the HTML namespace,
// through Is.
bool IsVoid(const DomNode& e)
{
    static const char16_t* const kVoid[] = {
        u"area", u"base",  u"basefont", u"bgsound", u"br",   u"col",   u"embed",  u"frame", u"hr",
        u"img",  u"input", u"keygen",   u"link",    u"meta", u"param", u"source", u"track", u"wbr"};
    for (const char16_t* name : kVoid) {
        if (e.Is(name))
            return true;
    }
    return false;
}

// The text of these elements is written without escaping, because the parser reads their content
// literally and entities would come back as different text.
bool HoldsRawText(const DomNode& e)
{
    static const char16_t* const kRaw[] = {u"style",   u"script",   u"xmp",      u"iframe",
                                           u"noembed", u"noframes", u"plaintext"};
    for (const char16_t* name : kRaw) {
        if (e.Is(name))
            return true;
    }
    return false;
}

// Folds ASCII letters only.
char16_t LowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

// Elements a saved page leaves out whole: what runs code, embeds another
// document or plug-in, redirects the page or moves its base address (a
// <base> in a post would send the navigation bar and the local pictures to
// another host).
bool LeftOutOfSavedPage(const DomNode& e)
{
    // An SVG <script> runs like an HTML one.
    if (e.name() == u"script")
        return true;
    // These names match only HTML-namespace elements, through Is, unlike the `script` test above,
    // which matches any namespace.
    static const char16_t* const kLeftOut[] = {u"iframe", u"frame",  u"frameset", u"object",
                                               u"embed",  u"applet", u"base"};
    for (const char16_t* name : kLeftOut) {
        if (e.Is(name))
            return true;
    }
    // Only a meta whose http-equiv is refresh is dropped; every other meta is kept.
    if (e.Is(u"meta")) {
        const std::u16string* equiv = e.Attribute(u"http-equiv");
        if (equiv != nullptr) {
            std::u16string_view v = *equiv;
            // Strips characters up to 0x20 from both ends, so " Refresh " still matches.
            while (!v.empty() && v.front() <= 0x20)
                v.remove_prefix(1);
            while (!v.empty() && v.back() <= 0x20)
                v.remove_suffix(1);
            return EqualsIgnoringAsciiCase(v, u"refresh");
        }
    }
    return false;
}

bool IsScriptAddress(std::u16string_view value)
{
    // Matches only these two lower-case scheme names, as Url::Scheme returns them.
    const std::u16string scheme = platform::Url::Scheme(value);
    return scheme == u"javascript" || scheme == u"vbscript";
}

// Attributes a saved page leaves out: event handlers, and addresses that
// would run script when followed. Only attributes that hold addresses are
// read as addresses (a title that begins with "javascript:" is text).
bool AttributeLeftOut(std::u16string_view name, std::u16string_view value)
{
    // Any name starting with "on" in any case is dropped whatever its value, for example "onclick"
    // or "ONLOAD".
    if (name.size() >= 2 && LowerAscii(name[0]) == u'o' && LowerAscii(name[1]) == u'n')
        return true;
    // Only for these names, compared ignoring case, is the value checked as an address.
    static const char16_t* const kAddresses[] = {
        u"href",   u"src",      u"action", u"formaction", u"xlink:href", u"data",
        u"poster", u"lowsrc",   u"dynsrc", u"background", u"codebase",   u"cite",
        u"ping",   u"longdesc", u"usemap", u"srcset",     u"manifest",   u"icon",
        u"to",     u"from",     u"by",     u"archive",    u"classid",    u"profile"};
    for (const char16_t* address : kAddresses) {
        if (EqualsIgnoringAsciiCase(name, address))
            return IsScriptAddress(value);
    }
    // An SVG animation's list of values, each of which may be an address.
    if (EqualsIgnoringAsciiCase(name, u"values")) {
        // Checks every piece between semicolons, including an empty last piece. For example,
        // "a;javascript:x" checks "a" and then "javascript:x". After the last piece, `start`
        // becomes size + 1 and the loop ends.
        for (std::size_t start = 0; start <= value.size();) {
            std::size_t end = value.find(u';', start);
            if (end == std::u16string_view::npos)
                end = value.size();
            if (IsScriptAddress(value.substr(start, end - start)))
                return true;
            start = end + 1;
        }
    }
    return false;
}

// `&` is always escaped and U+00A0 becomes &nbsp;. The double quote is escaped only inside
// attribute values, which are always written in double quotes, while < and > are escaped only in
// text.
void Escape(std::u16string_view text, bool inAttribute, std::u16string& out)
{
    for (char16_t c : text) {
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case 0x00A0:
            out += u"&nbsp;";
            break;
        case u'"':
            if (inAttribute)
                out += u"&quot;";
            else
                out += c;
            break;
        case u'<':
            if (inAttribute)
                out += c;
            else
                out += u"&lt;";
            break;
        case u'>':
            if (inAttribute)
                out += c;
            else
                out += u"&gt;";
            break;
        default:
            out += c;
        }
    }
}

} // namespace

std::u16string DomSerializer::OuterHtml(const DomNode& node)
{
    std::u16string out;
    // Nothing is left out in this mode.
    WriteNode(node, false, out);
    return out;
}

std::u16string DomSerializer::InertOuterHtml(const DomNode& node)
{
    std::u16string out;
    WriteNode(node, true, out);
    return out;
}

std::u16string DomSerializer::InnerHtml(const DomNode& node)
{
    std::u16string out;
    // Writes the children without the node's own tags, in the non-inert mode.
    WriteInner(node, false, out);
    return out;
}

void DomSerializer::WriteInner(const DomNode& node, bool inert, std::u16string& out)
{
    // Inside a raw-text element only text children are written, so any other child is lost.
    if (node.IsElement() && HoldsRawText(node)) {
        for (const auto& child : node.children()) {
            if (child->kind() == DomNode::Kind::Text)
                out += child->text();
        }
        return;
    }
    WriteChildren(node, inert, out);
}

void DomSerializer::WriteChildren(const DomNode& node, bool inert, std::u16string& out)
{
    for (const auto& child : node.children())
        WriteNode(*child, inert, out);
}

void DomSerializer::WriteNode(const DomNode& node, bool inert, std::u16string& out)
{
    switch (node.kind()) {
    case DomNode::Kind::Document:
        // The document itself writes no tag, only its children.
        WriteChildren(node, inert, out);
        return;
    case DomNode::Kind::Doctype:
        // Writes only the doctype name, because DomNode keeps nothing else for a doctype.
        out += u"<!DOCTYPE " + node.name() + u">";
        return;
    case DomNode::Kind::Comment:
        // Comment data is written without escaping.
        out += u"<!--" + node.text() + u"-->";
        return;
    case DomNode::Kind::Text: {
        const DomNode* parent = node.parent();
        // Text under a raw-text parent is written verbatim, in the same way as WriteInner handles
        // it.
        if (parent != nullptr && parent->IsElement() && HoldsRawText(*parent))
            out += node.text();
        else
            Escape(node.text(), false, out);
        return;
    }
    case DomNode::Kind::Element:
        break;
    }
    if (inert) {
        // The element is dropped together with its whole subtree.
        if (LeftOutOfSavedPage(node))
            return;
        // The noscript tags themselves are dropped, but its children are still written, and the
        // same inert filtering applies to them.
        if (node.Is(u"noscript")) {
            WriteChildren(node, inert, out);
            return;
        }
    }
    out += u'<';
    out += node.name();
    for (const auto& [name, value] : node.attributes()) {
        // Skipping one attribute still writes all the others.
        if (inert && AttributeLeftOut(name, value))
            continue;
        out += u' ';
        out += name;
        // Every attribute is written with a double-quoted value, even an empty one, for example
        // `disabled=""`.
        out += u"=\"";
        Escape(value, true, out);
        out += u'"';
    }
    out += u'>';
    // A void element returns here, even if it has children.
    if (IsVoid(node))
        return;
    WriteInner(node, inert, out);
    out += u"</";
    out += node.name();
    out += u'>';
}
