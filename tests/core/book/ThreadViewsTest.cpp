// The linked pages, the index page and the whole-thread text of a saved
// thread, checked on the fixture thread's files.
#include "BookFixture.h"

#include "core/book/PageNavBar.h"
#include "core/book/ThreadBook.h"
#include "core/book/ThreadFullText.h"
#include "core/book/ThreadIndex.h"
#include "support/LinkTargets.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The targets of every relative href of an HTML text, decoded.
std::vector<std::string> Links(const std::string& html)
{
    // Only relative targets are returned, so absolute links such as the thread's web address stay
    // out of every comparison below.
    return support::RelativeLinkTargets(html);
}

std::string Bar(const std::string& page)
{
    // Cuts from the first opening marker up to the first closing marker, which is the top bar when
    // a page has bars at top and foot. If either marker is missing, the result is an empty string.
    const std::size_t from = page.find("<!--skarrow-nav-->");
    const std::size_t to = page.find("<!--/skarrow-nav-->");
    return from == std::string::npos || to == std::string::npos ? std::string()
                                                                : page.substr(from, to - from);
}

} // namespace

TEST(ThreadViews, EveryPageLinksItsNeighboursTheFirstPageAndTheIndex)
{
    BookFixture fixture("html");
    auto& pages = fixture.thread.pages;
    std::string error;
    // Relink writes the bars into the pages and Write makes the index they point at, so every link
    // target exists afterwards.
    ASSERT_TRUE(book::PageNavBar::Relink(fixture.thread, error)) << error;
    ASSERT_TRUE(book::ThreadIndex::Write(fixture.thread, error)) << error;
    const std::string index = fixture.thread.IndexFile();
    // first, previous, next, index for each page (empty: no link). No
    // link to the last page: the index lists every page.
    const std::vector<std::vector<std::string>> expected = {
        {pages[1].file, index},
        {pages[0].file, pages[0].file, pages[2].file, index},
        {pages[0].file, pages[1].file, index},
    };
    // Page 1 has no first or previous link, only next and index, and page 3 has no next link.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string page = ReadFileBytes(fixture.dir / pages[i].file);
        const std::string bar = Bar(page);
        ASSERT_FALSE(bar.empty()) << pages[i].file;
        // Every byte must be below 0x80: pure ASCII reads the same whether a page is UTF-8 or GBK.
        for (unsigned char c : bar)
            ASSERT_LT(c, 0x80) << "the bar fits a page of any encoding";
        EXPECT_EQ(Links(bar), expected[i]) << bar;
        for (const std::string& target : Links(bar))
            EXPECT_TRUE(fs::exists(fixture.dir / target)) << target;
        // The opening tag <div class="pagewrap"> is 22 characters long, so the bar must begin
        // right after it.
        EXPECT_EQ(page.find("<!--skarrow-nav-->"), page.find("<div class=\"pagewrap\">") + 22)
            << "at the top of the frame";
        EXPECT_NE(page.rfind("<!--/skarrow-nav--></body>"), std::string::npos) << "and at its foot";
        // The bar says where the reader is: "第 N 页" as character references.
        EXPECT_NE(bar.find("&#31532; " + std::to_string(i + 1) + " &#39029;"), std::string::npos);
    }

    // A page added later: only the bar of the page before it changes, in
    // place and once; the others keep their files.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Every file is dated an hour back, so a rewrite shows up as a newer time.
    for (const auto& saved : pages)
        fs::last_write_time(fixture.dir / saved.file, old);
    // Page 4 is a copy of page 3 under a new name, so only page 3 gains a next link.
    fs::copy_file(fixture.dir / pages[2].file, fixture.dir / "T_4.html");
    pages.push_back(pages[2]);
    pages.back().number = 4;
    pages.back().file = "T_4.html";
    ASSERT_TRUE(book::PageNavBar::Relink(fixture.thread, error)) << error;
    const std::string third = ReadFileBytes(fixture.dir / pages[2].file);
    EXPECT_EQ(Links(Bar(third)),
              (std::vector<std::string>{pages[0].file, pages[1].file, "T_4.html", index}));
    EXPECT_NE(fs::last_write_time(fixture.dir / pages[2].file), old);
    // Pages 1 and 2 already carry the right bars and must keep their old times.
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(fs::last_write_time(fixture.dir / pages[i].file), old) << pages[i].file;
    const std::string first = ReadFileBytes(fixture.dir / pages[0].file);
    EXPECT_EQ(Links(Bar(first)), (std::vector<std::string>{pages[1].file, index}));
    int bars = 0;
    for (std::size_t at = first.find("<!--skarrow-nav-->"); at != std::string::npos;
         at = first.find("<!--skarrow-nav-->", at + 1))
        ++bars;
    // Counting the opening markers in page 1 must give one top bar and one foot bar, with no bar
    // stacked on an earlier one.
    EXPECT_EQ(bars, 2);
}

