/*
 * Builds one HTML contents page for a saved thread and writes it beside the thread's pages, under
 * the name SavedThread::IndexFile gives. Render reads the SavedThread record, checks the disk for
 * the e-book, and reads a saved page back through SavedPageReader only when its record holds
 * neither date nor authors. Every record text goes through Html before it enters the markup, and
 * file links go through PageNavBar::Href.
 */
#include "book/ThreadIndex.h"

#include "book/BookFiles.h"
#include "book/PageNavBar.h"
#include "book/SavedPageReader.h"
#include "book/XmlText.h"
#include "platform/net/Url.h"
#include "platform/text/CodePage.h"

#include <filesystem>

namespace book {

namespace {

// Authors shown per page; a busy page of replies names the first few.
constexpr std::size_t kAuthorsShown = 6;

std::string Html(const std::string& utf8)
{
    return XmlEscapedUtf8(utf8);
}

} // namespace

std::string ThreadIndex::Render(const SavedThread& thread)
{
    // A thread without a title falls back to its file stem, so neither the heading nor the browser
    // title is ever blank.
    const std::string title = Html(thread.title.empty() ? thread.stem : thread.title);
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"zh\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
        Utf8(u8" - 目录") + "</title>\n";
    for (const std::string& sheet : thread.stylesheets)
        out += "<link href=\"" + PageNavBar::Href(sheet) +
               "\" rel=\"stylesheet\" type=\"text/css\">\n";
    out += "</head>\n<body>\n<div class=\"pagewrap skarrow-index\">\n<h1>" + title + "</h1>\n";
    out += "<div class=\"function\">";
    if (!thread.starter.empty())
        out += Utf8(u8"楼主：") + Html(thread.starter) + " &nbsp; ";
    out += Utf8(u8"已保存 ") + std::to_string(thread.pages.size()) + Utf8(u8" 页");
    // The address comes from the thread's record, which anyone can edit:
    // only a web address is linked, never a javascript: or local one.
    if (platform::Url::IsWebAddress(codepage::Utf8ToWide(thread.address)))
        out += " &nbsp; <a href=\"" + Html(thread.address) + "\">" + Utf8(u8"原帖") + "</a>";
    // The e-book link appears only when the .epub already exists in the thread's folder, so an
    // index written before the book leaves the link out.
    if (std::filesystem::exists(thread.PathOf(thread.BookFile())))
        out += " &nbsp; <a href=\"" + PageNavBar::Href(thread.BookFile()) + "\">" +
               Utf8(u8"电子书（EPUB）") + "</a>";
    out += "</div>\n<div class=\"skarrow-index-pages\">\n<table>\n<thead><tr><th>" + Utf8(u8"页") +
           "</th><th>" + Utf8(u8"第一帖日期") + "</th><th>" + Utf8(u8"作者") +
           "</th></tr></thead>\n<tbody>\n";
    for (const SavedPage& page : thread.pages) {
        std::string date = page.firstPostDate;
        std::vector<std::string> authors = page.authors;
        // The record's values win whenever either is present. Only a page with neither is read
        // back from disk, and a page that fails to read leaves both cells empty because the
        // reader's error text is dropped.
        if (date.empty() && authors.empty()) {
            SavedPageReader reader;
            std::string ignored;
            if (reader.Read(thread.PathOf(page.file), thread.text, ignored)) {
                date = codepage::WideToUtf8(reader.FirstDate());
                for (const std::u16string& author : reader.Authors())
                    authors.push_back(codepage::WideToUtf8(author));
            }
        }
        std::string names;
        for (std::size_t i = 0; i < authors.size() && i < kAuthorsShown; ++i)
            names += (i == 0 ? "" : Utf8(u8"、")) + Html(authors[i]);
        // Past six authors the list ends with the total: eight authors give six names joined by 、
        // and then " 等 8 人".
        if (authors.size() > kAuthorsShown)
            names += Utf8(u8" 等 ") + std::to_string(authors.size()) + Utf8(u8" 人");
        out += "<tr><td><a href=\"" + PageNavBar::Href(page.file) + "\">" + Utf8(u8"第 ") +
               std::to_string(page.number) + Utf8(u8" 页") + "</a></td><td>" + Html(date) +
               "</td><td>" + names + "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n</div>\n<div class=\"footer\">" + Utf8(u8"由@Skarrow@抓取") +
           "</div>\n</div>\n</body>\n</html>\n";
    return out;
}

bool ThreadIndex::Write(const SavedThread& thread, std::string& error)
{
    return WriteWholeFile(thread.PathOf(thread.IndexFile()), Render(thread), error);
}

} // namespace book
