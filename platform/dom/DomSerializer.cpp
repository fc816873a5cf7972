#include "platform/dom/DomSerializer.h"

#include <string_view>

namespace {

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
    WriteNode(node, out);
    return out;
}

std::u16string DomSerializer::InnerHtml(const DomNode& node)
{
    std::u16string out;
    if (node.IsElement() && HoldsRawText(node)) {
        for (const auto& child : node.children()) {
            if (child->kind() == DomNode::Kind::Text)
                out += child->text();
        }
        return out;
    }
    WriteChildren(node, out);
    return out;
}

void DomSerializer::WriteChildren(const DomNode& node, std::u16string& out)
{
    for (const auto& child : node.children())
        WriteNode(*child, out);
}

void DomSerializer::WriteNode(const DomNode& node, std::u16string& out)
{
    switch (node.kind()) {
    case DomNode::Kind::Document:
        WriteChildren(node, out);
        return;
    case DomNode::Kind::Doctype:
        out += u"<!DOCTYPE " + node.name() + u">";
        return;
    case DomNode::Kind::Comment:
        out += u"<!--" + node.text() + u"-->";
        return;
    case DomNode::Kind::Text: {
        const DomNode* parent = node.parent();
        if (parent != nullptr && parent->IsElement() && HoldsRawText(*parent))
            out += node.text();
        else
            Escape(node.text(), false, out);
        return;
    }
    case DomNode::Kind::Element:
        break;
    }
    out += u'<';
    out += node.name();
    for (const auto& [name, value] : node.attributes()) {
        out += u' ';
        out += name;
        out += u"=\"";
        Escape(value, true, out);
        out += u'"';
    }
    out += u'>';
    if (IsVoid(node))
        return;
    out += InnerHtml(node);
    out += u"</";
    out += node.name();
    out += u'>';
}