TEST(ThreadViews, ViewNamesAreShortenedAndKeepClearOfOtherThreadsPages)
{
    book::SavedThread thread;
    // Ninety three-byte characters make a 270-byte stem, longer than the 255-byte limit checked
    // below even before a tail is added.
    for (int i = 0; i < 90; ++i)
        thread.stem += "长";
    const std::pair<std::string, std::string> views[] = {
        {thread.IndexFile(), "_目录.html"},
        {thread.FullTextFile(), "_全文.txt"},
        {thread.BookFile(), ".epub"},
    };
    for (const auto& [name, tail] : views) {
        EXPECT_LE(name.size(), 255u) << name;
        ASSERT_GT(name.size(), tail.size());
        // The stem is cut, never the tail, so each name still ends with its fixed suffix.
        EXPECT_EQ(name.substr(name.size() - tail.size()), tail) << "the tail stays whole";
        // The first three bytes, one whole character, must match the stem's, so the name still
        // begins with the stem's first character.
        EXPECT_EQ(name.compare(0, 3, thread.stem, 0, 3), 0);
    }

    // Names that are pages of other threads in the folder are passed over.
    thread.stem = "T";
    const std::set<std::string> others = {"T_目录.html", "T_目录 (2).html", "T_全文.html",
                                          "T_2.html"};
    // isOthersPage tells the naming which names belong to other threads; here the set above
    // answers it.
    thread.isOthersPage = [&](const std::string& name) { return others.count(name) != 0; };
    // The index name and its "(2)" form are both taken, so numbering moves on to "(3)". The other
    // thread's "_全文.html" does not clash with the .txt name, and "T_2.html" clashes with none of
    // the three.
    EXPECT_EQ(thread.IndexFile(), "T_目录 (3).html");
    EXPECT_EQ(thread.FullTextFile(), "T_全文.txt");
    EXPECT_EQ(thread.BookFile(), "T.epub");
}

TEST(ThreadViews, RelinkLeavesPagesThatAreRightUntouched)
{
    BookFixture fixture("html");
    std::string error;
    ASSERT_TRUE(book::PageNavBar::Relink(fixture.thread, error)) << error;
    const fs::path page = fixture.dir / fixture.thread.pages[1].file;
    // A second Relink over pages that already carry the right bars must not rewrite them, which
    // the unchanged time shows.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(page, old);
    ASSERT_TRUE(book::PageNavBar::Relink(fixture.thread, error)) << error;
    EXPECT_EQ(fs::last_write_time(page), old);

    // A page whose file is gone makes Relink fail, and the error names that file.
    fixture.thread.pages[1].file = "gone.html";
    EXPECT_FALSE(book::PageNavBar::Relink(fixture.thread, error));
    EXPECT_NE(error.find("gone.html"), std::string::npos) << error;
}

