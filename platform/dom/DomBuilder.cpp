#include "platform/dom/DomBuilder.h"

#include "platform/text/CodePage.h"

#include <gumbo.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Owns gumbo's output from the parse to the end of the build.
struct GumboOutputDeleter {
    void operator()(GumboOutput* output) const
    {
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
};
using GumboOutputPtr = std::unique_ptr<GumboOutput, GumboOutputDeleter>;

// gumbo's strings (names, attribute values, texts) are UTF-8.
std::u16string Wide(const char* utf8, std::size_t length)
{
    return codepage::Utf8ToWide(std::string_view(utf8, length));
}

std::u16string Wide(const char* utf8)
{
    return utf8 ? Wide(utf8, std::strlen(utf8)) : std::u16string();
}

std::u16string ElementName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return Wide(gumbo_normalized_tagname(element.tag));
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    if (element.tag_namespace == GUMBO_NAMESPACE_SVG) {
        if (const char* fixed = gumbo_normalize_svg_tagname(&piece))
            return Wide(fixed);
        return Wide(piece.data, piece.length);
    }
    std::u16string name = Wide(piece.data, piece.length);
    for (auto& c : name) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return name;
}

// Browsers nest elements no deeper than this. An element at this depth
// keeps no children: what the page puts inside it follows it, in document
// order, as its further siblings. So no walk over the tree (building,
// serialising, rendering text, collecting, freeing) goes deeper than this,
// however deep a page nests its markup.
constexpr int kMaxDepth = 512;

bool HasChildren(const GumboNode* node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

const GumboVector& Children(const GumboNode* node)
{
    return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

// One node of ours for gumbo's node, without its children; none for the
// document.
std::unique_ptr<DomNode> MakeNode(const GumboNode* child)
{
    switch (child->type) {
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: {
        const GumboElement& element = child->v.element;
        auto node = std::make_unique<DomNode>(DomNode::Kind::Element, ElementName(element));
        if (element.tag_namespace == GUMBO_NAMESPACE_SVG)
            node->SetSpace(DomNode::Space::Svg);
        else if (element.tag_namespace == GUMBO_NAMESPACE_MATHML)
            node->SetSpace(DomNode::Space::MathMl);
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            node->AddParsedAttribute(Wide(attribute->name), Wide(attribute->value));
        }
        return node;
    }
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE:
        return std::make_unique<DomNode>(DomNode::Kind::Text, Wide(child->v.text.text));
    case GUMBO_NODE_COMMENT:
        return std::make_unique<DomNode>(DomNode::Kind::Comment, Wide(child->v.text.text));
    case GUMBO_NODE_DOCUMENT:
        break;
    }
    return nullptr;
}

// Everything below `from`, in document order, as children of `to` (walked
// with a stack of our own, not by recursion).
void AppendFlattened(const GumboNode* from, DomNode& to)
{
    std::vector<std::pair<const GumboVector*, unsigned>> open{{&Children(from), 0u}};
    while (!open.empty()) {
        auto& [children, next] = open.back();
        if (next == children->length) {
            open.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children->data[next++]);
        if (auto node = MakeNode(child))
            to.Append(std::move(node));
        if (HasChildren(child))
            open.push_back({&Children(child), 0u});
    }
}

// The children of `from` under `to`, which lies at `depth` (the document at
// 0).
void Build(const GumboNode* from, DomNode& to, int depth)
{
    const GumboVector& children = Children(from);
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        auto node = MakeNode(child);
        if (!node)
            continue;
        DomNode* added = to.Append(std::move(node));
        if (!HasChildren(child))
            continue;
        if (depth + 1 < kMaxDepth)
            Build(child, *added, depth + 1);
        else
            AppendFlattened(child, to);
    }
}

} // namespace

std::unique_ptr<DomNode> DomBuilder::Parse(std::u16string_view html)
{
    std::string utf8 = codepage::WideToUtf8(html);
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutputPtr output(gumbo_parse_with_options(&options, utf8.data(), utf8.size()));
    auto document = std::make_unique<DomNode>(DomNode::Kind::Document, std::u16string());
    if (!output)
        return document;
    const GumboDocument& doc = output->document->v.document;
    if (doc.has_doctype)
        document->Append(std::make_unique<DomNode>(DomNode::Kind::Doctype, Wide(doc.name)));
    Build(output->document, *document, 0);
    return document;
}
