/*
 * Turns UTF-16 HTML into a DomNode tree: the text goes to UTF-8, gumbo parses it, and a recursive
 * walk copies elements, text and comments with their names and values converted back to UTF-16.
 * The gumbo output is freed when Parse returns, so the tree keeps no pointers into it. The result
 * is always a Document node, empty if gumbo returns nothing.
 */
#include "DomBuilder.h"

#include "CodePage.h"

#include <gumbo.h>

#include <cstring>
#include <string>

namespace {

// Owns gumbo's output from the parse to the end of the build.
struct GumboOutputDeleter {
    // Frees the whole gumbo tree with the same default options it was allocated under.
    void operator()(GumboOutput* output) const
    {
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
};
using GumboOutputPtr = std::unique_ptr<GumboOutput, GumboOutputDeleter>;

std::u16string Wide(const char* utf8)
{
    return utf8 ? codepage::Utf8ToWide(utf8) : std::u16string();
}

std::u16string Wide(const char* utf8, std::size_t length)
{
    return codepage::Utf8ToWide(std::string_view(utf8, length));
}

// Known tags use gumbo's lowercase names. Unknown tags take the name from the source text; in SVG
// gumbo's case table fixes names it knows, such as foreignObject, and other HTML names are
// lowercased in ASCII only, so <MyTag> gives "mytag".
std::u16string ElementName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN)
        return Wide(gumbo_normalized_tagname(element.tag));
    GumboStringPiece piece = element.original_tag;
    // Cuts the original text, such as "<MyTag a=1>", down to the bare tag name.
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

void Build(const GumboNode* from, DomNode& to);

// Appends one gumbo child to parent, building its subtree first for elements; document nodes are
// skipped.
void BuildChild(const GumboNode* child, DomNode& parent)
{
    switch (child->type) {
    case GUMBO_NODE_ELEMENT:
    // Template nodes use the same element data, so they are copied as ordinary elements.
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
        // The node is appended first and its children are then built into the appended node.
        Build(child, *parent.Append(std::move(node)));
        break;
    }
    // Text, CDATA and whitespace-only nodes all become Text nodes.
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE:
        parent.Append(std::make_unique<DomNode>(DomNode::Kind::Text, Wide(child->v.text.text)));
        break;
    case GUMBO_NODE_COMMENT:
        parent.Append(std::make_unique<DomNode>(DomNode::Kind::Comment, Wide(child->v.text.text)));
        break;
    case GUMBO_NODE_DOCUMENT:
        break;
    }
}

void Build(const GumboNode* from, DomNode& to)
{
    // The document root keeps its children in a different union member from elements.
    const GumboVector& children =
        from->type == GUMBO_NODE_DOCUMENT ? from->v.document.children : from->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
        BuildChild(static_cast<const GumboNode*>(children.data[i]), to);
}

} // namespace

std::unique_ptr<DomNode> DomBuilder::Parse(std::u16string_view html)
{
    std::string utf8 = codepage::WideToUtf8(html);
    GumboOptions options = kGumboDefaultOptions;
    // A limit of zero keeps gumbo from recording parse errors, which are never read here.
    options.max_errors = 0;
    GumboOutputPtr output(gumbo_parse_with_options(&options, utf8.data(), utf8.size()));
    auto document = std::make_unique<DomNode>(DomNode::Kind::Document, std::u16string());
    if (!output)
        return document;
    const GumboDocument& doc = output->document->v.document;
    // The doctype comes first, holding only its name, ahead of the document's other children.
    if (doc.has_doctype)
        document->Append(std::make_unique<DomNode>(DomNode::Kind::Doctype, Wide(doc.name)));
    Build(output->document, *document);
    return document;
}
