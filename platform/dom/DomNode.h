// One node of the program's own DOM: the document, a doctype, an element, a
// text or a comment. Texts, names and attribute values are UTF-16. Element
// and attribute names are lower case (HTML elements); the node owns its
// children.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class DomNode {
public:
    enum class Kind { Document, Doctype, Element, Text, Comment };
    enum class Space { Html, Svg, MathMl };

    DomNode(Kind kind, std::u16string nameOrText);

    Kind kind() const { return m_kind; }
    bool IsElement() const { return m_kind == Kind::Element; }
    // Element of the HTML namespace with this (lower-case) name.
    bool Is(std::u16string_view htmlName) const;
    Space space() const { return m_space; }
    void SetSpace(Space space) { m_space = space; }

    // Element or doctype name.
    const std::u16string& name() const { return m_name; }
    // Text or comment data.
    const std::u16string& text() const { return m_name; }

    // Attributes in source order. Lookups ignore ASCII case.
    const std::vector<std::pair<std::u16string, std::u16string>>& attributes() const
    {
        return m_attributes;
    }
    const std::u16string* Attribute(std::u16string_view name) const;
    // Replaces the value of an attribute of that name (ASCII case ignored
    // unless caseSensitive) or appends a new one.
    void SetAttribute(std::u16string_view name, std::u16string value, bool caseSensitive = false);
    void AddParsedAttribute(std::u16string name, std::u16string value);

    DomNode* parent() const { return m_parent; }
    const std::vector<std::unique_ptr<DomNode>>& children() const { return m_children; }
    DomNode* Append(std::unique_ptr<DomNode> child);

    // Elements below this node (not itself), in document order.
    void CollectElements(std::vector<DomNode*>& out) const;
    // Concatenated text of all descendant text nodes.
    std::u16string TextContent() const;

private:
    Kind m_kind;
    Space m_space = Space::Html;
    std::u16string m_name;
    std::vector<std::pair<std::u16string, std::u16string>> m_attributes;
    std::vector<std::unique_ptr<DomNode>> m_children;
    DomNode* m_parent = nullptr;
};
