// Reading single pages through the real page pipeline: navigation, author
// lines, filters, deletion, the writers' edge cases, names and folders. Pages
// are served in GBK, as the forum serves them; the saved files are UTF-8,
// like the literals they are compared with.
#include "PageRunner.h"

#include "core/save/ResultCodes.h"
#include "platform/text/CodePage.h"
#include "support/GbkText.h"

#include <gtest/gtest.h>

namespace {

// Text files have LF line ends.
constexpr char kSeparator[] = "\n===================================================\n";
// A text file ends with the separator after its last element and then this footer; an HTML file
// ends with kHtmlFooter.
constexpr char kTextFooter[] = "\n===========[ 由@Skarrow@抓取 ]===========";
constexpr char kHtmlFooter[] =
    "<table  cellspacing=0 border=0><tr><td  WIDTH=28></td><td></td></tr></table><p><div "
    "class=\"footer\"><br><p><font size=\"2\"color=\"#000000\">由@Skarrow@抓取&nbsp;</font></div>"
    "</body></html>";

// Counts matches that don't overlap: each search starts after the end of the previous match.
int Count(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Pieces in this order in text (each found after the previous one).
::testing::AssertionResult InOrder(const std::string& text, const std::vector<std::string>& pieces)
{
    // Each piece is searched from the end of the previous match, so pieces may not overlap; a
    // failure names the index of the first piece not found.
    std::size_t at = 0;
    for (const std::string& p : pieces) {
        std::size_t found = text.find(p, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure()
                   << "piece #" << (&p - &pieces[0]) << " not in order";
        at = found + p.size();
    }
    return ::testing::AssertionSuccess();
}

// The page's file; empty when none was written.
std::string OutText(const LoadRecord& r)
{
    // A load that wrote no file has an empty outPath, and such records never touch the disk here.
    if (r.outPath.empty())
        return std::string();
    const std::string bytes = ReadFileBytes(DiskPath(r.outPath));
    // Every saved file must decode as UTF-8.
    EXPECT_TRUE(codepage::IsValidUtf8(bytes)) << r.outPath;
    return bytes;
}

// ---------------------------------------------------------------- navigation

struct NavCase {
    // The expected page numbers and address names for one navigation block placed in the frame's
    // NAV part.
    const char* label;
    const char* nav;
    int curPage;
    int lastPage;
    const char* next;  // page name, "" for none
    const char* first; // page name; "" means the page itself
};

TEST(PageNavigation, ReadsNumbersAndAddresses)
{
    // These cases trace the block's rules. A count span ends the reading: in the span-first case,
    // the marker and links after it are not taken, so the current page stays 1 and no next or
    // first address is set. Without the mark, the count is read from the second byte, so "25"
    // gives 5. A count of 0 is raised to the current page. Only an EM marks the current page. Of
    // two next links, the later one is kept. Link texts must match exactly.
    const NavCase cases[] = {
        {"no block", "", 1, 1, "", ""},
        {"middle page",
         "<DIV id=pageDivTop><A href=\"f.html\">首页</A> <A href=\"p2.html\">上一页</A> <A "
         "href=\"p2.html\">2</A> <EM class=current>3</EM> <A href=\"n.html\">下一页</A> "
         "<SPAN>共 10 页</SPAN> <A href=\"l.html\">末页</A></DIV>",
         3, 10, "n.html", "f.html"},
        {"last page",
         "<DIV id=pageDivTop><A href=\"f.html\">首页</A> <EM class=current>10</EM> <SPAN>共 10 "
         "页</SPAN></DIV>",
         10, 10, "", "f.html"},
        {"span before the links",
         "<DIV id=pageDivTop><SPAN>共 4 页</SPAN> <A href=\"f.html\">首页</A> <EM "
         "class=current>2</EM> <A href=\"n.html\">下一页</A></DIV>",
         1, 4, "", ""},
        {"count right behind the mark",
         "<DIV id=pageDivTop><EM class=current>2</EM><SPAN>共25页</SPAN></DIV>", 2, 25, "", ""},
        {"count without the mark reads from the second byte",
         "<DIV id=pageDivTop><SPAN>25</SPAN></DIV>", 1, 5, "", ""},
        {"mark without digits is raised to the current page",
         "<DIV id=pageDivTop><EM class=current>2</EM><SPAN>共页</SPAN></DIV>", 2, 2, "", ""},
        {"a link is never the current marker",
         "<DIV id=pageDivTop><A class=current href=\"x.html\">7</A><SPAN>共 9 页</SPAN></DIV>", 1,
         9, "", ""},
        {"the later next link wins",
         "<DIV id=pageDivTop><A href=\"a.html\">下一页</A><A href=\"b.html\">下一页</A></DIV>", 1,
         1, "b.html", ""},
        {"decorated link texts match nothing",
         "<DIV id=pageDivTop><A href=\"a.html\">下一页&gt;</A><A href=\"f.html\">[首页]</A></DIV>",
         1, 1, "", ""},
    };
    // One runner serves all cases, each under its own page name so the served pages don't replace
    // one another.
    PageRunner runner;
    runner.Config().m_bLocalStyle = false;
    int n = 0;
    for (const NavCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string name = "nav" + std::to_string(n++) + ".html";
        runner.ServePage(name, FramePage({{"NAV", c.nav}}));
        PageTask parse;
        LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl(name), true);
        EXPECT_EQ(r.curPage, c.curPage);
        EXPECT_EQ(r.lastPage, c.lastPage);
        // An empty next name means no next address; an empty first name means the first-page
        // address is the page's own.
        EXPECT_EQ(parse.Thread().nextUrl, *c.next ? runner.PageUrl(c.next) : std::string());
        EXPECT_EQ(parse.Thread().firstPageUrl, runner.PageUrl(*c.first ? c.first : name));
        EXPECT_EQ(parse.Thread().pageUrl, runner.PageUrl(name));
        // Even the case without a navigation block is written.
        EXPECT_FALSE(r.outPath.empty()) << "the page is written";
    }
}

// The task keeps page numbers and the first-page address from an earlier page when a later page
// has no navigation block. The page address is replaced and the next address is cleared on each
// load.
TEST(PageNavigation, NumbersCarryOverAndTheNextAddressIsClearedPerPage)
{
    PageRunner runner;
    runner.ServePage("a.html", FramePage({{"NAV", "<DIV id=pageDivTop><A href=\"f.html\">首页</A>"
                                                  "<EM class=current>4</EM><A href=\"b.html\">"
                                                  "下一页</A><SPAN>共 9 页</SPAN></DIV>"}}));
    runner.ServePage("b.html", FramePage({}));
    PageTask parse;
    runner.LoadAndCollect(parse, runner.PageUrl("a.html"), true);
    runner.LoadAndCollect(parse, runner.PageUrl("b.html"), false);
    EXPECT_EQ(parse.Thread().currentPage, 4);
    EXPECT_EQ(parse.Thread().lastPage, 9);
    EXPECT_EQ(parse.Thread().firstPageUrl, runner.PageUrl("f.html"));
    EXPECT_EQ(parse.Thread().pageUrl, runner.PageUrl("b.html"));
    EXPECT_TRUE(parse.Thread().nextUrl.empty());
}

// ------------------------------------------------------------ detour states

struct DetourCase {
    // Each expected load is the record's page number and whether a file was written. The starter
    // is the name the task ends with, and is empty when none is learned.
    const char* label;
    const char* start;
    bool onlyLz;
    std::vector<std::pair<int, bool>> loads; // m_nCurPage, file written
    const char* starter;
};

TEST(FirstAuthorDetour, LoadsTheFirstPageOnceBeforeWritingALaterStartPage)
{
    // With the starter option and a later start page, the start page is first read without
    // writing. Page 1 is then loaded, also unwritten, to learn the starter. After that the start
    // page is loaded again and written before the walk goes on. Every record of this detour
    // carries the start page's number. Page 1 needs no detour, and without the option none is
    // made.
    const DetourCase cases[] = {
        {"page 1 with the option", "t1.html", true, {{1, true}, {2, true}, {3, true}}, "听雨轩"},
        {"page 3 with the option", "t3.html", true, {{3, false}, {3, false}, {3, true}}, "听雨轩"},
        {"page 3 without the option", "t3.html", false, {{3, true}}, ""},
        {"page 2 with the option",
         "t2.html",
         true,
         {{2, false}, {2, false}, {2, true}, {3, true}},
         "听雨轩"},
    };
    for (const DetourCase& c : cases) {
        SCOPED_TRACE(c.label);
        PageRunner runner;
        runner.Config().m_bOnlyLz = c.onlyLz;
        PageTask parse;
        std::vector<LoadRecord> loads = runner.Crawl(parse, runner.PageUrl(c.start));
        std::vector<std::pair<int, bool>> seen;
        for (const LoadRecord& r : loads)
            seen.emplace_back(r.curPage, !r.outPath.empty());
        EXPECT_EQ(seen, c.loads);
        EXPECT_EQ(parse.Thread().starter, c.starter);
        // After the walk, no detour step is pending.
        EXPECT_FALSE(parse.walk->DetourNext());
        if (c.onlyLz && std::string(c.start) != "t1.html") {
            ASSERT_GE(loads.size(), 2u);
            // The first record is flagged as the detour, the second goes to page 1 and the third
            // returns to the start page.
            EXPECT_TRUE(loads[0].detour);
            EXPECT_EQ(loads[1].url, runner.PageUrl("t1.html"));
            EXPECT_EQ(loads[2].url, runner.PageUrl(c.start));
        }
    }
}

// The walk ends after the page the run asked to end at; the task's own page
// is always saved, and the detour to page 1 is no step past the end.
TEST(UntilPage, TheWalkEndsAfterTheGivenPage)
{
    // An until of 0 sets no end, and an end before the start page still saves the start page. In
    // the last case, the two detour loads don't count as steps, so page 2 is still written.
    struct Case {
        const char* label;
        const char* start;
        bool onlyLz;
        int until;
        std::vector<std::pair<int, bool>> loads; // page number, written
    } cases[] = {
        {"from 1 until 2", "t1.html", false, 2, {{1, true}, {2, true}}},
        {"from 1 until 1", "t1.html", false, 1, {{1, true}}},
        {"from 2 until 2", "t2.html", false, 2, {{2, true}}},
        {"start beyond the end", "t3.html", false, 1, {{3, true}}},
        {"beyond the last page", "t1.html", false, 9, {{1, true}, {2, true}, {3, true}}},
        {"no end", "t1.html", false, 0, {{1, true}, {2, true}, {3, true}}},
        {"the detour is no step", "t2.html", true, 2, {{2, false}, {2, false}, {2, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PageRunner runner;
        runner.Config().m_bOnlyLz = c.onlyLz;
        runner.Config().m_nUntilPage = c.until;
        PageTask parse;
        std::vector<std::pair<int, bool>> seen;
        for (const LoadRecord& r : runner.Crawl(parse, runner.PageUrl(c.start)))
            seen.emplace_back(r.curPage, !r.outPath.empty());
        EXPECT_EQ(seen, c.loads);
    }
}

// ------------------------------------------------------------- author lines

struct AuthorCase {
    const char* label;
    const char* line; // inner markup of the firstAuthor table
    // The expected page author; it is empty when the cut yields nothing.
    const char* name;
};

TEST(AuthorLine, NameIsReadBetweenColonAndIdeographicSpace)
{
    const AuthorCase cases[] = {
        {"forum form",
         "<TR><TD align=center>作者：<A href=\"#\">听雨轩</A>　回复日期：2010-11-03 08:30:41　</TD>"
         "<TD WIDTH=100><A href=\"#reply\">回复此发言</A></TD></TR>",
         "听雨轩"},
        {"blank separated", "<TR><TD>作者：路过的猫 回复 2010-11-03</TD></TR>", "路过的猫"},
        {"blank separated, one token", "<TR><TD>作者：雨巷</TD></TR>", "雨巷"},
        {"ideographic space before the colon", "<TR><TD>楼主　作者：甲</TD></TR>", ""},
        {"no colon, no ideographic space", "<TR><TD>abc def</TD></TR>", "bc"},
        {"ideographic space, no colon", "<TR><TD>xyz　more</TD></TR>", "yz"},
    };
    PageRunner runner;
    runner.Config().m_bLocalStyle = false;
    int n = 0;
    for (const AuthorCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string name = "author" + std::to_string(n++) + ".html";
        runner.ServePage(name, FramePage({{"FIRST", std::string("<TABLE id=firstAuthor>") + c.line +
                                                        "</TABLE>"}}));
        PageTask parse;
        runner.LoadAndCollect(parse, runner.PageUrl(name), true);
        EXPECT_EQ(parse.Thread().pageAuthor, c.name);
    }
}

TEST(AuthorLine, ANameCutInsideACharacterIsTheSameStarterOnTheNextPage)
{
    // Without a colon the name is read from the token's second byte: here
    // from inside 甲 (BC D7), so the name starts with a piece of a
    // character. The walk compares the reader's bytes, not their UTF-8, so
    // page 2's line, the same, is the starter's.
    const std::string line = "<TABLE id=firstAuthor><TR><TD>甲乙 回复</TD></TR></TABLE>";
    // Both pages carry the same cut line, so with the starter option the starter learned on page 1
    // must match page 2's author byte for byte.
    PageRunner runner;
    runner.Config().m_bOnlyLz = true;
    runner.ServePage("cut1.html", FramePage({{"FIRST", line},
                                             {"NAV", "<DIV id=pageDivTop><EM class=current>1</EM>"
                                                     "<A href=\"cut2.html\">下一页</A>"
                                                     "<SPAN>共 2 页</SPAN></DIV>"}}));
    runner.ServePage("cut2.html", FramePage({{"FIRST", line},
                                             {"NAV", "<DIV id=pageDivTop><EM class=current>2</EM>"
                                                     "<SPAN>共 2 页</SPAN></DIV>"}}));
    PageTask parse;
    const std::vector<LoadRecord> loads = runner.Crawl(parse, runner.PageUrl("cut1.html"));
    ASSERT_EQ(loads.size(), 2u);
    // Page 2 counts posts of the starter and keeps its body text.
    EXPECT_GT(loads[1].starterPosts, 0);
    EXPECT_NE(OutText(loads[1]).find("正文"), std::string::npos);
    // What the rest of the program sees: UTF-8, the piece replaced.
    EXPECT_EQ(parse.Thread().starter, codepage::Gb18030ToUtf8(Gbk("甲乙").substr(1)));
    EXPECT_TRUE(codepage::IsValidUtf8(parse.Thread().starter));
}

// ------------------------------------------------------ posts and filters

const char kTenChars[] = "甲乙丙丁戊己庚辛壬癸";
// Ten and eleven characters, so one limit between them decides which body is written.
const char kElevenChars[] = "子丑寅卯辰巳午未申酉戌";

// Whether the filter is on, its limit, and whether each body with its author line is expected in
// the file.
struct LengthCase {
    const char* label;
    bool filter;
    int minText;
    bool tenWritten;
    bool elevenWritten;
};

TEST(PostFilters, LengthFilterDropsBodyAndLineUpToTheLimit)
{
    // A body is written only when its text is longer than the limit: 10 drops the ten-character
    // body and keeps the eleven, 9 keeps both, and 11 drops both. The author line before a dropped
    // body goes too, so "作者：短" and "作者：长" follow their bodies' results.
    const LengthCase cases[] = {
        {"limit 10", true, 10, false, true},
        {"limit 9", true, 9, true, true},
        {"limit 11", true, 11, false, false},
        {"filter off", false, 10, true, true},
        {"limit 0 switches it off", true, 0, true, true},
        {"negative limit switches it off", true, -3, true, true},
    };
    PageRunner runner;
    runner.Config().m_bLocalStyle = false;
    // The first body's line is the firstAuthor table, and the second body's line is the table
    // between the bodies.
    runner.ServePage(
        "len.html",
        FramePage({{"FIRST", "<TABLE id=firstAuthor><TR><TD>作者：短　</TD></TR></TABLE>"},
                   {"POSTS", std::string("<DIV class=post>") + kTenChars +
                                 "</DIV><TABLE><TR><TD>作者：长　</TD></TR></TABLE>"
                                 "<DIV class=post>" +
                                 kElevenChars + "</DIV>"}}));
    // The page is served once; only the filter settings change from case to case.
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.label);
        runner.Config().m_bWordsFilter = c.filter;
        runner.Config().m_nMinText = c.minText;
        PageTask parse;
        LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl("len.html"), true);
        std::string out = OutText(r);
        EXPECT_EQ(out.find(kTenChars) != std::string::npos, c.tenWritten);
        EXPECT_EQ(out.find("作者：短") != std::string::npos, c.tenWritten);
        EXPECT_EQ(out.find(kElevenChars) != std::string::npos, c.elevenWritten);
        EXPECT_EQ(out.find("作者：长") != std::string::npos, c.elevenWritten);
        // The footer is written whatever was dropped.
        EXPECT_TRUE(EndsWith(out, kHtmlFooter));
    }
}

TEST(PostFilters, ShortBodyStillHasItsPicturesCollected)
{
    PageRunner runner;
    runner.Config().m_bWordsFilter = true;
    runner.Config().m_nMinText = 50;
    runner.ServePage("short.html",
                     FramePage({{"POSTS", "<DIV class=post>短<IMG src=\"img/river.png\"></DIV>"}}));
    PageTask parse;
    LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl("short.html"), true);
    // The dropped body's picture is still collected, with its address resolved against the page.
    EXPECT_EQ(r.pictures, std::vector<std::string>{runner.PageUrl("img/river.png")});
    // The short body itself is not in the file.
    EXPECT_EQ(OutText(r).find("class=\"post\""), std::string::npos);
}

TEST(PostFilters, BodiesWithoutAPendingLineAreWrittenAlone)
{
    PageRunner runner;
    runner.Config().m_bLocalStyle = false;
    // Two bodies in a row; later a line of someone else (dropped under the
    // option together with the next child, which is no body) and a body.
    runner.ServePage("rows.html",
                     FramePage({{"POSTS", "<DIV class=post>第一</DIV><DIV class=post>第二</DIV>"
                                          "<TABLE><TR><TD>作者：乙　</TD></TR></TABLE>"
                                          "<P>插话</P><DIV class=post>第三</DIV>"
                                          "<TABLE><TR><TD>作者：甲　</TD></TR></TABLE>"
                                          "<DIV class=post>第四</DIV>"}}));
    // Under the option, 乙's line and the P after it are dropped, so 第三 has no pending line and is
    // written alone. The P is missing in both cases, since it is neither a line nor a body.
    struct Case {
        const char* label;
        bool onlyLz;
        std::vector<std::string> order;
        int lines;
    } cases[] = {
        {"all posts",
         false,
         {"作者：甲", "第一", "第二", "作者：乙", "第三", "作者：甲", "第四"},
         3},
        {"only the starter", true, {"作者：甲", "第一", "第二", "第三", "作者：甲", "第四"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        runner.Config().m_bOnlyLz = c.onlyLz;
        PageTask parse;
        LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl("rows.html"), true);
        std::string out = OutText(r);
        EXPECT_TRUE(InOrder(out, c.order));
        // There are three author lines in all, the firstAuthor table and the two tables, and two
        // once 乙's line goes.
        EXPECT_EQ(Count(out, "作者："), c.lines);
        EXPECT_EQ(out.find("插话"), std::string::npos);
        if (c.onlyLz) {
            EXPECT_EQ(r.starterPosts, 3) << "learned, first line, one more line";
        }
    }
}

TEST(TextWriter, EveryKeptElementIsFollowedByASeparator)
{
    PageRunner runner;
    runner.Config().m_bOnlyText = true;
    runner.Config().m_bLocalStyle = false;
    runner.ServePage(
        "empty.html",
        FramePage({{"FIRST", "<TABLE id=firstAuthor><TR><TD>作者：甲</TD></TR></TABLE>"},
                   {"POSTS", "<DIV class=post></DIV><TABLE><TR><TD>作者：乙</TD></TR>"
                             "</TABLE><DIV class=post>正文</DIV>"}}));
    PageTask parse;
    LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl("empty.html"), true);
    std::string out = OutText(r);
    EXPECT_TRUE(EndsWith(r.outPath, ".txt"));
    // There are four separators: after 甲's line, after the empty body, after 乙's line and after
    // 正文. The empty body still gets one, so two separators meet after 甲's line.
    EXPECT_EQ(Count(out, kSeparator), 4);
    EXPECT_TRUE(InOrder(out, {"作者：甲", std::string(kSeparator) + kSeparator, "作者：乙",
                              kSeparator, "正文", kSeparator}));
    // The last separator is followed directly by the footer.
    EXPECT_TRUE(EndsWith(out, std::string(kSeparator) + kTextFooter));
    EXPECT_EQ(out.find('<'), std::string::npos) << "no markup in text mode";
    EXPECT_TRUE(r.pictures.empty());
}

TEST(TextWriter, PageWithoutPostsHoldsTheFooterAlone)
{
    PageRunner runner;
    runner.Config().m_bOnlyText = true;
    runner.ServePage("nofirst.html", FramePage({{"FIRST", ""}}));
    PageTask parse;
    // With the FIRST part emptied, the page still succeeds, and the text file holds the footer
    // alone, without a separator.
    LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl("nofirst.html"), true);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(OutText(r), kTextFooter);
}

