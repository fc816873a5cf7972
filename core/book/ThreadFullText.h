// The whole thread as one text file ("T_全文.txt" beside its text pages):
// a head with the title, the starter and the first page's address, then
// every saved page's text in page order under a heading line "【第 N 页】".
// UTF-8 without byte-order mark, LF line ends; the closing line that every
// page file carries stands once, at the end.
#pragma once

#include "core/book/SavedThread.h"

#include <string>

namespace book {

class ThreadFullText {
public:
    // The text (UTF-8). Pages whose file cannot be read are left out.
    static std::string Render(const SavedThread& thread);
    // Writes it whole to thread.FullTextFile(); an unchanged file is not
    // touched. False with a message naming the file.
    static bool Write(const SavedThread& thread, std::string& error);
};

} // namespace book
