// The e-book of a saved thread: unzipped again with the reader and checked
// part by part, and checked whole by epubcheck when it is installed.
#include "BookFixture.h"

#include "core/book/EpubWriter.h"
#include "core/book/ThreadBook.h"
#include "platform/zip/ZipArchive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Keeps the reader open so later checks can list and read entries. package and nav are empty when
// their entries are absent, and chapters holds chapter-1, chapter-2, … in order.
struct OpenBook {
    platform::ZipReader zip;
    std::string package, nav;
    std::vector<std::string> chapters;
};

void Open(const std::string& path, OpenBook& book)
{
    // An ASSERT in a void helper returns from Open alone. On failure the calling test therefore
    // goes on with an empty book and fails on its own checks.
    ASSERT_TRUE(book.zip.Open(path)) << book.zip.Error();
    book.package = book.zip.Read("EPUB/package.opf").value_or("");
    book.nav = book.zip.Read("EPUB/nav.xhtml").value_or("");
    // Reads chapter-N for N = 1, 2, … and stops at the first missing one, so a gap in the
    // numbering hides every later chapter.
    for (int i = 1;; ++i) {
        auto chapter = book.zip.Read("EPUB/chapter-" + std::to_string(i) + ".xhtml");
        if (!chapter)
            break;
        book.chapters.push_back(*chapter);
    }
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    // Each search resumes one past the last hit, so overlapping matches count too: "aa" in "aaa"
    // counts 2.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

void ExpectEpubcheckClean(const std::string& path)
{
    int status = 0;
    std::string report, why;
    // When epubcheck cannot be run, the helper reports a skip with the reason instead of checking
    // the status and report.
    if (!RunEpubcheck(path, status, report, why))
        GTEST_SKIP() << why;
    EXPECT_EQ(status, 0) << report;
    // A zero exit status alone is not enough: any warning or error in the report also fails the
    // check.
    EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
    EXPECT_EQ(report.find("ERROR"), std::string::npos) << report;
}

} // namespace

