// Reads one page of a forum thread from its DOM: no I/O, no state beyond the
// context given. The walk decides what to do with it, the page writer saves
// it.
#pragma once

#include "core/forum/ForumPage.h"
#include "platform/dom/DomTree.h"

namespace forum {

// The whole page: navigation, title, the saved page's pieces and the posts
// the settings keep. Pieces exist only when the page is a thread page (it
// has a content guide).
ForumPage ReadPage(const DomTree& page, const ReadSettings& settings, const ReadContext& context);

// Only the first author line, for the thread's first page visited to learn
// who started the thread: starter, pageAuthor and starterPosts as ReadPage
// sets them.
ForumPage ReadFirstAuthor(const DomTree& page, const ReadSettings& settings,
                          const ReadContext& context);

// The element whose id or name is exactly name, when exactly one element of
// the document carries it; null otherwise (none, or several).
DomNode* UniqueElement(const DomTree& page, std::u16string_view name);

// The rule the forum's texts are compared by: the text up to its first NUL.
bool TextIs(std::u16string_view text, std::u16string_view wanted);

} // namespace forum
