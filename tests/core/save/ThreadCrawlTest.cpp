// Whole threads crawled page by page through the real page pipeline: the files
// written must be exactly the expected ones (tests/fixtures/parse/expected).
// Set SKARROW_UPDATE_EXPECTED=1 to rewrite the expected files from a run
// (then review them by hand before committing).
#include "PageRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>

namespace {

// The thread's pages all carry this title; the save folder gets T.html,
// T_2.html, T_3.html.
const char kThreadFile[] = "江南旧梦：外婆的小镇_闲聊茶馆_Ombrel社区";

struct Step {
    int curPage;
    bool written; // a file was created for this load
    bool kept;    // ... and is still there afterwards
    bool operator==(const Step&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Step& s)
{
    return out << "{page " << s.curPage << (s.written ? ", written" : "")
               << (s.kept ? ", kept" : "") << "}";
}

struct CrawlCase {
    const char* name; // folder under expected/
    const char* start;
    std::function<void(CGrabConfig&)> setup;
    std::vector<Step> steps;
    std::vector<std::string> otherFiles; // besides the page files ("/")
    const char* starter;                 // the walk's starter after the task
};

const std::vector<std::string> kCss = {"nav.css", "page4.css", "shangjia_css.css"};

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool UpdateExpected()
{
    const char* v = std::getenv("SKARROW_UPDATE_EXPECTED");
    return v && *v && std::string(v) != "0";
}

// The picture folder's index and lock are checked and left out; a distinct picture
// name carries a hash of its address, which holds the loopback port, so it
// is compared as "_HASH".
std::map<std::string, std::string> WithStablePictureNames(std::map<std::string, std::string> files)
{
    bool pictures = false;
    for (const auto& [name, bytes] : files)
        pictures = pictures || name.rfind("image/", 0) == 0;
    EXPECT_EQ(files.erase("image/.skarrow-index.tsv"), pictures ? 1u : 0u);
    // The folder's lock file, empty, stays beside the index.
    EXPECT_EQ(files.erase("image/.skarrow-lock"), pictures ? 1u : 0u);
    const std::regex inName("^(image/.*)_[0-9a-f]{8}(\\.[a-z]+)$");
    const std::regex inPage("(image/[^\"]*)_[0-9a-f]{8}(\\.[a-z]+\")");
    std::map<std::string, std::string> out;
    for (auto& [name, bytes] : files)
        out[std::regex_replace(name, inName, "$1_HASH$2")] =
            std::regex_replace(bytes, inPage, "$1_HASH$2");
    return out;
}

TEST(ThreadCrawl, WritesExactlyTheExpectedFiles)
{
    // Two addresses end in "old.png": the second gets a name of its own.
    const std::vector<std::string> allPictures = {"image/river.png", "image/old.png",
                                                  "image/old_HASH.png", "image/bridge.png"};
    const CrawlCase cases[] = {
        {"html",
         "t1.html",
         [](CGrabConfig&) {},
         {{1, true, true}, {2, true, true}, {3, true, true}},
         With(kCss, allPictures),
         ""},
        {"text",
         "t1.html",
         [](CGrabConfig& c) { c.m_bOnlyText = true; },
         {{1, true, true}, {2, true, true}, {3, true, true}},
         {}, // a text page links no stylesheet: none is copied
         ""},
        {"onlylz-from-1",
         "t1.html",
         [](CGrabConfig& c) { c.m_bOnlyLz = true; },
         {{1, true, true}, {2, true, true}, {3, true, true}},
         With(kCss, allPictures),
         "听雨轩"},
        // Starts on page 2: page 2, the first page (detour), page 2 written,
        // page 3 written and deleted (the starter did not post on it).
        {"onlylz-from-2",
         "t2.html",
         [](CGrabConfig& c) {
             c.m_bOnlyLz = true;
             c.m_bSkipWithoutLz = true;
         },
         {{2, false, false}, {2, false, false}, {2, true, true}, {3, true, false}},
         With(kCss, {"image/bridge.png"}),
         "听雨轩"},
        {"no-pictures-no-styles",
         "t1.html",
         [](CGrabConfig& c) {
             c.m_bDwImage = false;
             c.m_bLocalStyle = false;
         },
         {{1, true, true}, {2, true, true}, {3, true, true}},
         {},
         ""},
    };

    for (const CrawlCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            PageRunner runner;
            c.setup(runner.Config());
            PageTask parse;
            std::vector<LoadRecord> loads = runner.Crawl(parse, runner.PageUrl(c.start));

            std::vector<Step> steps;
            for (const LoadRecord& r : loads) {
                EXPECT_EQ(r.result, 0);
                steps.push_back(
                    {r.curPage, !r.outPath.empty(),
                     !r.outPath.empty() && std::filesystem::exists(DiskPath(r.outPath))});
            }
            EXPECT_EQ(steps, c.steps);
            EXPECT_EQ(parse.Thread().starter, c.starter);

            std::map<std::string, std::string> actual =
                WithStablePictureNames(FilesUnder(runner.SaveDir()));
            std::filesystem::path expectedDir = FixturePath(std::string("expected/") + c.name);
            if (UpdateExpected()) {
                std::filesystem::remove_all(expectedDir);
                std::filesystem::create_directories(expectedDir);
                for (const auto& [name, bytes] : actual) {
                    if (name.find('/') == std::string::npos &&
                        name.find(".css") == std::string::npos)
                        WriteFileBytes(expectedDir / name, bytes);
                }
            }
            // Page files: byte for byte.
            std::map<std::string, std::string> expected = FilesUnder(expectedDir);
            ASSERT_FALSE(expected.empty()) << "no expected files for " << c.name;
            std::vector<std::string> names;
            for (const auto& [name, bytes] : expected) {
                names.push_back(name);
                auto it = actual.find(name);
                if (it == actual.end()) {
                    ADD_FAILURE() << "missing " << name;
                    continue;
                }
                EXPECT_EQ(it->second, bytes) << "content of " << name;
            }
            // Everything else: by name; pictures are the fixture's, the
            // stylesheets ours.
            names = With(names, c.otherFiles);
            std::vector<std::string> actualNames;
            for (const auto& [name, bytes] : actual)
                actualNames.push_back(name);
            std::sort(names.begin(), names.end());
            EXPECT_EQ(actualNames, names);
            for (const std::string& css : kCss) {
                if (actual.count(css)) {
                    EXPECT_EQ(actual[css],
                              ReadFileBytes(std::filesystem::path(SKARROW_RES_DIR) / css));
                }
            }
            if (actual.count("image/bridge.png")) {
                EXPECT_EQ(actual["image/bridge.png"], ReadFixture("pages/img/bridge.png"));
            }
        }
    }
}

TEST(ThreadCrawl, PagesOfOneTaskNeverReplaceEachOtherButEarlierRunsAreReplaced)
{
    PageRunner runner;
    const std::string base = kThreadFile;
    const std::vector<std::string> pages = {base + ".html", base + "_2.html", base + "_3.html"};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        PageTask parse;
        std::vector<LoadRecord> loads = runner.Crawl(parse, runner.PageUrl("t1.html"));
        ASSERT_EQ(loads.size(), 3u);
        for (std::size_t i = 0; i < loads.size(); ++i)
            EXPECT_EQ(DiskPath(loads[i].outPath), runner.SaveDir() / pages[i]);
        std::size_t htmlFiles = 0;
        for (const auto& entry : std::filesystem::directory_iterator(runner.SaveDir()))
            htmlFiles += entry.path().extension() == ".html";
        EXPECT_EQ(htmlFiles, 3u) << "a second run replaces the first run's files";
    }
}