TEST(EpubBook, WholeThreadGivesOneChapterPerPageWithItsPostsAndPicture)
{
    BookFixture fixture("html");
    std::string error;
    ASSERT_TRUE(book::ThreadBook::Write(fixture.thread, error)) << error;
    const std::string path = fixture.thread.PathOf(fixture.thread.BookFile());
    OpenBook book;
    Open(path, book);

    // The type entry comes first, uncompressed and bare, as readers expect.
    const auto entries = book.zip.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].name, "mimetype");
    // This is the EPUB container rule: mimetype is the first entry, stored uncompressed, with no
    // extra fields in its local header, so a reader finds the type at a fixed offset.
    EXPECT_TRUE(entries[0].stored);
    EXPECT_EQ(entries[0].localExtraFields, 0);
    EXPECT_EQ(book.zip.Read("mimetype").value_or(""), "application/epub+zip");
    EXPECT_NE(book.zip.Read("META-INF/container.xml").value_or("").find("EPUB/package.opf"),
              std::string::npos);

    EXPECT_NE(book.package.find("<dc:title>江南旧梦：外婆的小镇</dc:title>"), std::string::npos);
    EXPECT_NE(book.package.find("<dc:creator>听雨轩</dc:creator>"), std::string::npos);
    EXPECT_NE(book.package.find("<dc:language>zh</dc:language>"), std::string::npos);
    // The 5 and the 8, 9, a or b digit mark a version-5 UUID, which is derived from a name rather
    // than drawn at random. That is what lets the byte-for-byte rebuild below match.
    EXPECT_TRUE(std::regex_search(
        book.package, std::regex("<dc:identifier id=\"book-id\">urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-"
                                 "5[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}</dc:identifier>")));
    EXPECT_TRUE(std::regex_search(
        book.package, std::regex("<meta property=\"dcterms:modified\">\\d{4}-\\d\\d-\\d\\dT\\d\\d:"
                                 "\\d\\d:\\d\\dZ</meta>")));
    EXPECT_NE(book.package.find("href=\"images/1.png\" media-type=\"image/png\""),
              std::string::npos);

    ASSERT_EQ(book.chapters.size(), 3u);
    // Each chapter is named by its page and the day of its first post, in
    // the table of contents and over the chapter.
    const char* days[] = {"2010-11-01", "2010-11-02", "2010-11-05"};
    for (int i = 1; i <= 3; ++i) {
        // The title for page i is "第 i 页 · " followed by the day. The same string must appear both
        // as the nav link text and as the chapter heading.
        const std::string title = "第 " + std::to_string(i) + " 页 · " + days[i - 1];
        EXPECT_NE(
            book.nav.find("<a href=\"chapter-" + std::to_string(i) + ".xhtml\">" + title + "</a>"),
            std::string::npos)
            << book.nav;
        EXPECT_NE(book.chapters[i - 1].find("<h2>" + title + "</h2>"), std::string::npos);
    }
    // Page 2 of the fixture: three posts, the starter's with the picture.
    const std::string& page2 = book.chapters[1];
    // Each post opens with one author paragraph, so three of them mean all three posts survived
    // the conversion.
    EXPECT_EQ(Count(page2, "<p class=\"author\">"), 3) << page2;
    EXPECT_NE(page2.find("作者：听雨轩 回复日期：2010-11-02 20:30:41"), std::string::npos) << page2;
    EXPECT_NE(page2.find("太平桥"), std::string::npos);
    EXPECT_NE(page2.find("<img src=\"images/1.png\" alt=\"\"/>"), std::string::npos) << page2;
    // Neither the reply link text nor the saved page's closing marker line may reach the book.
    EXPECT_EQ(page2.find("回复此发言"), std::string::npos) << page2;
    EXPECT_EQ(page2.find("由@Skarrow@抓取"), std::string::npos) << page2;
    // The picture is copied unchanged: the book's entry equals the file in the image folder, byte
    // for byte.
    EXPECT_EQ(book.zip.Read("EPUB/images/1.png").value_or(""),
              ReadFileBytes(fixture.dir / "image" / "bridge.png"));

    // Made from the same pages, the book is the same, byte for byte.
    const std::string first = ReadFileBytes(path);
    // Writing again over the existing book must give identical bytes, so neither the time of
    // writing nor the earlier file may leak into the result.
    ASSERT_TRUE(book::ThreadBook::Write(fixture.thread, error)) << error;
    EXPECT_EQ(ReadFileBytes(path), first);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Only the group-read bit is checked: the replaced file must not end up readable by its owner
    // alone.
    EXPECT_NE(info.st_mode & S_IRGRP, 0u) << "the book is readable like any other saved file";
}

// The width and height of a PNG from its header.
std::pair<unsigned, unsigned> PngSize(const std::string& png)
{
    // Reads four bytes big-endian starting at at. Bytes past the end of the text are skipped, so a
    // short input gives a smaller or zero value instead of reading out of range.
    auto number = [&png](std::size_t at) {
        unsigned n = 0;
        for (std::size_t i = at; i < at + 4 && i < png.size(); ++i)
            n = n << 8 | static_cast<unsigned char>(png[i]);
        return n;
    };
    // In a PNG, the 8-byte signature and the IHDR chunk's length and type fill bytes 0 to 15, so
    // the width starts at 16 and the height at 20.
    return {number(16), number(20)};
}

