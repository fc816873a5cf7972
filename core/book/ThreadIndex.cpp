/*
 * Renders the thread's index page as one UTF-8 HTML string and writes it through WriteWholeFile.
 * Each row's date and authors come from the SavedPage model when it has them. Otherwise they are
 * read back from the page file. Every text the page shows passes through Html, and every local
 * link passes through PageNavBar::Href.
 */
#include "core/book/ThreadIndex.h"

#include "core/book/BookFiles.h"
#include "core/book/PageNavBar.h"
#include "core/book/SavedPageReader.h"
#include "core/book/XmlText.h"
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
    // The title is escaped once and used in both the <title> and the <h1>.
    const std::string title = Html(thread.title.empty() ? thread.stem : thread.title);
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"zh\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
        " - 目录</title>\n";
    for (const std::string& sheet : thread.stylesheets)
        out += "<link href=\"" + PageNavBar::Href(sheet) +
               "\" rel=\"stylesheet\" type=\"text/css\">\n";
    out += "</head>\n<body>\n<div class=\"pagewrap skarrow-index\">\n<h1>" + title + "</h1>\n";
    out += "<div class=\"function\">";
    if (!thread.starter.empty()) {
        out += "楼主：";
        out += Html(thread.starter);
        out += " &nbsp; ";
    }
    out += "已保存 ";
    // This counts every page in the model, including pages whose file is missing or that kept no
    // post.
    out += std::to_string(thread.pages.size());
    out += " 页";
    // The address comes from the thread's record, which anyone can edit:
    // only a web address is linked, never a javascript: or local one.
    if (platform::Url::IsWebAddress(codepage::Utf8ToWide(thread.address)))
        out += " &nbsp; <a href=\"" + Html(thread.address) + "\">原帖</a>";
    // The e-book link appears only when the book file already exists at render time. An index
    // rendered before ThreadBook::Write has run shows no book link until it is rendered again.
    if (std::filesystem::exists(thread.PathOf(thread.BookFile())))
        out += " &nbsp; <a href=\"" + PageNavBar::Href(thread.BookFile()) + "\">电子书（EPUB）</a>";
    out += "</div>\n<div class=\"skarrow-index-pages\">\n<table>\n<thead><tr><th>页</th><th>"
           "第一帖日期</th><th>作者</th></tr></thead>\n<tbody>\n";
    for (const SavedPage& page : thread.pages) {
        std::string date = page.firstPostDate;
        std::vector<std::string> authors = page.authors;
        // The page file is read only when both the date and the authors are missing. If the model
        // noted just one of them, the other stays empty. An unreadable file leaves both empty and
        // the row is still written.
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
        // With 8 authors, the first 6 are joined with "、" and then " 等 8 人" follows. With 6 or
        // fewer, all are shown and no count is added.
        for (std::size_t i = 0; i < authors.size() && i < kAuthorsShown; ++i) {
            if (i > 0)
                names += "、";
            names += Html(authors[i]);
        }
        if (authors.size() > kAuthorsShown) {
            names += " 等 ";
            names += std::to_string(authors.size());
            names += " 人";
        }
        out += "<tr><td><a href=\"" + PageNavBar::Href(page.file) + "\">第 ";
        out += std::to_string(page.number);
        out += " 页</a></td><td>";
        out += Html(date);
        out += "</td><td>";
        out += names;
        out += "</td></tr>\n";
    }
    out +=
        "</tbody>\n</table>\n</div>\n<div class=\"footer\">由@Skarrow@抓取</div>\n</div>\n</body>\n"
        "</html>\n";
    return out;
}

bool ThreadIndex::Write(const SavedThread& thread, std::string& error)
{
    // IndexFile already steps around page files of other threads that share the folder.
    return WriteWholeFile(thread.PathOf(thread.IndexFile()), Render(thread), error);
}

} // namespace book
