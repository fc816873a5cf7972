// A parsed page: the document node and the address it came from, which its
// links are resolved against. Owned by whoever loaded the page (the walk,
// for one page at a time).
#pragma once

#include "platform/dom/DomNode.h"
#include "platform/net/Url.h"

#include <memory>
#include <string>

class DomTree {
public:
    // query: how the page's own encoding writes the query of a link.
    DomTree(std::unique_ptr<DomNode> document, std::u16string address,
            platform::Url::QueryEncoding query = platform::Url::QueryEncoding::Utf8);

    DomNode& document() { return *m_document; }
    const DomNode& document() const { return *m_document; }
    // Address of the page (after redirects), UTF-16.
    const std::u16string& address() const { return m_address; }
    // An href or src value resolved against the page's base address (the
    // first <base href> of the head, else the page's address); the value as written when
    // it cannot be resolved.
    std::u16string Resolve(std::u16string_view reference) const;

    DomNode* DocumentElement() const;
    DomNode* Head() const;
    DomNode* Body() const;
    // Text of the first <title>, white space collapsed and trimmed.
    std::u16string Title() const;

private:
    DomNode* ChildOfRoot(std::u16string_view name) const;
    std::unique_ptr<DomNode> m_document;
    std::u16string m_address;
    std::u16string m_base;
    platform::Url::QueryEncoding m_query;
};