TEST(EpubBook, ACoverAndATitlePageShowTheThreadAtAGlance)
{
    BookFixture fixture("html");
    std::string error;
    ASSERT_TRUE(book::ThreadBook::Write(fixture.thread, error)) << error;
    OpenBook book;
    Open(fixture.thread.PathOf(fixture.thread.BookFile()), book);

    // The cover picture is the package's cover image, shown first.
    EXPECT_NE(book.package.find("<item id=\"cover-image\" href=\"cover.png\" "
                                "media-type=\"image/png\" properties=\"cover-image\"/>"),
              std::string::npos)
        << book.package;
    // The cover is named twice: by the EPUB 3 property above and by this older-style meta, for
    // readers that know only one of them.
    EXPECT_NE(book.package.find("<meta name=\"cover\" content=\"cover-image\"/>"),
              std::string::npos);
    // The spine must open with the cover page, then the title page, before any chapter.
    EXPECT_NE(book.package.find("<spine>\n<itemref idref=\"cover\"/>\n<itemref idref=\"title\"/>"),
              std::string::npos)
        << book.package;
    const std::string cover = book.zip.Read("EPUB/cover.png").value_or("");
    EXPECT_EQ(book::ThreadBook::PictureType(cover), "image/png");
    // The size, 1600 × 2560, is read from the header bytes, not taken from the type alone.
    EXPECT_EQ(PngSize(cover), std::make_pair(1600u, 2560u));
    EXPECT_NE(book.zip.Read("EPUB/cover.xhtml").value_or("").find("<img src=\"cover.png\""),
              std::string::npos);

    const std::string title = book.zip.Read("EPUB/title.xhtml").value_or("");
    // Every fragment must appear. Those ending in "<" also pin that nothing follows the date
    // inside its element. The save day is page 3's stamp, whose last digit is n + 4 = 7 in the
    // fixture.
    for (const char* shown :
         {"<h1>江南旧梦：外婆的小镇</h1>", "楼主：听雨轩", "版块：闲聊茶馆", "已保存 3 页",
          "首帖：2010-11-01<", "末帖：2010-11-06<", "保存于：2026-12-17<",
          "原帖：<a href=\"http://www.ombrel.example/post-free-1000-1.shtml\">"
          "www.ombrel.example</a>"})
        EXPECT_NE(title.find(shown), std::string::npos) << shown << "\n" << title;
    // The address is the link's target, never its text.
    EXPECT_EQ(Count(title, "http://www.ombrel.example"), 1) << title;
}

TEST(EpubBook, TheTitlePageSaysOnlyWhatIsKnown)
{
    // A thread from an older record (no save times, no board), whose
    // address is no web address: no empty lines and no link.
    BookFixture fixture("html");
    // Clearing the board and every saved stamp, and using a non-web address, leaves three
    // title-page lines with nothing to show.
    fixture.thread.board.clear();
    fixture.thread.address = "javascript:alert(1)";
    for (book::SavedPage& page : fixture.thread.pages)
        page.saved.clear();
    book::EpubBook planned;
    std::string error;
    // Build plans the book in memory without writing it, so the title page can be inspected
    // directly as a string.
    ASSERT_TRUE(book::ThreadBook::Build(fixture.thread, planned, error)) << error;
    for (const char* absent : {"版块", "保存于", "原帖", "<a ", "javascript"})
        EXPECT_EQ(planned.titlePage.find(absent), std::string::npos) << absent << "\n"
                                                                     << planned.titlePage;
    // The first-post line still appears, because it comes from the pages' posts, not from the
    // cleared fields.
    EXPECT_NE(planned.titlePage.find("首帖：2010-11-01"), std::string::npos);
}

TEST(EpubBook, AChapterIsNamedByItsPageAndTheDayOfItsFirstPost)
{
    struct Case {
        int number;
        const char* date;
        const char* title;
    } cases[] = {
        {3, "2011-03-16 09:15:00", "第 3 页 · 2011-03-16"},
        {12, "2011-3-6 9:05", "第 12 页 · 2011-3-6"},
        {1, "2011-03-16", "第 1 页 · 2011-03-16"},
        {2, "", "第 2 页"},
        {2, "昨天 09:15", "第 2 页"},
        {2, "20110316", "第 2 页"},
    };
    // A date counts only when it starts with a dashed year-month-day, padded or not, and any time
    // after it is dropped. An empty date, a relative day or eight run-together digits leave the
    // title as the page number alone.
    for (const Case& c : cases)
        EXPECT_EQ(book::ThreadBook::ChapterTitle(c.number, c.date), c.title) << c.date;
}

