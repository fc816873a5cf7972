// The index page of a saved thread ("T_目录.html" beside its pages): the
// title, the starter, the first page's address, and one row per saved page
// with its number, the date of its first post and its authors, linking the
// page. Written as UTF-8 HTML in the look of the saved pages (it links the
// stylesheets saved beside them).
#pragma once

#include "core/book/SavedThread.h"

#include <string>

namespace book {

class ThreadIndex {
public:
    // The page's HTML (UTF-8). Dates and authors the model lacks are read
    // from the page files.
    static std::string Render(const SavedThread& thread);
    // Writes it whole to thread.IndexFile(); an unchanged index is not
    // touched. False with a message naming the file.
    static bool Write(const SavedThread& thread, std::string& error);
};

} // namespace book