TEST(ThreadViews, IndexListsEveryPageWithDateAndAuthors)
{
    BookFixture fixture("html");
    // Page 3 gets a date and authors as if noted by the crawl. They must win over the file's own
    // contents, and "<b>" must come out escaped.
    fixture.thread.pages[2].firstPostDate = "2010-11-03 09:00:00";
    fixture.thread.pages[2].authors = {"<b>", "路人"};
    std::string error;
    ASSERT_TRUE(book::ThreadIndex::Write(fixture.thread, error)) << error;
    const std::string index = ReadFileBytes(fixture.dir / fixture.thread.IndexFile());
    EXPECT_NE(index.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(index.find("<h1>江南旧梦：外婆的小镇</h1>"), std::string::npos);
    // Pages 1 and 2 as read from their files, page 3 as the crawl noted it.
    const std::string rows[] = {
        "第 1 页</a></td><td>2010-11-01 20:05:12</td><td>听雨轩、雨巷</td>",
        "第 2 页</a></td><td>2010-11-02 08:02:00</td><td>雨巷、听雨轩、路过的猫</td>",
        "第 3 页</a></td><td>2010-11-03 09:00:00</td><td>&lt;b&gt;、路人</td>",
    };
    for (const std::string& row : rows)
        EXPECT_NE(index.find(row), std::string::npos) << row << "\n" << index;
    for (const std::string& target : Links(index))
        EXPECT_TRUE(fs::exists(fixture.dir / target)) << target;
    // The relative links are the three stylesheets and the three pages; the thread's address is
    // absolute and is not counted.
    EXPECT_EQ(Links(index).size(), 3u + 3u) << "three stylesheets, three pages";
}

TEST(ThreadViews, IndexReadsEachPagesDateByItsFormWhateverItsLabel)
{
    // Pages the crawl noted nothing of (older records): read from the file,
    // whose author lines may label the date in any way.
    struct Case {
        const char* line;
        const char* shown;
    } cases[] = {
        {"作者：雨巷　回复日期：2011-03-16 09:15:00", "2011-03-16 09:15:00"},
        {"作者：雨巷　发表日期：2011-03-16 09:15:00", "2011-03-16 09:15:00"},
        {"作者：雨巷　提交日期：2011-03-16 09:15", "2011-03-16 09:15"},
        {"作者：雨巷　时间：2011-3-6", "2011-3-6"},
        {"作者：雨巷　回复日期：不详", ""},
    };
    // Numbering starts after the fixture's three pages, so the added pages are 4 to 8.
    int number = 3;
    BookFixture fixture("html");
    for (const Case& c : cases) {
        const std::string file = "dated-" + std::to_string(++number) + ".html";
        // Each file is a minimal page holding the author line in a table cell inside pagewrap,
        // before one post.
        WriteFileBytes(fixture.dir / file,
                       std::string("<html><body><div class=\"pagewrap\"><table width=\"100%\">"
                                   "<tr><td>") +
                           c.line +
                           "</td></tr></table><div class=\"post\">x</div></div></body>"
                           "</html>");
        book::SavedPage page;
        page.number = number;
        page.file = file;
        fixture.thread.pages.push_back(page);
    }
    std::string error;
    ASSERT_TRUE(book::ThreadIndex::Write(fixture.thread, error)) << error;
    const std::string index = ReadFileBytes(fixture.dir / fixture.thread.IndexFile());
    // Reset so that the expected rows use the same page numbers as the files.
    number = 3;
    for (const Case& c : cases) {
        const std::string row =
            "第 " + std::to_string(++number) + " 页</a></td><td>" + c.shown + "</td><td>雨巷</td>";
        EXPECT_NE(index.find(row), std::string::npos) << c.line << "\n" << index;
    }
}

// The thread's address comes from its record: the index links it only when
// it is a web address.
TEST(ThreadViews, IndexLinksTheThreadOnlyByAWebAddress)
{
    BookFixture fixture("html");
    const struct {
        const char* address;
        bool linked;
    } cases[] = {
        {"http://bbs.test/thread/5120.shtml", true},
        {"https://bbs.test/thread/5120.shtml", true},
        {"javascript:alert(1)", false},
        {" JavaScript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // The same fixture is reused and only the address changes between cases. Render returns
        // the index text without writing a file.
        fixture.thread.address = c.address;
        const std::string index = book::ThreadIndex::Render(fixture.thread);
        const std::string link = "\">原帖</a>";
        // Neither a leading space nor mixed case lets a script address through, and neither the
        // script nor the file scheme may appear anywhere in the index.
        EXPECT_EQ(index.find(link) != std::string::npos, c.linked) << index;
        EXPECT_EQ(index.find("script:"), std::string::npos);
        EXPECT_EQ(index.find("file:"), std::string::npos);
    }
}

TEST(ThreadViews, WholeTextHoldsThePagesInOrderUnderHeadings)
{
    BookFixture fixture("text");
    std::string error;
    ASSERT_TRUE(book::ThreadFullText::Write(fixture.thread, error)) << error;
    const std::string text = ReadFileBytes(fixture.dir / fixture.thread.FullTextFile());
    // The whole text uses bare line feeds only, whatever line ends the pages had.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // rfind from position 0 can only match at the start, so this checks that the text begins with
    // the title, the starter line and the address.
    EXPECT_EQ(text.rfind("江南旧梦：外婆的小镇\n楼主：听雨轩\nhttp://", 0), 0u) << text;
    std::size_t last = 0;
    for (int n = 1; n <= 3; ++n) {
        // Each page heading must be found after the previous one, so the pages come in order.
        const std::size_t at = text.find("\n【第 " + std::to_string(n) + " 页】\n");
        ASSERT_NE(at, std::string::npos) << n;
        EXPECT_GT(at, last);
        last = at;
    }
    EXPECT_NE(text.find("桥头有一家茶馆"), std::string::npos);
    int closing = 0;
    for (std::size_t at = text.find("@Skarrow@"); at != std::string::npos;
         at = text.find("@Skarrow@", at + 1))
        ++closing;
    // The closing marker appears once in the whole text, not once per page.
    EXPECT_EQ(closing, 1);
}

TEST(ThreadViews, AFailedWriteNamesTheFileAndLeavesWhatWasThere)
{
    BookFixture html("html");
    BookFixture text("text");
    const std::string firstPage = ReadFileBytes(html.dir / html.thread.pages[0].file);
    struct Writer {
        const char* what;
        const book::SavedThread& thread;
        std::function<bool(std::string&)> write;
        std::string file;
    } writers[] = {
        {"index", html.thread,
         [&](std::string& e) { return book::ThreadIndex::Write(html.thread, e); },
         html.thread.IndexFile()},
        {"whole text", text.thread,
         [&](std::string& e) { return book::ThreadFullText::Write(text.thread, e); },
         text.thread.FullTextFile()},
        {"book", html.thread,
         [&](std::string& e) { return book::ThreadBook::Write(html.thread, e); },
         html.thread.BookFile()},
        {"navigation bars", html.thread,
         [&](std::string& e) { return book::PageNavBar::Relink(html.thread, e); },
         html.thread.pages[0].file},
    };
    // Each writer runs under the same limit and must fail, name its target file and leave no
    // temporary file beside it.
    for (const Writer& w : writers) {
        std::string error;
        {
            // A disk that takes no more than 64 bytes per file.
            ScopedFileSizeLimit limit(64);
            // The limit lives only in this block, so the checks that follow read and list files
            // without it.
            EXPECT_FALSE(w.write(error)) << w.what;
        }
        EXPECT_NE(error.find(w.file), std::string::npos) << w.what << ": " << error;
        int stray = 0;
        for (const auto& entry : fs::directory_iterator(w.thread.folder)) {
            const std::string name = entry.path().filename().string();
            // A name that contains the target's name without being it counts as a leftover
            // temporary file.
            stray += name != w.file && name.find(w.file) != std::string::npos;
        }
        EXPECT_EQ(stray, 0) << w.what << ": no temporary file is left";
    }
    // The index, the whole text and the book did not exist before and must still not exist; the
    // first page keeps its earlier bytes.
    EXPECT_FALSE(fs::exists(html.dir / html.thread.IndexFile()));
    EXPECT_FALSE(fs::exists(text.dir / text.thread.FullTextFile()));
    EXPECT_FALSE(fs::exists(html.dir / html.thread.BookFile()));
    EXPECT_EQ(ReadFileBytes(html.dir / html.thread.pages[0].file), firstPage);
}

TEST(ThreadViews, PagesAndPicturesThatAreNoRegularFilesAreNeitherReadNorWrittenThrough)
{
    // What a crafted folder may hold under a page's name: a link to a
    // private file (its text must not be copied into the page), a device
    // without end, a FIFO without writer (neither may hang the rewrite).
    struct Case {
        const char* name;
        std::function<void(const fs::path& page, const fs::path& secret)> plant;
    };
    // Each case gets a fresh fixture, and the private file lives in a separate folder, so the
    // page's name is the only way to reach it.
    const Case cases[] = {
        {"link to a private file",
         [](const fs::path& page, const fs::path& secret) { fs::create_symlink(secret, page); }},
        {"link to /dev/zero",
         [](const fs::path& page, const fs::path&) { fs::create_symlink("/dev/zero", page); }},
        {"FIFO",
         [](const fs::path& page, const fs::path&) { ASSERT_EQ(::mkfifo(page.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BookFixture fixture("html");
        TempDir elsewhere;
        const fs::path secret = elsewhere / "private.html";
        WriteFileBytes(secret, "<body>secret</body>");
        const fs::path page = fixture.dir / fixture.thread.pages[1].file;
        // The second page's file is replaced by the planted kind of entry.
        fs::remove(page);
        c.plant(page, secret);

        std::string error;
        // Relink must refuse this page, with an error that names the page and says it is no
        // regular file.
        EXPECT_FALSE(book::PageNavBar::Relink(fixture.thread, error));
        EXPECT_NE(error.find(fixture.thread.pages[1].file), std::string::npos) << error;
        EXPECT_NE(error.find("不是普通文件"), std::string::npos) << error;
        // The other pages are relinked all the same; the planted name and the
        // private file are as they were.
        EXPECT_FALSE(Bar(ReadFileBytes(fixture.dir / fixture.thread.pages[0].file)).empty());
        // symlink_status looks at the name itself without following it, so a planted link or FIFO
        // that had been replaced by a regular file would show here.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(page)));
        EXPECT_EQ(ReadFileBytes(secret), "<body>secret</body>");
    }
}

TEST(ThreadViews, TheBookTakesNoPictureThroughALink)
{
    BookFixture fixture("html");
    TempDir elsewhere;
    fs::copy_file(fixture.dir / "image" / "bridge.png", elsewhere / "private.png");
    fs::remove(fixture.dir / "image" / "bridge.png");
    // The picture's name now points outside the folder. Build still succeeds but must plan no
    // picture.
    fs::create_symlink(elsewhere / "private.png", fixture.dir / "image" / "bridge.png");
    book::EpubBook planned;
    std::string error;
    ASSERT_TRUE(book::ThreadBook::Build(fixture.thread, planned, error)) << error;
    EXPECT_TRUE(planned.pictures.empty());
}
