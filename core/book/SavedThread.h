// What a thread looks like once saved: its pages in one folder, named from
// one stem (page 1 "T.html", page N "T_N.html"; ".txt" in text mode). The
// crawl fills it as it saves pages, or a thread record fills it from disk;
// the index page, the navigation bar, the whole-thread text and the e-book
// are all made from it and from the saved files it names.
//
// Encoding: every string is UTF-8; paths and file names are as the file
// system sees them ("/" separators): callers holding a path with an old
// "\\" pass it through platform::ToPosixPath.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace book {

struct SavedPage {
    int number = 0;   // the thread's page number
    std::string file; // file name inside the thread's folder
    std::string address;
    // Date and time of the page's first kept post as the forum shows it,
    // and the authors of its kept posts (distinct, first seen first). Empty
    // when the crawl did not note them: they are then read from the file.
    std::string firstPostDate;
    std::vector<std::string> authors;
    // The day the page was saved, local time "YYYY-MM-DD"; empty when not
    // known (records of older versions).
    std::string saved;
};

struct SavedThread {
    std::string title;   // the thread's title as the page shows it
    std::string starter; // the thread starter's name; may be empty
    std::string board;   // the board the thread is in; may be empty
    std::string address; // the first page's address
    std::string folder;  // folder holding the page files
    std::string stem;    // file name stem shared by the pages ("T")
    bool text = false;   // pages are text files (else HTML)
    // Stylesheets saved beside the pages, linked from the index page.
    std::vector<std::string> stylesheets;
    std::vector<SavedPage> pages; // in reading order
    // Tells whether a file name is a page file another thread saved into the
    // same folder: a view of this thread never takes one. Empty: none is.
    std::function<bool(const std::string& name)> isOthersPage;

    // "T_目录.html", "T_全文.txt", "T.epub" beside the pages, shortened as
    // page names are (the stem cut at a character, the tail kept whole).
    // A name that is another thread's page becomes "T_目录 (2).html" (the
    // first number free): a form no page and no view of a thread is ever
    // named, so the name stays this thread's whatever is saved later.
    std::string IndexFile() const;
    std::string FullTextFile() const;
    std::string BookFile() const;
    // folder + "/" + name.
    std::string PathOf(const std::string& name) const;

private:
    std::string ViewFile(std::string_view tail) const;
};

} // namespace book