TEST(EpubBook, TheBookIsDatedByItsPostsNotByItsFiles)
{
    BookFixture fixture("html");
    std::string error;
    ASSERT_TRUE(book::ThreadBook::Write(fixture.thread, error)) << error;
    const std::string path = fixture.thread.PathOf(fixture.thread.BookFile());
    OpenBook book;
    // The modified stamp checked below is the latest first post converted from UTC+8, so 10:00
    // local time is written as 02:00Z.
    Open(path, book);
    // The latest first post of the pages, 2010-11-05 10:00:00 as the forum
    // shows it (China Standard Time).
    EXPECT_NE(book.package.find("<meta property=\"dcterms:modified\">2010-11-05T02:00:00Z</meta>"),
              std::string::npos)
        << book.package;
    // Pages copied elsewhere (new file times) give the same book.
    const std::string first = ReadFileBytes(path);
    // File times are pushed a day into the future; a book that read them would now differ from
    // first.
    const auto later = fs::file_time_type::clock::now() + std::chrono::hours(24);
    for (const book::SavedPage& page : fixture.thread.pages)
        fs::last_write_time(fixture.thread.PathOf(page.file), later);
    ASSERT_TRUE(book::ThreadBook::Write(fixture.thread, error)) << error;
    EXPECT_EQ(ReadFileBytes(path), first);
}

TEST(EpubBook, OnlyStarterThreadKeepsOnlyTheStartersPosts)
{
    BookFixture fixture("onlylz-from-1");
    std::string error;
    ASSERT_TRUE(book::ThreadBook::Write(fixture.thread, error)) << error;
    OpenBook book;
    Open(fixture.thread.PathOf(fixture.thread.BookFile()), book);
    // The fixture's third page kept no post: it is no chapter, and the
    // table of contents does not name it.
    ASSERT_EQ(book.chapters.size(), 2u);
    // The remaining chapters keep two starter posts from page 1 and one from page 2, and every
    // author paragraph must name the starter.
    const int starterPosts[] = {2, 1};
    for (int i = 0; i < 2; ++i) {
        const std::string& chapter = book.chapters[i];
        EXPECT_EQ(Count(chapter, "<p class=\"author\">"), starterPosts[i]) << chapter;
        EXPECT_EQ(Count(chapter, "作者：听雨轩"), starterPosts[i]) << chapter;
    }
    EXPECT_NE(book.chapters[1].find("images/1.png"), std::string::npos);
    // There is one list item per chapter; the empty third page adds none.
    EXPECT_EQ(Count(book.nav, "<li>"), 2) << book.nav;
    EXPECT_EQ(book.nav.find("第 3 页"), std::string::npos) << book.nav;
    // The title page still counts the pages saved.
    EXPECT_NE(book.zip.Read("EPUB/title.xhtml").value_or("").find("已保存 3 页"),
              std::string::npos);
}

TEST(EpubBook, TextThreadGivesParagraphsAndAuthorLines)
{
    BookFixture fixture("text");
    std::string error;
    ASSERT_TRUE(book::ThreadBook::Write(fixture.thread, error)) << error;
    const std::string path = fixture.thread.PathOf(fixture.thread.BookFile());
    OpenBook book;
    Open(path, book);
    ASSERT_EQ(book.chapters.size(), 3u);
    // In the text variant, author lines still become author paragraphs: three on page 2, as in the
    // HTML variant.
    EXPECT_EQ(Count(book.chapters[1], "<p class=\"author\">"), 3) << book.chapters[1];
    // Body lines keep their leading full-width spaces inside each paragraph.
    EXPECT_NE(book.chapters[1].find("<p>　　接着讲。"), std::string::npos) << book.chapters[1];
    EXPECT_EQ(book.chapters[1].find("====="), std::string::npos);
}

