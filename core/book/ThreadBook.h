// The e-book of a saved thread ("T.epub" beside its pages): a cover picture
// with the title and the starter, a title page (title, starter, board,
// pages saved, the days of the first and last post, the day saved, a short
// link to the thread), one chapter per saved page that kept a post, with
// the page's kept posts and author lines, the pictures they
// show that lie in the thread's folder, the starter as author, and an
// identifier derived from the first page's address and a date taken from
// the posts (the latest first post of its pages), so that every run over
// the same pages makes the same book, byte for byte, wherever the files were
// copied to.
#pragma once

#include "core/book/EpubWriter.h"
#include "core/book/SavedThread.h"

#include <string>

namespace book {

class ThreadBook {
public:
    // The book's content from the saved files. Pages whose file cannot be
    // read are left out; false (with a message) when no page is left.
    static bool Build(const SavedThread& thread, EpubBook& book, std::string& error);
    // Builds the book and writes it whole to thread.BookFile().
    static bool Write(const SavedThread& thread, std::string& error);

    // A chapter's title: "第 3 页 · 2011-03-16", the page's number and the
    // day of its first kept post ("第 3 页" when it shows none).
    static std::string ChapterTitle(int number, const std::string& firstPostDate);

    // The media type of a picture from its first bytes: "image/jpeg",
    // "image/png", "image/gif"; empty for anything else (a book may only
    // show those without a fallback).
    static std::string PictureType(std::string_view head);
};

} // namespace book
