// The navigation bar of a saved HTML page: first, previous and next saved
// page of the thread and its index page, as relative links. A bar depends
// only on what a page saved later can change of it (its next page), so an
// update rewrites only the pages whose neighbours changed; the index lists
// every page. It stands
// at the top of the page frame and again at its foot, between two markers,
// so that it can be brought up to date when pages are added or removed.
//
// Encoding: the bar is ASCII only (Chinese text as character references,
// file names percent-encoded as UTF-8), so it fits a page in any
// ASCII-compatible encoding: a UTF-8 file as well as a GBK page an older
// version saved. Its markers start with '<', which is never the trail byte
// of a GBK or GB18030 character, so they are found in either.
#pragma once

#include "core/book/SavedThread.h"

#include <string>
#include <string_view>

namespace book {

class PageNavBar {
public:
    // The bar for thread.pages[index], markers included.
    static std::string Render(const SavedThread& thread, std::size_t index);
    // The page with bar in place of the bars it has, or with the bar added
    // after the page frame's start (else the body's) and before </body>.
    static std::string Apply(std::string_view page, std::string_view bar);
    // The first bar of a page, markers included; empty when it has none.
    static std::string Find(std::string_view page);
    // Brings the bar of every HTML page of the thread up to date. Files
    // that are already right are not touched. False with a message naming
    // the file when one cannot be read or written (the others are still
    // done).
    static bool Relink(const SavedThread& thread, std::string& error);

    // A file name as a relative link: every byte outside the unreserved
    // ASCII set percent-encoded.
    static std::string Href(std::string_view fileName);
    // UTF-16 text as ASCII HTML: non-ASCII as character references, markup
    // characters escaped.
    static std::string AsciiHtml(std::u16string_view text);
};

} // namespace book