// ------------------------------------------------------------- deletion

struct DeleteCase {
    // The firstAuthor name, the two options, whether the file is expected to remain, and the
    // starter posts counted.
    const char* label;
    const char* firstAuthor;
    bool onlyLz;
    bool skip;
    bool kept;
    int starterPosts;
};

TEST(PageDeletion, PageWithoutTheStartersPostsIsDeletedOnlyWithBothOptions)
{
    // The task's starter is 甲 and the other post's author is 丙. The file is deleted only when both
    // options are on and no post is the starter's. With 甲 in the firstAuthor line, one post counts
    // and the file stays.
    const DeleteCase cases[] = {
        {"both options, starter absent", "乙", true, true, false, 0},
        {"only the starter, starter absent", "乙", true, false, true, 0},
        {"skip alone", "乙", false, true, true, 0},
        {"both options, starter's first post", "甲", true, true, true, 1},
    };
    PageRunner runner;
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.label);
        runner.Config().m_bOnlyLz = c.onlyLz;
        runner.Config().m_bSkipWithoutLz = c.skip;
        // A name built from the case's flags keeps each case's file apart.
        std::string name = std::string("del-") + (c.onlyLz ? "l" : "") + (c.skip ? "s" : "") +
                           (c.kept ? "k" : "") + ".html";
        runner.ServePage(name,
                         FramePage({{"FIRST", std::string("<TABLE id=firstAuthor><TR><TD>作者：") +
                                                  c.firstAuthor + "　</TD></TR></TABLE>"},
                                    {"POSTS", "<DIV class=post>一楼</DIV><TABLE><TR><TD>作者：丙"
                                              "　</TD></TR></TABLE><DIV class=post>二楼</DIV>"}}));
        PageTask parse;
        parse.starter = "甲"; // learned on an earlier page of the task
        LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl(name), false);
        // The record still reports the path even when the file was deleted.
        ASSERT_FALSE(r.outPath.empty()) << "the path is kept for the status line";
        EXPECT_EQ(std::filesystem::exists(DiskPath(r.outPath)), c.kept);
        EXPECT_EQ(r.starterPosts, c.starterPosts);
        std::filesystem::remove(DiskPath(r.outPath));
    }
}

