#include "core/crawl/ThreadViews.h"

#include "core/book/PageNavBar.h"
#include "core/book/ThreadBook.h"
#include "core/book/ThreadFullText.h"
#include "core/book/ThreadIndex.h"
#include "core/crawl/GrabHost.h"
#include "core/crawl/ThreadNames.h"
#include "core/crawl/ThreadRecord.h"
#include "core/save/OutputNames.h"
#include "core/settings/CGrabConfig.h"
#include "platform/files/Files.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace {

// The thread's own title and its board from the page title the forum
// gives, "TITLE_BOARD_Ombrel社区". A page title of another form is the
// title whole, with no board. In UTF-8 '_' is never part of another
// character.
struct TitleParts {
    std::string title, board;
};

TitleParts PartsOf(const std::string& pageTitle)
{
    const std::string withoutSite = StripSiteSuffix(pageTitle);
    if (withoutSite.empty())
        return {pageTitle, {}};
    std::string title = withoutSite;
    const std::size_t board = title.rfind('_');
    if (board == std::string::npos || board == 0)
        return {title, {}};
    return {title.substr(0, board), title.substr(board + 1)};
}

// The stylesheets beside the pages (the crawl copies them there when it
// saves local stylesheets), by name, for the index page to link.
std::vector<std::string> StylesheetsIn(const std::string& folder)
{
    std::vector<std::string> sheets;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) && entry.path().extension() == ".css")
            sheets.push_back(entry.path().filename().string());
    }
    std::sort(sheets.begin(), sheets.end());
    return sheets;
}

// Tells that view failed with the writer's message (naming the file).
bool Failed(CGrabHost& host, crawl::View view, const std::string& error)
{
    host.Tell(crawl::ViewNotWritten{view, error.c_str()});
    return false;
}

} // namespace

book::SavedThread SavedThreadOf(const ThreadRecord& record, const std::string& outDir)
{
    book::SavedThread thread;
    TitleParts parts = PartsOf(record.title);
    thread.title = std::move(parts.title);
    thread.starter = record.starter;
    thread.board = std::move(parts.board);
    thread.address = record.firstPageUrl;
    thread.folder = platform::ToPosixPath(outDir.c_str());
    thread.text = record.text;
    for (const ThreadRecordPage& saved : record.pages) {
        book::SavedPage page;
        page.number = saved.number;
        page.file = saved.file;
        page.address = saved.address;
        page.saved = saved.saved;
        if (saved.noted) {
            page.firstPostDate = saved.date;
            page.authors = saved.authors;
        }
        thread.pages.push_back(std::move(page));
    }
    thread.stem = threadnames::StemOf(record);
    if (!thread.text)
        thread.stylesheets = StylesheetsIn(thread.folder);
    return thread;
}

bool WriteThreadViews(CGrabHost& host, const ThreadRecord& record, const std::string& recordPath,
                      const CGrabConfig& config, bool whole)
{
    if (record.pages.empty() || recordPath.empty())
        return true;
    const std::string outDir = threadrecord::OutputDirOf(recordPath);
    book::SavedThread thread = SavedThreadOf(record, outDir);
    // The views keep clear of the pages other threads saved beside them.
    const std::set<std::string> others = threadnames::OthersPages(outDir, recordPath);
    thread.isOthersPage = [&others](const std::string& name) { return others.count(name) != 0; };
    // The bars, the index and the whole text come with every saved thread
    // and are named only when they fail; the book was asked for and is named.
    bool ok = true;
    std::string error;
    if (thread.text) {
        if (!book::ThreadFullText::Write(thread, error))
            ok = Failed(host, crawl::View::FullText, error);
    } else if (!book::PageNavBar::Relink(thread, error)) {
        ok = Failed(host, crawl::View::NavigationBars, error);
    }
    if (config.m_bEpub && whole) {
        error.clear();
        if (!book::ThreadBook::Write(thread, error)) {
            ok = Failed(host, crawl::View::Book, error);
        } else {
            host.Tell(crawl::BookWritten{thread.PathOf(thread.BookFile()).c_str()});
        }
    }
    // Last: the index links the book when there is one, also the one just
    // written.
    if (!thread.text) {
        error.clear();
        if (!book::ThreadIndex::Write(thread, error))
            ok = Failed(host, crawl::View::Index, error);
    }
    // Where the front end finds what was saved (the window opens it).
    crawl::ThreadSaved where;
    where.title = thread.title;
    where.folder = outDir;
    std::error_code ec;
    const std::string view =
        thread.PathOf(thread.text ? thread.FullTextFile() : thread.IndexFile());
    if (std::filesystem::is_regular_file(view, ec))
        where.indexPage = view;
    const std::string bookPath = thread.PathOf(thread.BookFile());
    if (config.m_bEpub && std::filesystem::is_regular_file(bookPath, ec))
        where.book = bookPath;
    host.Tell(where);
    return ok;
}
