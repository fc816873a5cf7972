// The files a saved thread leaves across runs: names that depend only on the
// title and the page number, pages written whole, failed writes that fail,
// names the file system takes, and text mode refusing what is no thread page.
#include "PageRunner.h"

#include "core/save/ResultCodes.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

namespace {

namespace fs = std::filesystem;

const std::string kThread = "江南旧梦：外婆的小镇_闲聊茶馆_Ombrel社区";

// Names of the page files in dir, hidden ones included; the
// stylesheet copies are left out.
std::set<std::string> PageFiles(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".css" && entry.is_regular_file())
            names.insert(entry.path().filename().string());
    }
    return names;
}

void CrawlTask(PageRunner& runner, const char* start)
{
    PageTask parse;
    for (const LoadRecord& r : runner.Crawl(parse, runner.PageUrl(start)))
        ASSERT_EQ(r.result, 0) << r.url;
}

TEST(SavedFiles, NamesDependOnlyOnTitleAndPageNumberWhateverRanBefore)
{
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "html");
        const std::string ext = text ? ".txt" : ".html";
        const std::set<std::string> all = {kThread + ext, kThread + "_2" + ext,
                                           kThread + "_3" + ext};
        PageRunner runner;
        runner.Config().m_bOnlyText = text;
        runner.Config().m_bDwImage = false;

        // A task started on page 2 never writes page 1's name.
        CrawlTask(runner, "t2.html");
        EXPECT_EQ(PageFiles(runner.SaveDir()),
                  (std::set<std::string>{kThread + "_2" + ext, kThread + "_3" + ext}));
        const std::string page2 = ReadFileBytes(runner.SaveDir() / (kThread + "_2" + ext));

        // A second task of the same thread in the same run, then the whole
        // thread saved again: the same three files, page 2 unchanged.
        CrawlTask(runner, "t1.html");
        EXPECT_EQ(PageFiles(runner.SaveDir()), all);
        const std::string page1 = ReadFileBytes(runner.SaveDir() / (kThread + ext));
        CrawlTask(runner, "t1.html");
        EXPECT_EQ(PageFiles(runner.SaveDir()), all);
        EXPECT_EQ(ReadFileBytes(runner.SaveDir() / (kThread + ext)), page1);
        EXPECT_EQ(ReadFileBytes(runner.SaveDir() / (kThread + "_2" + ext)), page2);
    }
}

TEST(SavedFiles, AFailedWriteFailsThePageNamesTheFileAndKeepsTheEarlierGoodFile)
{
    PageRunner runner;
    runner.Config().m_bDwImage = false;
    CrawlTask(runner, "t1.html");
    const fs::path first = runner.SaveDir() / (kThread + ".html");
    const std::string good = ReadFileBytes(first);
    ASSERT_GT(good.size(), 2048u);

    PageTask parse;
    LoadRecord r;
    {
        // The re-run's page no longer fits: as if the disk were full.
        ScopedFileSizeLimit limit(2048);
        r = runner.LoadAndCollect(parse, runner.PageUrl("t1.html"), true);
    }
    EXPECT_EQ(r.result, ERR_WRITE_FILE);
    EXPECT_EQ(DiskPath(parse.Saved().failedFile), first);
    EXPECT_EQ(parse.Saved().fileError, EFBIG);
    EXPECT_EQ(ReadFileBytes(first), good);
    EXPECT_EQ(PageFiles(runner.SaveDir()),
              (std::set<std::string>{kThread + ".html", kThread + "_2.html", kThread + "_3.html"}))
        << "no temporary file is left";
}

struct NameCase {
    const char* label;
    std::string title;
    bool numbered;      // the page says it is page 2
    std::string folder; // "" = the save folder
    std::string file;
};

TEST(SavedFiles, NamesFitTheFileSystemAndStayVisible)
{
    // 100 Chinese characters: 300 bytes of UTF-8, too long for one name.
    std::string longTitle;
    for (int i = 0; i < 100; ++i)
        longTitle += "长";
    const std::string suffix = "_Ombrel社区";
    const std::string untitled = "无标题";
    const NameCase cases[] = {
        // The folder keeps 85 characters (255 bytes). The file name loses
        // the site suffix and the characters that do not fit beside the page
        // suffix and the extension: 82 characters beside "_2.html", 83
        // beside ".html".
        {"long title, page 2", longTitle + suffix, true, longTitle.substr(0, 255),
         longTitle.substr(0, 246) + "_2.html"},
        {"long title, page 1", longTitle + suffix, false, longTitle.substr(0, 255),
         longTitle.substr(0, 249) + ".html"},
        {"empty title", "", false, "", untitled + ".html"},
        {"hidden title", ".hidden" + suffix, false, "hidden", "hidden" + suffix + ".html"},
        {"only dots", "...", false, "", untitled + ".html"},
    };
    int n = 0;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.label);
        PageRunner runner;
        runner.Config().m_bCreateDir = true;
        const std::string nav =
            c.numbered ? "<DIV id=pageDivTop><EM class=current>2</EM> <SPAN>共 3 页</SPAN></DIV>"
                       : "";
        const std::string page = "name" + std::to_string(n++) + ".html";
        runner.ServePage(page, FramePage({{"TITLE", c.title}, {"NAV", nav}}));
        PageTask parse;
        LoadRecord r = runner.LoadAndCollect(parse, runner.PageUrl(page), true);
        EXPECT_EQ(r.result, 0);
        const fs::path dir = c.folder.empty() ? runner.SaveDir() : runner.SaveDir() / c.folder;
        EXPECT_EQ(DiskPath(r.outPath), dir / c.file);
        EXPECT_EQ(PageFiles(dir), std::set<std::string>{c.file});
    }
}

} // namespace