TEST(PageDeletion, NoThreadPageFailsAndLeavesNoFileInEitherMode)
{
    PageRunner runner;
    // Emptying the GUIDE part removes the content guide, so the page is no thread page.
    runner.ServePage("plain.html", FramePage({{"GUIDE", ""}}));
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "html");
        runner.Config().m_bOnlyText = text;
        PageTask parse;
        LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl("plain.html"), true);
        EXPECT_EQ(r.result, ERR_INVALID_URL);
        // The path is still reported while no file exists at it.
        ASSERT_FALSE(r.outPath.empty());
        EXPECT_FALSE(std::filesystem::exists(DiskPath(r.outPath)));
    }
}

TEST(PageDeletion, APageThatSavesNothingLeavesNoFolderAndNoStylesheets)
{
    // A folder per thread; the title "测试帖_Ombrel社区" names it "测试帖".
    const std::map<std::string, std::string> noThread = {{"GUIDE", ""}};
    const std::map<std::string, std::string> withoutStarter = {
        {"FIRST",
         "<TABLE id=firstAuthor><TR><TD>作者：丙　回复日期：2010-11-01</TD></TR></TABLE>"}};
    struct Case {
        const char* label;
        std::map<std::string, std::string> parts;
        bool text;
        bool onlyStarter;
        std::vector<std::string> files; // in the thread's folder; none: no folder
    } cases[] = {
        {"no thread page", noThread, false, false, {}},
        {"no thread page, text", noThread, true, false, {}},
        {"starter absent, page dropped", withoutStarter, false, true, {}},
        {"thread page",
         {},
         false,
         false,
         {"nav.css", "page4.css", "shangjia_css.css", "测试帖_Ombrel社区.html"}},
        {"thread page, text", {}, true, false, {"测试帖_Ombrel社区.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PageRunner runner;
        // With m_bCreateDir, each page goes into a folder named from its title. That folder and
        // the stylesheet copies appear only when a page file is actually saved, and the text case
        // copies no stylesheets.
        runner.Config().m_bCreateDir = true;
        runner.Config().m_bOnlyText = c.text;
        runner.Config().m_bOnlyLz = c.onlyStarter;
        runner.Config().m_bSkipWithoutLz = c.onlyStarter;
        runner.ServePage("p.html", FramePage(c.parts));
        PageTask parse;
        // The starter is 甲 while the firstAuthor line names 丙, so with both options on the page is
        // dropped.
        parse.starter = "甲";
        runner.LoadAndCollect(parse, runner.PageUrl("p.html"), false);
        std::vector<std::string> names;
        for (const auto& [name, bytes] : FilesUnder(runner.SaveDir()))
            names.push_back(name);
        std::vector<std::string> expected;
        for (const std::string& file : c.files)
            expected.push_back("测试帖/" + file);
        EXPECT_EQ(names, expected);
        EXPECT_EQ(std::filesystem::exists(runner.SaveDir() / "测试帖"), !c.files.empty());
    }
}

// ---------------------------------------------------- head and title block

TEST(HeadAndTitle, LinksPointAtLocalCopiesByPosition)
{
    // Stylesheet links, told by a rel holding the word stylesheet in any case, take nav.css,
    // page4.css and shangjia_css.css in order. A fourth stylesheet, icons and links without rel
    // keep their own addresses, and with local styles off nothing is renamed.
    struct Case {
        const char* label;
        bool localStyle;
        const char* links;
        std::vector<std::string> hrefs; // in the written head, in order
    } cases[] = {
        {"three stylesheets",
         true,
         "<LINK href=\"http://s/a.css\" rel=stylesheet><LINK href=\"http://s/b.css\" "
         "rel=stylesheet><LINK href=\"http://s/c.css\" rel=stylesheet>",
         {"href=\"nav.css\"", "href=\"page4.css\"", "href=\"shangjia_css.css\""}},
        // Only stylesheets take the local names: an icon keeps its own.
        {"icon first, fourth kept",
         true,
         "<LINK href=\"http://s/i.ico\" rel=\"shortcut icon\"><LINK href=\"http://s/a.css\" "
         "rel=stylesheet><LINK href=\"http://s/b.css\" rel=stylesheet><LINK "
         "href=\"http://s/c.css\" rel=stylesheet><LINK href=\"http://s/d.css\" rel=stylesheet>",
         {"href=\"http://s/i.ico\" rel=\"shortcut icon\"", "href=\"nav.css\"", "href=\"page4.css\"",
          "href=\"shangjia_css.css\"", "href=\"http://s/d.css\""}},
        {"rel in any case, among other links",
         true,
         "<LINK href=\"http://s/feed\" rel=alternate><LINK href=\"http://s/a.css\" "
         "rel=StyleSheet><LINK href=\"http://s/n.css\"><LINK href=\"http://s/b.css\" "
         "rel=\"alternate stylesheet\"><LINK href=\"http://s/c.css\" rel=STYLESHEET>",
         {"href=\"http://s/feed\"", "href=\"nav.css\"", "href=\"http://s/n.css\"",
          "href=\"page4.css\"", "href=\"shangjia_css.css\""}},
        {"fewer than three stylesheets",
         true,
         "<LINK href=\"http://s/i.ico\" rel=icon><LINK href=\"http://s/a.css\" rel=stylesheet>",
         {"href=\"http://s/i.ico\"", "href=\"nav.css\""}},
        {"local styles off",
         false,
         "<LINK href=\"http://s/a.css\" rel=stylesheet><LINK href=\"http://s/b.css\" "
         "rel=stylesheet>",
         {"href=\"http://s/a.css\"", "href=\"http://s/b.css\""}},
    };
    PageRunner runner;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        runner.Config().m_bLocalStyle = c.localStyle;
        std::string name = "head" + std::to_string(n++) + ".html";
        // The title is the page name, so each case saves to its own file.
        runner.ServePage(name, FramePage({{"LINKS", c.links}, {"TITLE", name}}));
        PageTask parse;
        LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl(name), true);
        std::string out = OutText(r);
        // Only the head is checked: the part before </head>, in a file that must open with
        // <html><head>.
        std::string head = out.substr(0, out.find("</head>"));
        EXPECT_TRUE(out.rfind("<html><head>", 0) == 0);
        EXPECT_TRUE(InOrder(head, c.hrefs));
        // The link count equals the number of expected hrefs, so no link is added or lost.
        EXPECT_EQ(Count(head, "<link"), static_cast<int>(c.hrefs.size()));
    }
}