TEST(EpubBook, UntidyPostsBecomeValidXhtmlAndOnlyPicturesInsideTheFolderAreTaken)
{
    // The fixture's pages and one full of what the forum's markup may hold;
    // the whole book is checked by epubcheck (about 20 s, so once).
    BookFixture fixture("html");
    fixture.AddPage("messy-page.html", 4);
    std::string error;
    ASSERT_TRUE(book::ThreadBook::Write(fixture.thread, error)) << error;
    const std::string path = fixture.thread.PathOf(fixture.thread.BookFile());
    OpenBook book;
    Open(path, book);
    ASSERT_EQ(book.chapters.size(), 4u);
    const std::string& messy = book.chapters[3];
    // Both spellings of the one picture give one entry of the book.
    EXPECT_EQ(Count(messy, "<img src=\"images/1.png\""), 2) << messy;
    EXPECT_EQ(Count(book.package, "id=\"picture-"), 1) << book.package;
    for (const char* gone :
         {"alert", "evil", "onclick", "style=", "<script", "<iframe", "passwd", "/etc/hostname",
          "<font", "<center", "<input", "<svg", "id=\"p1\"", "javascript:", "name=\"anchor\""})
        EXPECT_EQ(messy.find(gone), std::string::npos) << gone << "\n" << messy;
    // A picture outside the folder is not taken; it becomes a link to its address with placeholder
    // text.
    EXPECT_NE(messy.find("<a href=\"http://example.com/remote.jpg\">[图片]</a>"), std::string::npos)
        << messy;
    EXPECT_NE(messy.find("&amp;b=2"), std::string::npos);
    // Within one run of text, non-breaking spaces survive, control characters vanish and angle
    // brackets are escaped.
    EXPECT_NE(messy.find("不换行\u00a0空格控制字符 &lt;尖括号&gt;"), std::string::npos) << messy;
    EXPECT_EQ(Count(messy, "<p class=\"author\">"), 2);
    EXPECT_EQ(messy.find("由@Skarrow@抓取"), std::string::npos);
    EXPECT_EQ(messy.find("首页"), std::string::npos) << "our navigation bar is left out";
    // Epubcheck runs last, so a possible skip comes only after every other check of this test has
    // run.
    ExpectEpubcheckClean(path);
}

TEST(EpubBook, ThreadWithoutReadablePagesWritesNoBook)
{
    BookFixture fixture("html");
    // Prefixing every file name makes all pages unreadable, which leaves nothing to put in a book.
    for (auto& page : fixture.thread.pages)
        page.file = "missing-" + page.file;
    std::string error;
    EXPECT_FALSE(book::ThreadBook::Write(fixture.thread, error));
    EXPECT_NE(error.find(".epub"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(fixture.thread.PathOf(fixture.thread.BookFile())));
}

TEST(EpubBook, FailedWriteLeavesTheEarlierBook)
{
    BookFixture fixture("html");
    std::string error;
    ASSERT_TRUE(book::ThreadBook::Write(fixture.thread, error)) << error;
    const std::string path = fixture.thread.PathOf(fixture.thread.BookFile());
    const std::string before = ReadFileBytes(path);
    // A picture that vanishes after the book was planned fails the write.
    book::EpubBook planned;
    // Build succeeds while the picture still exists; removing it afterwards makes only the writing
    // step fail.
    ASSERT_TRUE(book::ThreadBook::Build(fixture.thread, planned, error)) << error;
    ASSERT_FALSE(planned.pictures.empty());
    fs::remove(planned.pictures[0].path);
    // EpubWriter::Write gets the stale plan and must fail, naming the target path in its error.
    EXPECT_FALSE(book::EpubWriter::Write(planned, path, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // The earlier book must be untouched, so a failed write may not replace it.
    EXPECT_EQ(ReadFileBytes(path), before);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(fixture.dir.path()))
        entries += e.path().extension() == ".epub" ||
                   e.path().string().find(".epub.") != std::string::npos;
    EXPECT_EQ(entries, 1) << "no temporary file is left";
}
