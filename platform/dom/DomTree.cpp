/*
 * Holds a parsed document with its page address and works out, once at construction, the base
 * address that Resolve uses. It finds the root, head and body among element children, and the base
 * and title among the elements CollectElements gathers.
 */
#include "platform/dom/DomTree.h"

#include "platform/net/Url.h"

#include <vector>

namespace {

bool IsAsciiSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

} // namespace

DomTree::DomTree(std::unique_ptr<DomNode> document, std::u16string address,
                 platform::Url::QueryEncoding query)
    : m_document(std::move(document)), m_address(std::move(address)), m_base(m_address),
      m_query(query)
{
    std::vector<DomNode*> elements;
    m_document->CollectElements(elements);
    // Only the page's own <base>, in its head, moves its addresses: one in
    // the body (a post's) would send the next page link and the pictures to
    // another host.
    for (DomNode* e : elements) {
        // Only the first base directly in the head that has an href decides. One without an href
        // is passed over, and an href that cannot be resolved still ends the search, leaving the
        // page's address as the base.
        if (e->Is(u"base") && e->parent() != nullptr && e->parent()->Is(u"head")) {
            if (const std::u16string* href = e->Attribute(u"href")) {
                if (auto resolved = platform::Url::Resolve(m_address, *href, m_query))
                    m_base = *resolved;
                break;
            }
        }
    }
}

std::u16string DomTree::Resolve(std::u16string_view reference) const
{
    if (auto resolved = platform::Url::Resolve(m_base, reference, m_query))
        return *resolved;
    return std::u16string(reference);
}

DomNode* DomTree::DocumentElement() const
{
    for (const auto& child : m_document->children()) {
        if (child->IsElement())
            return child.get();
    }
    return nullptr;
}

DomNode* DomTree::ChildOfRoot(std::u16string_view name) const
{
    DomNode* html = DocumentElement();
    if (html == nullptr)
        return nullptr;
    for (const auto& child : html->children()) {
        if (child->Is(name))
            return child.get();
    }
    return nullptr;
}

DomNode* DomTree::Head() const
{
    return ChildOfRoot(u"head");
}

DomNode* DomTree::Body() const
{
    DomNode* body = ChildOfRoot(u"body");
    // A frameset page has no body, so its frameset stands in.
    return body != nullptr ? body : ChildOfRoot(u"frameset");
}

std::u16string DomTree::Title() const
{
    std::vector<DomNode*> elements;
    m_document->CollectElements(elements);
    for (DomNode* e : elements) {
        if (!e->Is(u"title"))
            continue;
        std::u16string out;
        bool space = false;
        for (char16_t c : e->TextContent()) {
            if (IsAsciiSpace(c)) {
                // A space is owed only after some text and written only before the next character,
                // so leading and trailing runs vanish: "  a \n b " gives "a b".
                space = !out.empty();
                continue;
            }
            if (space)
                out += u' ';
            space = false;
            out += c;
        }
        return out;
    }
    return {};
}