// Links to the forum's root lead to the forum from a saved copy; what the
// page saves locally (stylesheets, pictures) and every other link stay.
TEST(HeadAndTitle, RootRelativeLinksBecomeAbsoluteToTheForum)
{
    PageRunner runner;
    // The forum's address is the page address up to its /pages/ folder.
    const std::string site = runner.PageUrl("").substr(0, runner.PageUrl("").find("/pages/"));
    runner.ServePage(
        "abs.html",
        FramePage({{"LINKS", "<LINK href=\"/css/a.css\" rel=stylesheet><LINK href=\"/favicon.ico\" "
                             "rel=icon>"},
                   {"GUIDE", "<DIV id=adsp_content_guide><A href=\"/list/free.shtml\">闲聊</A> <A "
                             "href=\"//cdn.test/x\">x</A> <A href=\"#top\">顶</A> <A "
                             "href=\"t2.html\">下页</A> <A "
                             "href=\"http://other.test/y\">y</A></DIV>"},
                   {"FIRST", "<TABLE id=firstAuthor><TR><TD>作者：甲　回复日期：2011-01-01 "
                             "00:00:00　</TD></TR></TABLE>"},
                   {"POSTS",
                    "<DIV class=post><IMG src=\"/pic/a.png\"><A "
                    "href=\"/browse/user?id=1&amp;p=2\"><IMG src=\"/pic/b.png\"></A>正文</DIV>"}}));
    PageTask parse;
    LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl("abs.html"), true);
    const std::string out = OutText(r);
    ASSERT_FALSE(out.empty());
    // The first stylesheet is expected to be local, with root-relative and protocol-relative
    // addresses made absolute. #top, t2.html and the other host stay unchanged. The first picture
    // is renamed into image/, while the picture inside the link is left at the forum's absolute
    // address.
    for (const std::string& piece : std::vector<std::string>{
             "href=\"nav.css\"", "href=\"" + site + "/favicon.ico\"",
             "href=\"" + site + "/list/free.shtml\"", "href=\"http://cdn.test/x\"", "href=\"#top\"",
             "href=\"t2.html\"", "href=\"http://other.test/y\"", "src=\"image/a.png\"",
             "href=\"" + site + "/browse/user?id=1&amp;p=2\"", "src=\"" + site + "/pic/b.png\""})
        EXPECT_NE(out.find(piece), std::string::npos) << piece;
    // No attribute value in the file starts with a slash.
    EXPECT_EQ(out.find("=\"/"), std::string::npos);
}

