/*
 * Parses raw bytes with gumbo and counts the resulting nodes, so that a benchmark can time the
 * parse by itself. A unique_ptr with a custom deleter frees gumbo's output on every return path.
 * CountNodes recurses through document, element and template children and counts each node once,
 * including text, whitespace and comments.
 */
#include "platform/dom/BenchSupport.h"

#include <gumbo.h>

#include <memory>

namespace {

// Owns gumbo's output for the length of one parse.
struct GumboOutputDeleter {
    void operator()(GumboOutput* output) const
    {
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
};
using GumboOutputPtr = std::unique_ptr<GumboOutput, GumboOutputDeleter>;

std::size_t CountNodes(const GumboNode* node)
{
    // Counts the node itself, so a leaf gives 1.
    std::size_t n = 1;
    const GumboVector* children = nullptr;
    if (node->type == GUMBO_NODE_DOCUMENT)
        children = &node->v.document.children;
    else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE)
        children = &node->v.element.children;
    if (children != nullptr) {
        for (unsigned i = 0; i < children->length; ++i)
            n += CountNodes(static_cast<const GumboNode*>(children->data[i]));
    }
    return n;
}

} // namespace

namespace platform {

std::size_t ParseOnlyForBenchmark(std::string_view bytes)
{
    // The options the page parse uses (no error list kept).
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutputPtr output(gumbo_parse_with_options(&options, bytes.data(), bytes.size()));
    // A null output from gumbo counts as 0 nodes.
    return output ? CountNodes(output->document) : 0;
}

} // namespace platform
