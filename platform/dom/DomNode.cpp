/*
 * Implements DomNode's lookups and tree edits. Attribute lookups fold ASCII case only.
 * SetAttribute lower-cases the names it adds to HTML-namespace elements unless asked for
 * case-sensitivity, while AddParsedAttribute keeps the parser's names as given. Append sets the
 * parent link and takes ownership; CollectElements and TextContent recurse only into element
 * children.
 */
#include "platform/dom/DomNode.h"

namespace {

// Only A–Z are folded, so "HREF" equals "href" but other letters must match exactly. Strings of
// different lengths never match.
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

DomNode::DomNode(Kind kind, std::u16string nameOrText) : m_kind(kind), m_name(std::move(nameOrText))
{
}

bool DomNode::Is(std::u16string_view htmlName) const
{
    return m_kind == Kind::Element && m_space == Space::Html && m_name == htmlName;
}

const std::u16string* DomNode::Attribute(std::u16string_view name) const
{
    // The first match in source order wins, so a later duplicate name is never returned.
    for (const auto& [n, v] : m_attributes) {
        if (EqualsIgnoringAsciiCase(n, name))
            return &v;
    }
    return nullptr;
}

void DomNode::SetAttribute(std::u16string_view name, std::u16string value, bool caseSensitive)
{
    for (auto& [n, v] : m_attributes) {
        // Overwrites the first match only and adds nothing.
        if (caseSensitive ? n == name : EqualsIgnoringAsciiCase(n, name)) {
            v = std::move(value);
            return;
        }
    }
    std::u16string stored(name);
    // SVG and MathML names keep their case, for example "viewBox".
    if (!caseSensitive && m_space == Space::Html) {
        for (auto& c : stored) {
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    m_attributes.emplace_back(std::move(stored), std::move(value));
}

void DomNode::AddParsedAttribute(std::u16string name, std::u16string value)
{
    // No duplicate check and no case change, so the parser's output is kept exactly.
    m_attributes.emplace_back(std::move(name), std::move(value));
}

DomNode* DomNode::Append(std::unique_ptr<DomNode> child)
{
    // The returned pointer stays valid while this node lives, because the vector moves only the
    // unique_ptr, never the node it points to.
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

void DomNode::CollectElements(std::vector<DomNode*>& out) const
{
    for (const auto& child : m_children) {
        // Text and comment children are skipped, and only elements are descended into.
        if (child->IsElement()) {
            out.push_back(child.get());
            child->CollectElements(out);
        }
    }
}

std::u16string DomNode::TextContent() const
{
    std::u16string out;
    for (const auto& child : m_children) {
        // Comments and doctypes add nothing to the text.
        if (child->m_kind == Kind::Text)
            out += child->m_name;
        else if (child->m_kind == Kind::Element)
            out += child->TextContent();
    }
    return out;
}