TEST(HeadAndTitle, TitleBlockTakesH1ChildrenUpToTheFunctionLine)
{
    PageRunner runner;
    runner.Config().m_bLocalStyle = false;
    std::string page =
        FramePage({{"GUIDE", "<DIV id=adsp_content_guide>导航</DIV><H1>前标题</H1>"}});
    // After the frame's own function line comes another H1 that must not be written.
    page.replace(page.find("<DIV id=pContentDiv>"), 0, "<H1>后标题</H1>");
    runner.ServePage("h1.html", page);
    PageTask parse;
    LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl("h1.html"), true);
    std::string out = OutText(r);
    // The title block holds the pagewrap's H1 children up to the function line, written after the
    // guide.
    EXPECT_TRUE(
        InOrder(out, {"<body><div></div><div class=\"pagewrap\"><div ></div>",
                      "<div id=\"adsp_content_guide\">导航</div>", "<h1>前标题</h1>",
                      "<h1>测试帖</h1>", "<div class=\"function\">楼主：甲</div>", "作者：甲"}));
    EXPECT_EQ(out.find("后标题"), std::string::npos);
}

TEST(HeadAndTitle, NoPagewrapChildOfBodyMeansNoTitleBlock)
{
    PageRunner runner;
    std::string page = FramePage({});
    // Wraps the 20-character pagewrap tag in a DIV, closed before </BODY>, so pagewrap is no
    // longer a child of body.
    page.replace(page.find("<DIV class=pagewrap>"), 20, "<DIV><DIV class=pagewrap>");
    page.replace(page.find("</BODY>"), 0, "</DIV>");
    runner.ServePage("nested.html", page);
    PageTask parse;
    LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl("nested.html"), true);
    std::string out = OutText(r);
    // There is no title block, yet the posts and the footer are still written.
    EXPECT_EQ(out.find("<h1>"), std::string::npos);
    EXPECT_NE(out.find("作者：甲"), std::string::npos);
    EXPECT_TRUE(EndsWith(out, kHtmlFooter));
}

