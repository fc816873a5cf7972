// What one page of a forum thread holds, as read from its DOM by ReadPage:
// the navigation, the title, the pieces a saved page copies and the posts
// the filters keep. Nodes point into the page's tree, which outlives the
// value; texts are UTF-16 as the DOM holds them, except names, which are
// GBK bytes (see GbkRules.h).
#pragma once

#include "platform/dom/DomNode.h"

#include <optional>
#include <string>
#include <vector>

namespace forum {

// The filters of a run, as far as reading a page needs them.
struct ReadSettings {
    bool onlyStarter = false; // keep only the thread starter's posts
    int minText = 0;          // drop posts of at most this many UTF-16 units; 0: keep all
    bool text = false;        // the page is saved as text (its pieces' texts are wanted)
    bool pictures = false;    // the pictures of kept posts are saved
};

// What the page before this one left that reading this one depends on.
struct ReadContext {
    std::string starter;    // the thread starter (GBK bytes); empty when unknown
    std::string pageAuthor; // the previous page's first author (GBK bytes)
};

// The navigation block "pageDivTop". Each member is set only when the page
// says it: the walk keeps what earlier pages said otherwise.
struct PageNav {
    std::optional<int> current;              // the "current" marker's number
    std::optional<int> last;                 // the page-count text's number
    std::optional<std::u16string> firstPage; // the "首页" link (empty: it has no href)
    std::u16string next;                     // the "下一页" link; empty when none
};

// A picture standing directly in a kept post body.
struct Picture {
    DomNode* img;           // its element; the writer points its src at the local copy
    std::u16string address; // its src, resolved against the page
};

// One element of the post list the saved page copies, in page order.
struct Piece {
    DomNode* node;
    bool authorLine;               // an author line, else a post body
    bool kept;                     // written (the length filter may drop a body)
    std::u16string text;           // rendered text, when the settings want it
    std::vector<Picture> pictures; // bodies only (collected even when not kept)
};

// A link of the page that leads nowhere from a saved copy: root-relative
// ("/list/free.shtml") or scheme-relative ("//host/x"), and the address it
// resolves to against the page.
struct OfflineLink {
    DomNode* node;
    const char16_t* attribute; // u"href" or u"src"
    std::u16string address;
};

struct ForumPage {
    std::u16string title; // the document title
    PageNav nav;
    DomNode* head = nullptr;          // the first HEAD element
    std::vector<DomNode*> headLinks;  // its first three stylesheet LINK children
    DomNode* contentGuide = nullptr;  // null: no thread page
    std::vector<DomNode*> titleBlock; // H1s of the page wrap up to its "function" line
    DomNode* firstAuthor = nullptr;   // the "firstAuthor" line
    std::string firstAuthorName;      // GBK bytes; empty when its text names no one
    bool postList = false;            // "pContentDiv" found (read only after a first author)
    std::vector<Piece> pieces;
    std::vector<OfflineLink> offlineLinks; // of a thread page saved as HTML
    // After this page: the starter (learned from its first post when unknown
    // and only the starter's posts are wanted), the first author, and how
    // many of the starter's posts it has (0 or more).
    std::string starter;
    std::string pageAuthor;
    int starterPosts = 0;
    std::vector<std::u16string> authorLines; // texts of the kept author lines
};

} // namespace forum