TEST(ThreadCrawl, APageNumberAlreadyTakenGetsAFurtherNumber)
{
    // Three pages of one title; the third repeats the second's page number
    // (its block has no current marker, so the number carries over).
    PageRunner runner;
    auto page = [](const std::string& nav) {
        return FramePage({{"TITLE", "同名_Ombrel社区"}, {"NAV", nav}});
    };
    runner.ServePage("s1.html", page("<DIV id=pageDivTop><EM class=current>1</EM> <A "
                                     "href=\"s2.html\">下一页</A> <SPAN>共 3 页</SPAN></DIV>"));
    runner.ServePage("s2.html", page("<DIV id=pageDivTop><EM class=current>2</EM> <A "
                                     "href=\"s3.html\">下一页</A> <SPAN>共 3 页</SPAN></DIV>"));
    runner.ServePage("s3.html", page("<DIV id=pageDivTop><SPAN>共 3 页</SPAN></DIV>"));
    PageTask parse;
    std::vector<LoadRecord> loads = runner.Crawl(parse, runner.PageUrl("s1.html"));
    ASSERT_EQ(loads.size(), 3u);
    const char* names[] = {"同名_Ombrel社区.html", "同名_Ombrel社区_2.html",
                           "同名_Ombrel社区_2_2.html"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(DiskPath(loads[i].outPath), runner.SaveDir() / names[i]);
        EXPECT_TRUE(std::filesystem::exists(runner.SaveDir() / names[i]));
    }
}

} // namespace