// ------------------------------------------------------- names and folders

struct NameCase {
    const char* label;
    const char* title;
    bool createDir;
    const char* folder; // under the save folder; "" = the save folder
    const char* fileName;
};

TEST(OutputNames, TitleGivesFileAndFolder)
{
    // The file name keeps the suffix, with the nine characters removed. The folder comes from
    // StripSiteSuffix, and the save folder is used when that gives nothing or when thread folders
    // are off. A title of "." or ".." before the suffix also loses its dots in the file name.
    const NameCase cases[] = {
        {"folder loses the suffix", "标题_Ombrel社区", true, "标题", "标题_Ombrel社区.html"},
        {"suffix twice", "A_Ombrel社区B_Ombrel社区", true, "A_Ombrel社区B",
         "A_Ombrel社区B_Ombrel社区.html"},
        {"no suffix: the save folder", "标题", true, "", "标题.html"},
        {"bad characters", "问/答:第*1?页_Ombrel社区", true, "问答第1页",
         "问答第1页_Ombrel社区.html"},
        {"no thread folder", "问/答:第*1?页_Ombrel社区", false, "", "问答第1页_Ombrel社区.html"},
        {"dot-dot folder stays inside", ".._Ombrel社区", true, "", "_Ombrel社区.html"},
        {"dot folder", "._Ombrel社区", true, "", "_Ombrel社区.html"},
    };
    int n = 0;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        PageRunner runner;
        runner.Config().m_bCreateDir = c.createDir;
        std::string name = "name" + std::to_string(n++) + ".html";
        runner.ServePage(name, FramePage({{"TITLE", c.title}}));
        PageTask parse;
        LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl(name), true);
        std::filesystem::path dir = runner.SaveDir() / c.folder;
        EXPECT_EQ(r.result, 0);
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / c.fileName));
        // A stylesheet copy sits beside the page file.
        EXPECT_TRUE(std::filesystem::exists(dir / "nav.css"));
        // Nothing beside the save folder.
        std::size_t outside = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(runner.SaveDir().parent_path()))
            outside += entry.path().filename() != "out" && entry.path().filename() != "prog";
        EXPECT_EQ(outside, 0u);
    }
}

TEST(OutputNames, FailuresToCreateFolderOrFile)
{
    struct Case {
        const char* label;
        bool createDir;
        int result;
    } cases[] = {
        {"thread folder", true, ERR_CREATE_DIR},
        {"page file", false, ERR_CREATE_FILE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PageRunner runner;
        runner.Config().m_bCreateDir = c.createDir;
        // The save folder's parent exists but missing does not. With thread folders, creating the
        // folder fails first; without them, creating the file fails.
        runner.Config().m_strSaveDir = (runner.SaveDirText() + "\\missing").c_str();
        PageTask parse;
        LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl("t1.html"), true);
        EXPECT_EQ(r.result, c.result);
        EXPECT_TRUE(r.outPath.empty());
        // A failure leaves no path and creates no missing folder.
        EXPECT_FALSE(std::filesystem::exists(runner.SaveDir() / "missing"));
    }
}

TEST(OutputNames, EmptySaveFolderMeansTheProgramsFolder)
{
    PageRunner runner;
    runner.Config().m_strSaveDir = "";
    PageTask parse;
    LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl("t3.html"), true);
    EXPECT_EQ(r.result, 0);
    // The empty setting is replaced with the program's folder.
    EXPECT_EQ(DiskPath(runner.Config().m_strSaveDir).lexically_normal(),
              (runner.ProgramDir() / "").lexically_normal());
    // Page 3's file name carries _3 after the title, and the full-width colon is kept.
    EXPECT_TRUE(std::filesystem::exists(runner.ProgramDir() /
                                        "江南旧梦：外婆的小镇_闲聊茶馆_Ombrel社区_3.html"));
}

} // namespace
