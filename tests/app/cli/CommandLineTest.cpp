// `skarrow --grab` end to end: the built program, copied with the
// stylesheets and a config.ini of the test's own into a folder of its own,
// crawls the fixture forum on loopback. Checked: the status lines on
// standard output, the exit status, the saved pages and pictures, tolm.log.
#include "ChildProcess.h"

#include "app/ProgramInfo.h"
#include "core/settings/CGrabConfig.h"
#include "platform/text/CodePage.h"
#include "platform/zip/ZipArchive.h"
#include "support/FixtureForum.h"
#include "support/RawLoopbackServer.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Kind = FixtureForum::PictureKind;

struct RunResult {
    int exitStatus = -1;
    std::vector<std::string> texts; // status texts without the time stamp
    std::vector<std::string> raw;   // lines as printed (UTF-8)
    // The closing summary, kept out of texts; its place, just
    // before "抓取线程停止", is checked.
    std::string summary;
    size_t summaryAt = 0;
    std::string errors;
};

// "2011-03-15 09:05:07" + four blanks + text.
const std::regex kStatusLine(R"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})    (.*)$)");

std::string Readable(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

bool HasText(const std::string& line, const std::string& prefix)
{
    std::smatch m;
    return std::regex_match(line, m, kStatusLine) && m[2].str().rfind(prefix, 0) == 0;
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Prog());
        fs::create_directories(Work());
        fs::create_directories(Out());
        fs::copy_file(SKARROW_BINARY, Prog() / "skarrow");
        for (const char* css : {"page4.css", "nav.css", "shangjia_css.css"})
            fs::copy_file(fs::path(SKARROW_RES_DIR) / css, Prog() / css);
        WriteConfig({});
    }

    fs::path Prog() const { return root.path() / "prog"; }
    fs::path Work() const { return root.path() / "work"; }
    fs::path Out() const { return root.path() / "out"; }
    fs::path Home() const { return root.path() / "home"; }
    // The save folder as the program names it ('/').
    std::string OutText() const { return root.text() + "/out"; }
    std::string OutPath(const std::string& name) const { return OutText() + "/" + name; }
    fs::path OnDisk(const std::string& name) const { return Out() / name; }

    // config.ini beside the program: the save folder plus the given keys,
    // each in its section of the settings table.
    void WriteConfig(const std::map<std::string, std::string>& keys)
    {
        std::string general = "[general]\r\nsave_dir=" + OutText() + "\r\n";
        std::string advanced = "[advanced]\r\n";
        std::string network = "[network]\r\n";
        for (const auto& entry : keys) {
            const std::string& key = entry.first;
            std::string line = key + "=" + entry.second + "\r\n";
            const auto row = std::find_if(SettingKeys().begin(), SettingKeys().end(),
                                          [&](const SettingKey& k) { return key == k.key; });
            const std::string section = row != SettingKeys().end() ? row->section : "general";
            if (section == "advanced")
                advanced += line;
            else if (section == "network")
                network += line;
            else
                general += line;
        }
        WriteFileBytes(Prog() / "config.ini", general + advanced + network);
    }

    std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& args,
                                        std::map<std::string, std::string> env = {},
                                        bool stderrTerminal = false)
    {
        env.emplace("LC_ALL", "C.UTF-8");
        // A home of the test's own; empty XDG variables count as unset.
        env.emplace("HOME", Home().string());
        env.emplace("XDG_CONFIG_HOME", "");
        env.emplace("XDG_STATE_HOME", "");
        env.emplace("SKARROW_STALL_SECONDS", "2");
        return std::make_unique<ChildProcess>((Prog() / "skarrow").string(), args, Work().string(),
                                              env, stderrTerminal);
    }

    RunResult Finish(ChildProcess& child)
    {
        RunResult r;
        r.exitStatus = child.Wait();
        r.raw = child.Lines();
        r.errors = child.Errors();
        for (const std::string& line : r.raw) {
            std::smatch m;
            EXPECT_TRUE(std::regex_match(line, m, kStatusLine)) << "not a status line: " << line;
            if (m.empty())
                continue;
            std::string text = m[2].str();
            if (text.rfind("抓取结束：", 0) == 0 || text.rfind("抓取被停止：", 0) == 0) {
                EXPECT_EQ(r.summary, "") << "a second summary";
                // The time taken varies: "用时 T".
                const size_t at = text.find("用时 ");
                const size_t end = text.find("，", at);
                if (at != std::string::npos && end != std::string::npos)
                    text.replace(at, end - at, "用时 T");
                r.summary = text;
                r.summaryAt = r.texts.size();
            } else {
                r.texts.push_back(text);
            }
        }
        // Quiet runs show no "抓取线程停止".
        if (!r.summary.empty() && r.summaryAt < r.texts.size()) {
            EXPECT_EQ(r.texts[r.summaryAt], "抓取线程停止");
        }
        return r;
    }

    RunResult Grab(const std::vector<std::string>& urls)
    {
        std::vector<std::string> args{"--grab"};
        args.insert(args.end(), urls.begin(), urls.end());
        auto child = Start(args);
        return Finish(*child);
    }

    // Portable (config.ini beside the program): the log is there too.
    std::string Log() const { return ReadFileBytes(Prog() / "tolm.log"); }

    TempDir root;
    FixtureForum forum;
    const std::string title = "江南旧梦：外婆的小镇_闲聊茶馆_Ombrel社区";
};

// ---- Whole threads ------------------------------------------------------------------

TEST_F(CommandLineTest, MultiPageThreadFromPageOne)
{
    FixtureForum::Thread thread;
    thread.pages = 3;
    forum.AddThread(thread);
    const std::string start = forum.PageUrl("5120", 1);
    RunResult r = Grab({start});

    const std::vector<std::string> expected = {
        "启动抓取线程",
        "正在尝试抓取帖子：" + start,
        "正在分析和获取帖子分页等相关数据...",
        "抓取第 2 页: " + OutPath(title + "_2.html"),
        "抓取第 3 页: " + OutPath(title + "_3.html"),
        "抓取线程停止",
    };
    EXPECT_EQ(r.texts, expected) << Readable(r.texts) << r.errors;
    EXPECT_EQ(r.exitStatus, 0);
    for (const char* suffix : {"", "_2", "_3"})
        EXPECT_TRUE(fs::exists(OnDisk(title + suffix + ".html"))) << suffix;
    std::string page3 = ReadFileBytes(OnDisk(title + "_3.html"));
    EXPECT_NE(page3.find(FixtureForum::StarterMarker(3)), std::string::npos);
    // The stylesheets beside the program are copied beside the pages.
    for (const char* css : {"page4.css", "nav.css", "shangjia_css.css"})
        EXPECT_EQ(ReadFileBytes(Out() / css), ReadFileBytes(Prog() / css)) << css;
    // A clean run has nothing to log: no log file anywhere.
    EXPECT_FALSE(fs::exists(Prog() / "tolm.log"));
    EXPECT_FALSE(fs::exists(Work() / "tolm.log"));
}

TEST_F(CommandLineTest, MiddlePageWithOnlyTheStarter)
{
    FixtureForum::Thread thread;
    thread.pages = 4;
    forum.AddThread(thread);
    WriteConfig({{"only_lz", "1"}});
    const std::string start = forum.PageUrl("5120", 3);
    RunResult r = Grab({start});

    const std::vector<std::string> expected = {
        "启动抓取线程",
        "正在尝试抓取帖子：" + start,
        "正在分析和获取帖子分页等相关数据...",
        "抓取第 3 页: " + OutPath(title + "_3.html"),
        "抓取第 4 页: " + OutPath(title + "_4.html"),
        "抓取线程停止",
    };
    EXPECT_EQ(r.texts, expected) << Readable(r.texts) << r.errors;
    EXPECT_EQ(r.exitStatus, 0);
    // The first page was read for the starter's name, never saved.
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", 1)), 1);
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", 2)), 0);
    std::string page4 = ReadFileBytes(OnDisk(title + "_4.html"));
    EXPECT_NE(page4.find(FixtureForum::StarterMarker(4)), std::string::npos);
    EXPECT_EQ(page4.find(FixtureForum::OtherMarker(4)), std::string::npos);
}

TEST_F(CommandLineTest, SinglePageWithPictures)
{
    FixtureForum::Thread thread;
    thread.pictures[1] = {{"bridge.jpg", Kind::Ok},
                          {"gone.jpg", Kind::Missing},
                          {"teahouse.jpg", Kind::Redirect},
                          {"bridge.jpg", Kind::Ok}};
    forum.AddThread(thread);
    const std::string start = forum.PageUrl("5120", 1);
    RunResult r = Grab({start});

    const std::vector<std::string> expected = {
        "启动抓取线程",
        "正在尝试抓取帖子：" + start,
        "正在分析和获取帖子分页等相关数据...",
        "-->正在抓取该分页包含的图片: " + forum.PictureUrl("bridge.jpg"),
        "-->图片抓取完毕",
        "-->正在抓取该分页包含的图片: " + forum.PictureUrl("gone.jpg"),
        "-->图片抓取失败（HTTP 404）",
        "-->正在抓取该分页包含的图片: " + forum.PictureUrl("teahouse.jpg"),
        "-->图片抓取完毕",
        // The same picture again: already saved, not requested.
        "-->图片已保存过，不再抓取: " + forum.PictureUrl("bridge.jpg"),
        "仅一页需要抓取,第 1 页抓取完毕：" + OutPath(title + ".html"),
        "抓取线程停止",
    };
    EXPECT_EQ(r.texts, expected) << Readable(r.texts) << r.errors;
    // A missing picture does not fail the task; the run says so (3).
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(r.summary,
              "抓取结束：帖子保存 1 个、失败 0 个，写入 1 页，图片保存 2 张、跳过 1 张、失败 "
              "1 张，用时 T，保存目录：" +
                  OutText());
    EXPECT_EQ(ReadFileBytes(Out() / "image" / "bridge.jpg"),
              FixtureForum::PictureBytes("bridge.jpg"));
    EXPECT_EQ(ReadFileBytes(Out() / "image" / "teahouse.jpg"),
              FixtureForum::PictureBytes("teahouse.jpg"));
    EXPECT_FALSE(fs::exists(Out() / "image" / "gone.jpg"));
    // tolm.log beside the program: time stamp, tab, the downloader's line;
    // UTF-8 with LF.
    const std::regex logLine("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\t(.*)$");
    std::string log = Log();
    std::smatch m;
    std::string first = log.substr(0, log.find('\n'));
    ASSERT_TRUE(std::regex_match(first, m, logLine)) << log;
    EXPECT_EQ(m[1].str(), "下载" + forum.PictureUrl("gone.jpg") + "出错 404");
    EXPECT_EQ(log.find('\r'), std::string::npos);
}

TEST_F(CommandLineTest, TextModeSavesTextAndNoPictures)
{
    FixtureForum::Thread thread;
    thread.pictures[1] = {{"bridge.jpg", Kind::Ok}};
    forum.AddThread(thread);
    WriteConfig({{"only_text", "1"}});
    RunResult r = Grab({forum.PageUrl("5120", 1)});
    ASSERT_GE(r.texts.size(), 2u);
    EXPECT_EQ(r.texts[r.texts.size() - 2],
              "仅一页需要抓取,第 1 页抓取完毕：" + OutPath(title + ".txt"));
    EXPECT_EQ(r.exitStatus, 0);
    std::string text = ReadFileBytes(OnDisk(title + ".txt"));
    EXPECT_NE(text.find(FixtureForum::StarterMarker(1)), std::string::npos);
    EXPECT_EQ(text.find("<DIV"), std::string::npos);
    EXPECT_EQ(forum.RequestCount("/img/bridge.jpg"), 0);
    EXPECT_FALSE(fs::exists(Out() / "image"));
}

TEST_F(CommandLineTest, SavedFilesAreUtf8AndKeepCharactersOutsideGbk)
{
    // An emoji and a rare ideograph (CJK extension B): GB18030 four-byte
    // sequences in a GBK page, plain UTF-8 in a UTF-8 page.
    const std::string rare = "雨😀𠀀";
    const std::string declared = "<meta charset=\"utf-8\">";
    struct Case {
        const char* label;
        bool utf8Page; // charset only in the HTTP header
        bool text;
    } cases[] = {
        {"GBK page declaring gb2312, HTML", false, false},
        {"GBK page declaring gb2312, text", false, true},
        {"UTF-8 page, charset from the HTTP header, HTML", true, false},
        {"UTF-8 page, charset from the HTTP header, text", true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FixtureForum::Thread thread;
        thread.id = std::to_string(7000 + n++);
        thread.title = "罕字" + thread.id;
        thread.starterText = rare;
        thread.utf8Pages = c.utf8Page;
        forum.AddThread(thread);
        WriteConfig({{"only_text", c.text ? "1" : "0"}});
        RunResult r = Grab({forum.PageUrl(thread.id, 1)});
        ASSERT_EQ(r.exitStatus, 0) << Readable(r.texts) << r.errors;

        const std::string file = ReadFileBytes(OnDisk(thread.title + "_" + thread.board +
                                                      "_Ombrel社区" + (c.text ? ".txt" : ".html")));
        EXPECT_TRUE(codepage::IsValidUtf8(file));
        EXPECT_NE(file.find(rare + (c.text ? "\n" : "<br>")), std::string::npos) << file;
        EXPECT_NE(file.find("外婆的小镇，第1段。"), std::string::npos);
        if (c.text) {
            EXPECT_EQ(file.find('\r'), std::string::npos);
            EXPECT_EQ(file.find(declared), std::string::npos);
        } else {
            // One declaration, first in the head; the forum's is gone.
            EXPECT_EQ(file.find(declared), file.find("<head>") + 6) << file.substr(0, 300);
            EXPECT_EQ(file.find(declared), file.rfind(declared));
            EXPECT_EQ(file.find("gb2312"), std::string::npos);
        }
    }
}

// ---- The thread read as one -----------------------------------------------------

TEST_F(CommandLineTest, EpubOptionWritesTheBookBesideTheLinkedPages)
{
    FixtureForum::Thread thread;
    thread.pages = 3;
    thread.pictures[2] = {{"bridge.jpg", Kind::Ok}};
    forum.AddThread(thread);
    RunResult r = Finish(*Start({"--grab", forum.PageUrl("5120", 1), "--epub"}));
    EXPECT_EQ(r.exitStatus, 0) << Readable(r.texts) << r.errors;
    const std::string bookLine = "已生成电子书：" + OutPath(title + ".epub");
    EXPECT_NE(std::find(r.texts.begin(), r.texts.end(), bookLine), r.texts.end())
        << Readable(r.texts);
    // Without --epub (and epub=0 in config.ini) no book, but the index.
    EXPECT_TRUE(fs::exists(OnDisk(title + "_目录.html")));

    platform::ZipReader book;
    ASSERT_TRUE(book.Open(OnDisk(title + ".epub").string())) << book.Error();
    for (int page = 1; page <= 3; ++page) {
        const std::string chapter =
            book.Read("EPUB/chapter-" + std::to_string(page) + ".xhtml").value_or("");
        EXPECT_NE(chapter.find(FixtureForum::StarterMarker(page)), std::string::npos) << page;
    }
    EXPECT_FALSE(book.Read("EPUB/chapter-4.xhtml").has_value());
    EXPECT_EQ(book.Read("EPUB/images/1.jpg").value_or(""),
              FixtureForum::PictureBytes("bridge.jpg"));

    fs::remove(OnDisk(title + ".epub"));
    RunResult plain = Grab({forum.PageUrl("5120", 1)});
    EXPECT_EQ(plain.exitStatus, 0) << Readable(plain.texts) << plain.errors;
    EXPECT_FALSE(fs::exists(OnDisk(title + ".epub")));
    EXPECT_EQ(std::find(plain.texts.begin(), plain.texts.end(), bookLine), plain.texts.end());
}

// ---- Failures: the task ends, the run goes on, the exit status says so ---------------

TEST_F(CommandLineTest, FailedTasksAndTheExitStatus)
{
    FixtureForum::Thread good;
    forum.AddThread(good);
    const std::string goodUrl = forum.PageUrl("5120", 1);
    const std::string refused = FixtureForum::RefusedUrl();
    struct Case {
        const char* name;
        std::string task;
        std::string line;
    };
    const Case cases[] = {
        {"no thread page", forum.NotThreadUrl(),
         "分析帖子" + forum.NotThreadUrl() +
             "时发生错误，抓取失败。错误码： 10，错误描述：不是一个合法的Ombrel帖子地址"},
        {"refused port", refused, "无法打开帖子页面：" + refused + "，抓取失败（连接被拒绝）"},
        // Held for SKARROW_STALL_SECONDS (2) without an answer.
        {"stalled server", forum.StalledUrl(),
         "无法打开帖子页面：" + forum.StalledUrl() + "，抓取失败（超时）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each failure as it comes, without retries (they have their tests).
        RunResult r = Grab({"--retries", "0", c.task, goodUrl});
        const std::vector<std::string> expected = {
            "启动抓取线程",
            "正在尝试抓取帖子：" + c.task,
            c.line,
            "正在尝试抓取帖子：" + goodUrl,
            "正在分析和获取帖子分页等相关数据...",
            "仅一页需要抓取,第 1 页抓取完毕：" + OutPath(title + ".html"),
            "抓取线程停止",
        };
        EXPECT_EQ(r.texts, expected) << Readable(r.texts) << r.errors;
        EXPECT_EQ(r.exitStatus, 1);
    }
}

TEST_F(CommandLineTest, StalledPictureDoesNotHoldTheCrawl)
{
    FixtureForum::Thread thread;
    thread.pictures[1] = {{"stuck.jpg", Kind::Stalled}, {"after.jpg", Kind::Ok}};
    forum.AddThread(thread);
    RunResult r = Grab({"--retries", "0", forum.PageUrl("5120", 1)});
    ASSERT_EQ(r.texts.size(), 9u) << Readable(r.texts);
    const std::vector<std::string> pictures(r.texts.begin() + 3, r.texts.end() - 2);
    const std::vector<std::string> expected = {
        "-->正在抓取该分页包含的图片: " + forum.PictureUrl("stuck.jpg"),
        "-->图片抓取失败（操作超时）",
        "-->正在抓取该分页包含的图片: " + forum.PictureUrl("after.jpg"),
        "-->图片抓取完毕",
    };
    EXPECT_EQ(pictures, expected) << Readable(r.texts);
    // Saved, but a picture failed.
    EXPECT_EQ(r.exitStatus, 3);
    // The log is UTF-8.
    EXPECT_NE(Log().find("无法下载 " + forum.PictureUrl("stuck.jpg") + ", 错误码：12002"),
              std::string::npos)
        << Log();
}

TEST_F(CommandLineTest, ControlCharactersNeverReachTheTerminal)
{
    // An address carrying a line end and an escape sequence stays one
    // status line, blanks in their place.
    const std::string address = forum.Url("/thread/a\x1b[2Jb\nc.shtml");
    RunResult r = Grab({address});
    ASSERT_GE(r.texts.size(), 2u) << Readable(r.texts);
    EXPECT_EQ(r.texts[1], "正在尝试抓取帖子：" + forum.Url("/thread/a [2Jb c.shtml"));
    for (const std::string& line : r.raw)
        EXPECT_EQ(line.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.exitStatus, 1);
}

// ---- Ctrl-C --------------------------------------------------------------------------

TEST_F(CommandLineTest, InterruptDuringPicturesStopsLikeTheStopButton)
{
    // The first picture stalls (for SKARROW_STALL_SECONDS), so the signal
    // arrives while it is being fetched.
    FixtureForum::Thread thread;
    thread.pages = 2;
    thread.pictures[1] = {{"stuck.jpg", Kind::Stalled}, {"next.jpg", Kind::Ok}};
    forum.AddThread(thread);
    const std::string start = forum.PageUrl("5120", 1);
    // A closed terminal (SIGHUP) stops the run as Ctrl-C does.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        // One picture at a time: the crawl waits for the stuck picture,
        // whose line is on the terminal while it is fetched.
        forum.Server().ClearRequests();
        auto child = Start({"--grab", "-j", "1", start, forum.PageUrl("5120", 2)});
        ASSERT_TRUE(child->WaitForLine(
            [](const std::string& line) { return HasText(line, "-->正在抓取该分页包含的图片"); }));
        child->Signal(signal);
        RunResult r = Finish(*child);
        const std::vector<std::string> expected = {
            "启动抓取线程",
            "正在尝试抓取帖子：" + start,
            "正在分析和获取帖子分页等相关数据...",
            "-->正在抓取该分页包含的图片: " + forum.PictureUrl("stuck.jpg"),
            "用户停止抓取，正在停止...",
            "-->图片抓取失败（操作已取消）",
            "抓取线程停止",
        };
        EXPECT_EQ(r.texts, expected) << Readable(r.texts) << r.errors;
        // Stopped before every task ran.
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.summary.rfind("抓取被停止：帖子保存 1 个、失败 0 个", 0), 0u) << r.summary;
        EXPECT_EQ(forum.RequestCount("/img/next.jpg"), 0);
        EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", 2)), 0);
    }

    // Several at a time: the pictures' lines wait for their turn, so the
    // signal comes once the stuck picture has been asked for. Nothing of
    // the pictures in flight is told as done, none of them leaves a file.
    forum.Server().ClearRequests();
    auto child = Start({"--grab", "-j", "4", start, forum.PageUrl("5120", 2)});
    for (int i = 0; i < 500 && forum.RequestCount("/img/stuck.jpg") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(forum.RequestCount("/img/stuck.jpg"), 1);
    child->Signal(SIGINT);
    RunResult r = Finish(*child);
    ASSERT_GE(r.texts.size(), 4u) << Readable(r.texts);
    EXPECT_EQ(r.texts.back(), "抓取线程停止") << Readable(r.texts);
    EXPECT_EQ(std::count(r.texts.begin(), r.texts.end(), "用户停止抓取，正在停止..."), 1)
        << Readable(r.texts);
    for (const std::string& line : r.texts)
        EXPECT_FALSE(HasText(line, "stuck.jpg") && HasText(line, "完毕")) << line;
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.summary.rfind("抓取被停止：", 0), 0u) << r.summary;
    EXPECT_FALSE(fs::exists(Out() / "image" / "stuck.jpg"));
    for (const auto& entry : fs::recursive_directory_iterator(Out()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(CommandLineTest, SecondInterruptEndsAtOnce)
{
    FixtureForum::Thread thread;
    thread.pictures[1] = {{"stuck.jpg", Kind::Stalled}};
    forum.AddThread(thread);
    // A long bound: only the second Ctrl-C can end this run early. One
    // picture at a time, so its line shows while it is fetched.
    auto child =
        Start({"--grab", "-j", "1", forum.PageUrl("5120", 1)}, {{"SKARROW_STALL_SECONDS", "600"}});
    ASSERT_TRUE(child->WaitForLine(
        [](const std::string& line) { return HasText(line, "-->正在抓取该分页包含的图片"); }));
    child->Signal(SIGINT);
    ASSERT_TRUE(child->WaitForLine(
        [](const std::string& line) { return HasText(line, "用户停止抓取，正在停止..."); }));
    child->Signal(SIGINT);
    EXPECT_EQ(child->Wait(), 130);
    for (const std::string& line : child->Lines())
        EXPECT_FALSE(HasText(line, "抓取线程停止"));
}

// ---- Usage -----------------------------------------------------------------------------

TEST_F(CommandLineTest, UsageAndExitStatus)
{
    struct Case {
        std::vector<std::string> args;
        int exitStatus;
        const char* inOutput; // UTF-8 text expected on stdout ("" = stdout empty)
        const char* inErrors; // UTF-8 text expected on stderr ("" = stderr empty)
    };
    const Case cases[] = {
        {{"--help"}, 0, "--grab", ""},
        {{"--help"}, 0, "--epub", ""},
        {{"--version"}, 0, kProgramTitle, ""},
        {{"--grab"}, 2, "", "--grab"},
        {{"--bogus"}, 2, "", "--bogus"},
        {{"--grab", "http://127.0.0.1:1/x", "--bogus"}, 2, "", "--bogus"},
        {{"-"}, 2, "", "--grab"}, // an address without --grab
        {{"--grab", "--min-text", "many", "x"}, 2, "", "--min-text"},
        {{"--grab", "x", "--min-text"}, 2, "", "--min-text"},
        {{"--grab", "--text=1", "x"}, 2, "", "--text"},
        {{"--grab", "-x", "x"}, 2, "", "-x"},
        {{"--grab", "-o", "", "x"}, 2, "", "--output"},
        {{"-i", "no-such-list.txt"}, 2, "", "no-such-list.txt"},
        {{"-q"}, 2, "", "--grab"},
        // Numbers outside their range are refused with the range.
        {{"--grab", "-j", "0", "x"}, 2, "", "1 到 16"},
        {{"--grab", "-j17", "x"}, 2, "", "1 到 16"},
        {{"--grab", "--connections=-1", "x"}, 2, "", "1 到 16"},
        {{"--grab", "--until-page", "0", "x"}, 2, "", "--until-page"},
        {{"--grab", "--until-page", "x"}, 2, "", "--until-page"},
        {{"--grab", "--no-epub=1", "x"}, 2, "", "--no-epub"},
        {{"--help"}, 0, "--no-epub", ""},
        {{"--help"}, 0, "--until-page N", ""},
        {{"--help"}, 0, "--cookies-from-browser", ""},
        {{"--help"}, 0, "--limit-rate", ""},
        {{"--grab", "--cookies", "no-such-cookies.txt", "x"}, 2, "", "no-such-cookies.txt"},
        {{"--grab", "--cookies-from-browser", "netscape", "x"}, 2, "", "netscape"},
        // The test's home has no browser profile.
        {{"--grab", "--cookies-from-browser", "firefox", "x"}, 2, "", "profiles.ini"},
        {{"--grab", "--limit-rate", "fast", "x"}, 2, "", "--limit-rate"},
        {{"--grab", "--proxy", "ftp://p", "x"}, 2, "", "--proxy"},
        {{"--grab", "--retries", "-1", "x"}, 2, "", "--retries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] + " ..." : ""));
        auto child = Start(c.args);
        int status = child->Wait();
        EXPECT_EQ(status, c.exitStatus);
        std::string out;
        for (const std::string& line : child->Lines())
            out += line + "\n";
        if (*c.inOutput)
            EXPECT_NE(out.find(c.inOutput), std::string::npos) << out;
        else
            EXPECT_EQ(out, "");
        if (*c.inErrors) {
            EXPECT_NE(child->Errors().find(c.inErrors), std::string::npos) << child->Errors();
            // Bad usage is one line.
            const std::string errors = child->Errors();
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        } else
            EXPECT_EQ(child->Errors(), "");
    }
    // Nothing was crawled, so no log was written.
    EXPECT_FALSE(fs::exists(Work() / "tolm.log"));
    EXPECT_FALSE(fs::exists(Prog() / "tolm.log"));

    // Addresses without --grab open the window; without a display that is
    // a clear message and the usage status, not an abort.
    auto child = Start({"http://127.0.0.1:1/x"},
                       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
    EXPECT_EQ(child->Wait(), 2);
    EXPECT_NE(child->Errors().find("skarrow --grab"), std::string::npos) << child->Errors();
}

TEST_F(CommandLineTest, SaveFolderRules)
{
    FixtureForum::Thread thread;
    forum.AddThread(thread);
    const std::string url = forum.PageUrl("5120", 1);
    WriteFileBytes(root.path() / "file", "x");
    struct Case {
        const char* label;
        std::string saveDir; // save_dir in config.ini
        fs::path folder;     // where the page must land; empty: nowhere
        std::string failure; // the status line of a failed task
    } cases[] = {
        {"none set: the current folder", "", Work(), ""},
        {"home, missing parents made", "~/帖子/存档", Home() / "帖子/存档", ""},
        {"old backslashes", root.text() + "\\a\\\\b\\", root.path() / "a/b", ""},
        {"cannot be made",
         root.text() + "/file/sub",
         {},
         "无法创建保存目录：" + root.text() + "/file/sub，抓取失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFileBytes(Prog() / "config.ini", "[general]\nsave_dir=" + c.saveDir + "\n");
        RunResult r = Grab({url});
        if (c.folder.empty()) {
            EXPECT_EQ(r.exitStatus, 1);
            ASSERT_GE(r.texts.size(), 3u) << Readable(r.texts);
            EXPECT_EQ(r.texts[2], c.failure) << Readable(r.texts);
        } else {
            EXPECT_EQ(r.exitStatus, 0) << Readable(r.texts) << r.errors;
            EXPECT_TRUE(fs::exists(c.folder / (title + ".html")));
        }
    }
}

// ---- Updating saved threads ----------------------------------------------------------

// Request counts of the thread's pages 1..pages, and of the given pictures.
std::vector<int> PageRequests(const FixtureForum& forum, int pages)
{
    std::vector<int> counts;
    for (int page = 1; page <= pages; ++page)
        counts.push_back(forum.RequestCount(FixtureForum::PagePath("5120", page)));
    return counts;
}

TEST_F(CommandLineTest, GrowingThreadUpdatedFromItsLastSavedPage)
{
    // Only the starter's posts: a continued task knows the starter from the
    // record and needs no detour to page 1.
    WriteConfig({{"only_lz", "1"}});
    FixtureForum::Thread thread;
    thread.pages = 2;
    thread.pictures[1] = {{"one.jpg", Kind::Ok}};
    thread.pictures[2] = {{"two.jpg", Kind::Ok}};
    forum.AddThread(thread);
    RunResult first = Grab({forum.PageUrl("5120", 1)});
    ASSERT_EQ(first.exitStatus, 0) << Readable(first.texts) << first.errors;

    // The record: hidden folder, one file, the pages and the starter.
    std::vector<fs::path> records;
    for (const auto& e : fs::directory_iterator(Out() / ".skarrow"))
        records.push_back(e.path());
    ASSERT_EQ(records.size(), 1u);
    const std::string record = ReadFileBytes(records[0]);
    EXPECT_NE(record.find("\"number\": 2"), std::string::npos) << record;
    EXPECT_NE(record.find(forum.PageUrl("5120", 2)), std::string::npos) << record;
    EXPECT_NE(record.find(thread.starter), std::string::npos) << record;

    // The thread grows by two pages (page 2 now links on), with a new picture;
    // the starter's posts gain a line, so page 2 saved again changes.
    thread.pages = 4;
    thread.starterText = "（补记）";
    thread.pictures[3] = {{"three.jpg", Kind::Ok}};
    forum.AddThread(thread);
    forum.Server().ClearRequests();
    RunResult update = Finish(*Start({"--update"}));
    EXPECT_EQ(update.exitStatus, 0) << Readable(update.texts) << update.errors;
    EXPECT_EQ(PageRequests(forum, 4), (std::vector<int>{0, 1, 1, 1})) << Readable(update.texts);
    // The task starts where it continues, and ends saying what it changed;
    // the summary counts it.
    const std::vector<std::string>& lines = update.texts;
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "正在尝试抓取帖子：" + forum.PageUrl("5120", 2)),
        lines.end())
        << Readable(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "新增 2 页、更新 1 页"), lines.end())
        << Readable(lines);
    EXPECT_NE(update.summary.find("写入 3 页（新增 2 页、更新 1 页）"), std::string::npos)
        << update.summary;
    EXPECT_EQ(forum.RequestCount("/img/one.jpg"), 0);
    EXPECT_EQ(forum.RequestCount("/img/three.jpg"), 1);
    const std::string page4 = ReadFileBytes(OnDisk(title + "_4.html"));
    EXPECT_NE(page4.find(FixtureForum::StarterMarker(4)), std::string::npos);
    EXPECT_EQ(page4.find(FixtureForum::OtherMarker(4)), std::string::npos);

    // Nothing new: only the last page is loaded again.
    const fs::path last = OnDisk(title + "_4.html");
    struct Way {
        const char* name;
        std::vector<std::string> args;
        std::map<std::string, std::string> config;
    };
    const Way ways[] = {
        {"the save folder given", {"--update", Out().string()}, {{"only_lz", "1"}}},
        {"an address of the thread", {"--update", forum.PageUrl("5120", 2)}, {{"only_lz", "1"}}},
        {"the window's setting", {"--grab", forum.PageUrl("5120", 1)}, {{"continue_saved", "1"}}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        WriteConfig(way.config);
        forum.Server().ClearRequests();
        RunResult again = Finish(*Start(way.args));
        EXPECT_EQ(again.exitStatus, 0) << Readable(again.texts) << again.errors;
        EXPECT_EQ(PageRequests(forum, 4), (std::vector<int>{0, 0, 0, 1})) << Readable(again.texts);
        EXPECT_EQ(ReadFileBytes(last), page4);
        EXPECT_NE(std::find(again.texts.begin(), again.texts.end(), "无更新"), again.texts.end())
            << Readable(again.texts);
        EXPECT_NE(again.summary.find("（新增 0 页、更新 0 页）"), std::string::npos)
            << again.summary;
    }
}

TEST_F(CommandLineTest, BrokenOffRunContinuedAndUnknownThreadsCrawledAsUsual)
{
    FixtureForum::Thread thread;
    thread.pages = 3;
    thread.stalledPages = {3};
    forum.AddThread(thread);
    RunResult first = Grab({forum.PageUrl("5120", 1)});
    EXPECT_EQ(first.exitStatus, 1) << Readable(first.texts);
    EXPECT_FALSE(fs::exists(OnDisk(title + "_3.html")));

    thread.stalledPages.clear();
    forum.Server().SetStall(FixtureForum::PagePath("5120", 3), LoopbackServer::Stall::None);
    forum.AddThread(thread);
    FixtureForum::Thread other;
    other.id = "6000";
    other.pages = 2;
    forum.AddThread(other);
    forum.Server().ClearRequests();
    RunResult update =
        Finish(*Start({"--update", forum.PageUrl("5120", 1), forum.PageUrl("6000", 1)}));
    EXPECT_EQ(update.exitStatus, 0) << Readable(update.texts) << update.errors;
    EXPECT_EQ(PageRequests(forum, 3), (std::vector<int>{0, 1, 1}));
    EXPECT_TRUE(fs::exists(OnDisk(title + "_3.html")));
    // No record: crawled from the address given.
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("6000", 1)), 1);
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("6000", 2)), 1);
}

TEST_F(CommandLineTest, UpdateWithoutRecordsSaysSo)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--update"},
          std::vector<std::string>{"--update", Work().string()}}) {
        auto child = Start(args);
        EXPECT_EQ(child->Wait(), 1);
        EXPECT_NE(child->Errors().find("没有保存过的帖子"), std::string::npos) << child->Errors();
    }
    auto both = Start({"--grab", "--update"});
    EXPECT_EQ(both->Wait(), 2);
}

// ---- Options -------------------------------------------------------------------------

// Every file under dir with its bytes.
std::map<std::string, std::string> Tree(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(dir))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        std::string& content = files[fs::relative(entry.path(), dir).string()];
        if (entry.path().extension() != ".epub") {
            content = ReadFileBytes(entry.path());
            continue;
        }
        // A book by its entries: its time stamps are those of the pages
        // it was made from, which differ from run to run.
        platform::ZipReader book;
        EXPECT_TRUE(book.Open(entry.path().string())) << book.Error();
        static const std::regex modified("<meta property=\"dcterms:modified\">[^<]*</meta>");
        for (const auto& e : book.Entries())
            content +=
                e.name + "\n" + std::regex_replace(book.Read(e.name).value_or(""), modified, "");
    }
    return files;
}

// A thread of three pages, the second without the starter's posts, a
// picture on the first: every setting's option changes what is saved of it.
// The address of its first page.
std::string AddThreadEveryOptionChanges(FixtureForum& forum)
{
    FixtureForum::Thread thread;
    thread.pages = 3;
    thread.pagesWithoutStarter = {2};
    thread.pictures[1] = {{"bridge.jpg", Kind::Ok}};
    forum.AddThread(thread);
    return forum.PageUrl("5120", 1);
}

// Each setting's option does for one run what its config.ini key does: the
// same files, different from a run with the defaults, and config.ini is
// left as it was.
TEST_F(CommandLineTest, SettingOptionsActLikeTheirKeys)
{
    const std::string start = AddThreadEveryOptionChanges(forum);
    const fs::path alt = Work() / "alt";
    const std::string altText = root.text() + "\\work\\alt";

    auto run = [&](const std::vector<std::string>& options) {
        fs::remove_all(Out());
        fs::remove_all(alt);
        fs::create_directories(Out());
        std::vector<std::string> args{"--grab"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(start);
        auto child = Start(args);
        RunResult r = Finish(*child);
        EXPECT_EQ(r.exitStatus, 0) << r.errors;
        return r;
    };
    WriteConfig({});
    run({});
    const auto defaults = Tree(Out());
    ASSERT_FALSE(defaults.empty());

    int rows = 0;
    for (const SettingKey& k : SettingKeys()) {
        if (k.longOption == nullptr)
            continue;
        ++rows;
        SCOPED_TRACE(k.longOption);
        std::map<std::string, std::string> keys;
        std::vector<std::string> options{k.longOption};
        const std::string key = k.key;
        // The network's settings change how the pages come, not what is
        // saved; the proxy has tests of its own (a proxy that counts).
        if (key == "proxy")
            continue;
        const bool network = std::string(k.section) == "network";
        const bool sameFiles = key == "connections" || network;
        const bool folder = KindOf(k) == SettingKind::Folder;
        if (std::holds_alternative<bool CGrabConfig::*>(k.member)) {
            keys[k.key] = std::string(k.defaultValue) == "1" ? "0" : "1";
        } else if (std::holds_alternative<int CGrabConfig::*>(k.member)) {
            // One connection must save exactly what several save; a second
            // between pages keeps the test short.
            const std::string value = key == "connections" || key == "wait" ? "1"
                                      : key == "retries"                    ? "5"
                                                                            : "100000";
            keys[k.key] = value;
            options.push_back(value);
        } else if (network) {
            std::string value = "100m";
            if (key == "cookies") {
                value = (Work() / "cookies.txt").string();
                WriteFileBytes(Work() / "cookies.txt", "# Netscape HTTP Cookie File\n");
            }
            keys[k.key] = value;
            options.push_back(value);
        } else {
            options.push_back("alt"); // relative to the current folder
        }
        for (const SettingKey& other : SettingKeys())
            if (k.alsoSets != nullptr && other.member == SettingKey::Member(k.alsoSets))
                keys[other.key] = "1";

        if (folder) {
            WriteConfig({});
            const std::string ini = ReadFileBytes(Prog() / "config.ini");
            run(options);
            EXPECT_EQ(Tree(alt), defaults);
            EXPECT_TRUE(Tree(Out()).empty());
            EXPECT_EQ(ReadFileBytes(Prog() / "config.ini"), ini);
            continue;
        }
        WriteConfig(keys);
        run({});
        const auto byKey = Tree(Out());
        WriteConfig({});
        const std::string ini = ReadFileBytes(Prog() / "config.ini");
        run(options);
        EXPECT_EQ(Tree(Out()), byKey);
        if (sameFiles)
            EXPECT_EQ(byKey, defaults);
        else
            EXPECT_NE(byKey, defaults);
        EXPECT_EQ(ReadFileBytes(Prog() / "config.ini"), ini);
    }
    EXPECT_EQ(rows, 15);
    (void)altText;
}

// Each opposite undoes for one run what config.ini (or its option earlier on
// the line) chose: the files are those of the defaults.
TEST_F(CommandLineTest, OppositeOptionsUndoConfigIniForOneRun)
{
    const std::string start = AddThreadEveryOptionChanges(forum);
    auto run = [&](const std::vector<std::string>& options) {
        fs::remove_all(Out());
        fs::create_directories(Out());
        std::vector<std::string> args{"--grab"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(start);
        RunResult r = Finish(*Start(args));
        EXPECT_EQ(r.exitStatus, 0) << r.errors;
        return Tree(Out());
    };
    WriteConfig({});
    const auto defaults = run({});
    ASSERT_FALSE(defaults.empty());

    int opposites = 0;
    for (const SettingKey& k : SettingKeys()) {
        const std::string opposite = OppositeOption(k);
        // The network's opposites change how the pages come, not what is
        // saved: the settings tests cover them.
        if (opposite.empty() || std::string(k.section) == "network")
            continue;
        ++opposites;
        SCOPED_TRACE(opposite);
        std::map<std::string, std::string> keys;
        std::vector<std::string> option{k.longOption};
        if (std::holds_alternative<bool CGrabConfig::*>(k.member)) {
            keys[k.key] = std::string(k.defaultValue) == "1" ? "0" : "1";
        } else {
            keys[k.key] = "100000";
            option.push_back("100000");
        }
        for (const SettingKey& other : SettingKeys())
            if (k.alsoSets != nullptr && other.member == SettingKey::Member(k.alsoSets))
                keys[other.key] = "1";
        // What the opposite leaves: the defaults, but a flag's opposite
        // leaves the flag its option also turned on (only the starter's
        // posts, for the skip).
        auto undone = defaults;
        const bool keepsAlso =
            k.alsoSets != nullptr && std::holds_alternative<bool CGrabConfig::*>(k.member);
        if (keepsAlso) {
            std::map<std::string, std::string> also = keys;
            also.erase(k.key);
            WriteConfig(also);
            undone = run({});
        }
        WriteConfig(keys);
        const auto byKey = run({});
        EXPECT_NE(byKey, undone) << "the key changes nothing: the case proves nothing";
        const std::string ini = ReadFileBytes(Prog() / "config.ini");
        EXPECT_EQ(run({opposite}), undone);
        EXPECT_EQ(ReadFileBytes(Prog() / "config.ini"), ini);
        // The later of the two wins.
        WriteConfig({});
        std::vector<std::string> both = option;
        both.push_back(opposite);
        EXPECT_EQ(run(both), undone);
        both = {opposite};
        both.insert(both.end(), option.begin(), option.end());
        EXPECT_EQ(run(both), byKey);
    }
    EXPECT_GE(opposites, 7);
}

// --until-page ends each thread's walk after that page: the pages after it
// are never asked for.
TEST_F(CommandLineTest, UntilPageSavesFromTheTasksPageUpToTheGivenOne)
{
    FixtureForum::Thread thread;
    thread.pages = 5;
    forum.AddThread(thread);
    RunResult r =
        Finish(*Start({"--grab", "-j", "4", "--until-page", "3", forum.PageUrl("5120", 2)}));
    EXPECT_EQ(r.exitStatus, 0) << Readable(r.texts) << r.errors;
    EXPECT_EQ(PageRequests(forum, 5), (std::vector<int>{0, 1, 1, 0, 0})) << Readable(r.texts);
    EXPECT_TRUE(fs::exists(OnDisk(title + "_2.html")));
    EXPECT_TRUE(fs::exists(OnDisk(title + "_3.html")));
    EXPECT_FALSE(fs::exists(OnDisk(title + "_4.html")));
    EXPECT_NE(r.summary.find("写入 2 页"), std::string::npos) << r.summary;
}

TEST_F(CommandLineTest, AddressesFromAFileOrStandardInputAndQuiet)
{
    FixtureForum::Thread one;
    forum.AddThread(one);
    FixtureForum::Thread two;
    two.id = "7000";
    two.title = "第二个帖子";
    forum.AddThread(two);
    const std::string list = "# threads to keep\n\n  " + forum.PageUrl("5120", 1) + "  \r\n" +
                             forum.PageUrl("7000", 1) + "\n";
    WriteFileBytes(Work() / "list.txt", list);

    auto child = Start({"-q", "-i", "list.txt"});
    RunResult r = Finish(*child);
    EXPECT_EQ(r.exitStatus, 0) << r.errors;
    // Quiet: the summary alone.
    EXPECT_TRUE(r.texts.empty()) << Readable(r.texts);
    EXPECT_EQ(r.summary.rfind("抓取结束：帖子保存 2 个、失败 0 个，写入 2 页", 0), 0u) << r.summary;
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("7000", 1)), 1);

    // Standard input; errors still show when quiet.
    auto piped = std::make_unique<ChildProcess>(
        "/bin/sh",
        std::vector<std::string>{"-c", "printf '%s\\n' \"$1\" \"$2\" | \"$0\" -q --input - --grab",
                                 (Prog() / "skarrow").string(), forum.PageUrl("5120", 1),
                                 forum.MissingUrl()},
        Work().string(), std::map<std::string, std::string>{{"LC_ALL", "C.UTF-8"}});
    RunResult q = Finish(*piped);
    EXPECT_EQ(q.exitStatus, 1);
    ASSERT_EQ(q.texts.size(), 1u) << Readable(q.texts);
    EXPECT_EQ(q.texts[0].rfind("无法打开帖子页面", 0) == 0 ||
                  q.texts[0].rfind("分析帖子", 0) == 0 ||
                  q.texts[0].rfind("提供了一个无效", 0) == 0,
              true)
        << Readable(q.texts);
    EXPECT_EQ(q.summary.rfind("抓取结束：帖子保存 1 个、失败 1 个", 0), 0u) << q.summary;
}

// ---- The progress line on a terminal ----------------------------------------------

TEST_F(CommandLineTest, ProgressLineOnlyOnATerminalAndNeverInTheStatusLines)
{
    FixtureForum::Thread thread;
    thread.pages = 3;
    thread.pictures[2] = {{"bridge.jpg", Kind::Ok}, {"gone.jpg", Kind::Missing}};
    forum.AddThread(thread);
    const std::string start = forum.PageUrl("5120", 1);
    struct Case {
        const char* name;
        bool terminal;
        bool quiet;
        bool progress; // a progress line is expected on standard error
    };
    const Case cases[] = {
        {"terminal", true, false, true},
        {"pipe", false, false, false},
        {"quiet terminal", true, true, false},
    };
    std::vector<std::string> plainTexts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh save folder: every run fetches the same.
        const std::string out = OutText() + "/" + c.name;
        std::vector<std::string> args{"--grab", "-o", out};
        if (c.quiet)
            args.push_back("-q");
        args.push_back(start);
        args.push_back(forum.MissingUrl());
        auto child = Start(args, {}, c.terminal);
        RunResult r = Finish(*child);
        EXPECT_EQ(r.exitStatus, 1) << r.errors;
        // Standard output is the same with and without the terminal.
        for (std::string& text : r.texts) {
            if (const std::size_t at = text.find(out); at != std::string::npos)
                text.replace(at, out.size(), "<out>");
        }
        if (!c.quiet && plainTexts.empty()) {
            plainTexts = r.texts;
        } else if (!c.quiet) {
            EXPECT_EQ(r.texts, plainTexts) << Readable(r.texts);
        }
        if (!c.progress) {
            EXPECT_EQ(r.errors, "");
            continue;
        }
        // Every drawing starts at the line's start and erases the rest of
        // the old one; the last thing written wipes the line.
        const std::string draws = r.errors;
        EXPECT_EQ(draws.find('\n'), std::string::npos) << draws;
        ASSERT_GE(draws.size(), 4u);
        EXPECT_EQ(draws.substr(draws.size() - 4), "\r\033[K") << draws;
        for (const char* shown : {"\r帖子 1/2：第 2/3 页，图片 0 张\033[K",
                                  "\r帖子 1/2：第 2/3 页，图片 1 张（失败 1 张）\033[K",
                                  "\r帖子 1/2：第 3/3 页，图片 1 张（失败 1 张）\033[K",
                                  "\r帖子 2/2，图片 0 张\033[K"}) {
            const std::string utf8 = shown;
            EXPECT_NE(draws.find(utf8), std::string::npos) << utf8 << "\nin\n" << draws;
        }
        std::size_t pieces = 0;
        for (std::size_t at = draws.find('\r'); at != std::string::npos;
             at = draws.find('\r', at + 1)) {
            const std::size_t end = draws.find('\r', at + 1);
            const std::string piece =
                draws.substr(at, end == std::string::npos ? std::string::npos : end - at);
            EXPECT_TRUE(piece == "\r\033[K" ||
                        (piece.rfind("\r帖子 ", 0) == 0 && piece.size() > 4 &&
                         piece.substr(piece.size() - 3) == "\033[K"))
                << piece;
            ++pieces;
        }
        EXPECT_EQ(draws[0], '\r');
        EXPECT_GT(pieces, 6u);
    }
}

TEST_F(CommandLineTest, ExitStatuses)
{
    FixtureForum::Thread whole;
    whole.pictures[1] = {{"bridge.jpg", Kind::Ok}};
    forum.AddThread(whole);
    FixtureForum::Thread holes;
    holes.id = "7000";
    holes.pictures[1] = {{"gone.jpg", Kind::Missing}};
    forum.AddThread(holes);
    struct Case {
        std::vector<std::string> urls;
        int exitStatus;
    };
    const Case cases[] = {
        {{forum.PageUrl("5120", 1)}, 0},
        {{forum.PageUrl("5120", 1), forum.PageUrl("7000", 1)}, 3},
        {{forum.PageUrl("7000", 1), forum.MissingUrl()}, 1},
        {{FixtureForum::RefusedUrl()}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.urls.back());
        EXPECT_EQ(Grab(c.urls).exitStatus, c.exitStatus);
    }
}

TEST_F(CommandLineTest, StoppedBeforeTheFirstPageCountsNoSavedThread)
{
    auto child = Start({"--grab", forum.StalledUrl()}, {{"SKARROW_STALL_SECONDS", "600"}});
    ASSERT_TRUE(child->WaitForLine(
        [](const std::string& line) { return HasText(line, "正在尝试抓取帖子"); }));
    child->Signal(SIGINT);
    RunResult r = Finish(*child);
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.summary.rfind("抓取被停止：帖子保存 0 个、失败 0 个，写入 0 页", 0), 0u)
        << r.summary;
}

// A write past the file size limit fails like a full disk: reported, and
// the program ends as after any failed task, not killed by SIGXFSZ.
TEST_F(CommandLineTest, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProgram)
{
    FixtureForum::Thread thread;
    forum.AddThread(thread);
    ScopedFileSizeLimit limit(512);
    RunResult r = Grab({forum.PageUrl("5120", 1)});
    EXPECT_EQ(r.exitStatus, 1) << Readable(r.texts) << r.errors;
    EXPECT_EQ(std::count_if(r.texts.begin(), r.texts.end(),
                            [](const std::string& t) { return t.rfind("无法写入文件：", 0) == 0; }),
              1)
        << Readable(r.texts);
    EXPECT_FALSE(fs::exists(OnDisk(title + ".html")));
}

// --update DIR continues the copy in DIR, not another copy of the thread
// in the save folder, and the summary names DIR.
TEST_F(CommandLineTest, UpdateOfAFolderWritesThatFolderOnly)
{
    FixtureForum::Thread thread;
    thread.pages = 2;
    forum.AddThread(thread);
    ASSERT_EQ(Grab({forum.PageUrl("5120", 1)}).exitStatus, 0);
    const fs::path backup = root.path() / "backup";
    fs::copy(Out(), backup, fs::copy_options::recursive);
    const auto saved = Tree(Out());

    thread.pages = 3;
    forum.AddThread(thread);
    RunResult r = Finish(*Start({"--update", backup.string()}));
    EXPECT_EQ(r.exitStatus, 0) << Readable(r.texts) << r.errors;
    EXPECT_TRUE(fs::exists(backup / (title + "_3.html")));
    EXPECT_EQ(Tree(Out()), saved);
    const std::string folder = "保存目录：";
    ASSERT_NE(r.summary.find(folder), std::string::npos) << r.summary;
    EXPECT_EQ(r.summary.substr(r.summary.find(folder) + folder.size()), backup.string());
}

// A record that cannot be read is named with the reason, and the update
// fails instead of reporting nothing done.
TEST_F(CommandLineTest, UnusableRecordsAreNamedAndFailTheUpdate)
{
    struct Case {
        const char* name;
        std::string json;
        std::string reason;
    };
    const Case cases[] = {
        {"damaged", "{\"format\": 1, \"firstPage\": \"http", "已损坏"},
        {"later format", R"({"format": 7, "firstPage": "http://h/t.shtml"})", "格式"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Out() / ".skarrow");
        fs::create_directories(Out() / ".skarrow");
        WriteFileBytes(Out() / ".skarrow" / "thread-00000000000000aa.json", c.json);
        auto child = Start({"--update", Out().string()});
        EXPECT_EQ(child->Wait(), 1);
        const std::string errors = child->Errors();
        EXPECT_NE(errors.find("thread-00000000000000aa.json"), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
    }
}

// `skarrow --grab URL | head -1`: the reader goes away, the crawl goes on.
TEST_F(CommandLineTest, ClosedStandardOutputDoesNotEndTheRun)
{
    FixtureForum::Thread thread;
    thread.pages = 4;
    forum.AddThread(thread);
    ChildProcess child("/bin/bash",
                       {"-c", "\"$0\" --grab \"$1\" | head -1; exit ${PIPESTATUS[0]}",
                        (Prog() / "skarrow").string(), forum.PageUrl("5120", 1)},
                       Work().string(), {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(child.Wait(), 0) << child.Errors();
    EXPECT_EQ(child.Lines().size(), 1u);
    EXPECT_TRUE(fs::exists(OnDisk(title + "_4.html")));
}

TEST_F(CommandLineTest, HelpFollowsTheLocaleAndListsEveryOption)
{
    for (const char* locale : {"zh_CN.UTF-8", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        auto child = Start({"--help"}, {{"LC_ALL", locale}});
        EXPECT_EQ(child->Wait(), 0);
        std::string out;
        for (const std::string& line : child->Lines())
            out += line + "\n";
        const bool zh = std::string(locale).rfind("zh", 0) == 0;
        EXPECT_NE(out.find(zh ? "用法" : "Usage"), std::string::npos) << out;
        for (const char* option : {"--grab", "--input", "--quiet", "--version", "-o, --output"})
            EXPECT_NE(out.find(option), std::string::npos) << option;
        for (const SettingKey& k : SettingKeys())
            if (k.longOption != nullptr) {
                EXPECT_NE(out.find(k.longOption), std::string::npos) << k.longOption;
                const std::string opposite = OppositeOption(k);
                if (!opposite.empty()) {
                    EXPECT_NE(out.find("      " + opposite), std::string::npos) << opposite;
                }
            }
        EXPECT_NE(out.find("  3 "), std::string::npos) << "exit status 3 documented";
    }
}

// The program's text is UTF-8 whichever compiler built it. The bytes are
// spelled out here, so that the check does not rest on how this test's own
// literals were compiled.
TEST_F(CommandLineTest, HelpAndStatusLinesReachAUtf8TerminalAsTheirUtf8Bytes)
{
    auto child = Start({"--help"}, {{"LC_ALL", "zh_CN.UTF-8"}});
    EXPECT_EQ(child->Wait(), 0);
    const std::vector<std::string> help = child->Lines();
    ASSERT_FALSE(help.empty());
    // "用法: skarrow --grab".
    EXPECT_EQ(help[0].rfind("\xE7\x94\xA8\xE6\xB3\x95: skarrow --grab ", 0), 0u) << help[0];
    // "  -i, --input 文件" takes 18 columns (a Chinese character two): its
    // help "从文件..." starts at column 28, as every option's does.
    const std::string input = "  -i, --input \xE6\x96\x87\xE4\xBB\xB6          \xE4\xBB\x8E";
    EXPECT_EQ(std::count_if(help.begin(), help.end(),
                            [&](const std::string& line) { return line.rfind(input, 0) == 0; }),
              1);

    FixtureForum::Thread thread;
    forum.AddThread(thread);
    const RunResult r = Grab({forum.PageUrl("5120", 1)});
    ASSERT_FALSE(r.raw.empty());
    // "启动抓取线程" and "抓取线程停止".
    EXPECT_TRUE(HasText(r.raw.front(),
                        "\xE5\x90\xAF\xE5\x8A\xA8\xE6\x8A\x93\xE5\x8F\x96\xE7\xBA\xBF\xE7\xA8\x8B"))
        << r.raw.front();
    EXPECT_TRUE(HasText(r.raw.back(),
                        "\xE6\x8A\x93\xE5\x8F\x96\xE7\xBA\xBF\xE7\xA8\x8B\xE5\x81\x9C\xE6\xAD\xA2"))
        << r.raw.back();
}

// ---- Crafted save folders -----------------------------------------------------------

// Everything under a folder, by relative name: the file's bytes, "->target"
// for a link, "/" for a folder.
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    std::map<std::string, std::string> found;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::end(it); ++it) {
        const fs::path& p = it->path();
        const std::string name = fs::relative(p, folder).string();
        const fs::file_status st = fs::symlink_status(p);
        if (fs::is_symlink(st))
            found[name] = "->" + fs::read_symlink(p).string();
        else if (fs::is_directory(st))
            found[name] = "/";
        else if (fs::is_regular_file(st))
            found[name] = ReadFileBytes(p);
        else
            found[name] = "special";
    }
    return found;
}

TEST_F(CommandLineTest, CraftedSaveFolderChangesNothingOutsideAndNeverHangs)
{
    // Links, a FIFO and a device planted where the crawl reads and writes;
    // "elsewhere" stands for the rest of the user's files.
    FixtureForum::Thread thread;
    thread.pages = 2;
    thread.pictures[1] = {{"bridge.jpg", Kind::Ok}};
    forum.AddThread(thread);
    const std::string page1 = title + ".html";
    const std::string page2 = title + "_2.html";
    const fs::path elsewhere = root.path() / "elsewhere";
    struct Case {
        const char* name;
        bool update; // planted after a first save, then --update
        std::function<void(const fs::path& out)> plant;
        const char* line; // a status line that says why, or nullptr
    };
    const Case cases[] = {
        {"stylesheet linked to a file elsewhere", false,
         [&](const fs::path& out) {
             fs::create_symlink(elsewhere / "mine.css", out / "page4.css");
         },
         nullptr},
        {"page linked to a private file", false,
         [&](const fs::path& out) { fs::create_symlink(elsewhere / "private.txt", out / page1); },
         nullptr},
        {"dangling picture link", false,
         [&](const fs::path& out) {
             fs::create_directory(out / "image");
             fs::create_symlink(elsewhere / "new.jpg", out / "image" / "bridge.jpg");
         },
         nullptr},
        {"picture folder linked elsewhere", false,
         [&](const fs::path& out) {
             fs::create_directory(elsewhere / "pictures");
             fs::create_directory_symlink(elsewhere / "pictures", out / "image");
         },
         nullptr},
        {"record folder linked elsewhere", false,
         [&](const fs::path& out) {
             fs::create_directory(elsewhere / "records");
             fs::create_directory_symlink(elsewhere / "records", out / ".skarrow");
         },
         "无法保存帖子记录（是链接或特殊文件，不是普通文件："},
        {"saved page replaced by a FIFO", true,
         [&](const fs::path& out) {
             fs::remove(out / page1);
             ASSERT_EQ(::mkfifo((out / page1).c_str(), 0600), 0);
         },
         "第 1 页的文件不见了，从这一页重新抓取"},
        {"saved page replaced by a link to /dev/zero", true,
         [&](const fs::path& out) {
             fs::remove(out / page1);
             fs::create_symlink("/dev/zero", out / page1);
         },
         "第 1 页的文件不见了，从这一页重新抓取"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Out());
        fs::remove_all(elsewhere);
        fs::create_directories(Out());
        fs::create_directories(elsewhere);
        WriteFileBytes(elsewhere / "mine.css", "/* the user's own */");
        WriteFileBytes(elsewhere / "private.txt", "secret");
        if (c.update) {
            RunResult first = Grab({forum.PageUrl("5120", 1)});
            ASSERT_EQ(first.exitStatus, 0) << Readable(first.texts) << first.errors;
        }
        c.plant(Out());
        const std::map<std::string, std::string> before = Contents(elsewhere);

        auto child = Start(c.update ? std::vector<std::string>{"--update", Out().string()}
                                    : std::vector<std::string>{"--grab", forum.PageUrl("5120", 1)});
        RunResult r = Finish(*child);
        EXPECT_LT(r.exitStatus, 128) << "ended by a signal";
        EXPECT_EQ(Contents(elsewhere), before);
        // The pages were saved in the folder, whatever was planted there.
        EXPECT_NE(ReadFileBytes(Out() / page2).find("</html>"), std::string::npos);
        // A special file where a page belongs counts as no page: it is
        // replaced by the page (never written through).
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Out() / page1)));
        if (fs::is_regular_file(fs::symlink_status(Out() / page1))) {
            EXPECT_EQ(ReadFileBytes(Out() / page1).find("secret"), std::string::npos);
        }
        if (c.line != nullptr) {
            bool said = false;
            for (const std::string& text : r.texts)
                said = said || text.find(c.line) != std::string::npos;
            EXPECT_TRUE(said) << Readable(r.texts);
        }
    }
}

// ---- The network users have --------------------------------------------------------

// A 503 (with Retry-After: 10) on the first request of every page: the
// thread is saved whole, each retry told and logged with its page.
TEST_F(CommandLineTest, BusyPagesAreTriedAgainAndTheThreadGoesOn)
{
    FixtureForum::Thread thread;
    thread.pages = 4;
    thread.pictures[2] = {{"bridge.jpg", FixtureForum::PictureKind::Ok}};
    forum.AddThread(thread);
    const std::string base = forum.Url("");
    for (int page = 1; page <= thread.pages; ++page) {
        auto served = std::make_shared<std::atomic<int>>(0);
        const std::string html = FixtureForum::PageHtml(thread, page, base);
        forum.Server().Handle(FixtureForum::PagePath(thread.id, page),
                              [served, html](const httplib::Request&, httplib::Response& res) {
                                  if (served->fetch_add(1) == 0) {
                                      res.status = 503;
                                      res.set_header("Retry-After", "10");
                                      res.set_content("busy", "text/plain");
                                      return;
                                  }
                                  res.set_content(html, "text/html");
                              });
    }
    // The picture fails once too: its retry is told before its end.
    auto pictureServed = std::make_shared<std::atomic<int>>(0);
    forum.Server().Handle(
        "/img/bridge.jpg", [pictureServed](const httplib::Request&, httplib::Response& res) {
            if (pictureServed->fetch_add(1) == 0) {
                res.status = 502;
                res.set_header("Retry-After", "3");
                return;
            }
            res.set_content(FixtureForum::PictureBytes("bridge.jpg"), "image/jpeg");
        });
    std::vector<std::string> args{"--grab", "--retries", "3", forum.PageUrl(thread.id, 1)};
    auto child = Start(args, {{"SKARROW_RETRY_SECOND_MS", "1"}});
    RunResult r = Finish(*child);
    EXPECT_EQ(r.exitStatus, 0) << Readable(r.texts) << r.errors;
    std::vector<std::string> retries;
    for (const std::string& text : r.texts)
        if (text.find("重试") != std::string::npos)
            retries.push_back(text);
    const std::vector<std::string> expected = {
        "帖子页面 " + forum.PageUrl(thread.id, 1) + "：HTTP 503，10 秒后重试（第 1/3 次）",
        "第 2 页：HTTP 503，10 秒后重试（第 1/3 次）",
        "-->图片：HTTP 502，3 秒后重试（第 1/3 次）：" + forum.PictureUrl("bridge.jpg"),
        "第 3 页：HTTP 503，10 秒后重试（第 1/3 次）",
        "第 4 页：HTTP 503，10 秒后重试（第 1/3 次）",
    };
    EXPECT_EQ(retries, expected) << Readable(r.texts);
    for (int page = 2; page <= thread.pages; ++page)
        EXPECT_NE(Readable(r.texts).find("抓取第 " + std::to_string(page) + " 页"),
                  std::string::npos)
            << page;
    EXPECT_NE(r.summary.find("写入 4 页，图片保存 1 张"), std::string::npos) << r.summary;
    for (const std::string& line : expected)
        EXPECT_NE(Log().find(line), std::string::npos) << Log();
}

// A thread behind the forum's login: the login page (a redirect to it) is
// said as such; with the browser's cookies the thread is saved, and the
// cookie's value is in no saved file and not in the log.
TEST_F(CommandLineTest, ALoginIsSaidAndCookiesOpenIt)
{
    FixtureForum::Thread thread;
    forum.AddThread(thread);
    const std::string html = FixtureForum::PageHtml(thread, 1, forum.Url(""));
    forum.Server().Handle(FixtureForum::PagePath(thread.id, 1), [html](const httplib::Request& req,
                                                                       httplib::Response& res) {
        if (req.get_header_value("Cookie").find("auth=k7Qx9") == std::string::npos) {
            res.status = 302;
            res.set_header("Location", "/member/login.php?from=thread");
            return;
        }
        res.set_content(html, "text/html");
    });
    forum.Server().Serve("/member/login.php", "<html><body><form method=post><input name=user>"
                                              "<input type=PASSWORD name=pw></form></body></html>");
    forum.Server().Serve("/forbidden.shtml", "no", "text/html", 403);
    const std::string login = "需要登录：请用 --cookies 提供浏览器的 Cookie";

    for (const std::string& task : {forum.PageUrl(thread.id, 1), forum.Url("/forbidden.shtml")}) {
        SCOPED_TRACE(task);
        RunResult r = Grab({task});
        EXPECT_EQ(r.exitStatus, 1);
        ASSERT_GE(r.texts.size(), 3u) << Readable(r.texts);
        EXPECT_EQ(r.texts[2], login) << Readable(r.texts);
        EXPECT_EQ(Readable(r.texts).find("不是一个合法的Ombrel帖子地址"), std::string::npos);
    }

    const fs::path cookies = Work() / "cookies.txt";
    WriteFileBytes(cookies, "# Netscape HTTP Cookie File\n"
                            "127.0.0.1\tFALSE\t/\tFALSE\t0\tauth\tk7Qx9\n");
    RunResult r = Grab({"--cookies", "cookies.txt", forum.PageUrl(thread.id, 1)});
    EXPECT_EQ(r.exitStatus, 0) << Readable(r.texts) << r.errors;
    EXPECT_TRUE(fs::exists(OutPath(title + ".html"))) << Readable(r.texts);
    for (const auto& entry : fs::recursive_directory_iterator(Out())) {
        if (!entry.is_regular_file())
            continue;
        EXPECT_EQ(ReadFileBytes(entry.path()).find("k7Qx9"), std::string::npos) << entry.path();
    }
    EXPECT_EQ(Log().find("k7Qx9"), std::string::npos);
}

// A proxy that counts what passes through it: --proxy wins over the
// environment's, the environment's is used without it, and the proxy's
// password reaches neither the terminal nor the log.
TEST_F(CommandLineTest, TheProxyOfTheOptionOrOfTheEnvironment)
{
    FixtureForum::Thread thread;
    const std::string page = FixtureForum::PageHtml(thread, 1, "http://forum.invalid");
    RawLoopbackServer proxy("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk\r\n"
                            "Content-Length: " +
                            std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
    const std::string task = "http://forum.invalid" + FixtureForum::PagePath(thread.id, 1);
    const std::string port = std::to_string(proxy.Port());

    auto child = Start({"--grab", task}, {{"http_proxy", "http://127.0.0.1:" + port}});
    RunResult r = Finish(*child);
    EXPECT_EQ(r.exitStatus, 0) << Readable(r.texts) << r.errors;
    ASSERT_EQ(proxy.Heads().size(), 1u);
    EXPECT_EQ(proxy.Heads()[0].rfind("GET " + task + " HTTP/1.1\r\n", 0), 0u) << proxy.Heads()[0];

    child = Start({"--grab", "--proxy", "http://me:pa55word@127.0.0.1:" + port, task},
                  {{"http_proxy", FixtureForum::RefusedUrl("")}});
    r = Finish(*child);
    EXPECT_EQ(r.exitStatus, 0) << Readable(r.texts) << r.errors;
    ASSERT_EQ(proxy.Heads().size(), 2u);
    EXPECT_NE(proxy.Heads()[1].find("Proxy-Authorization: Basic bWU6cGE1NXdvcmQ=\r\n"),
              std::string::npos)
        << proxy.Heads()[1];
    EXPECT_EQ((Readable(r.texts) + r.errors).find("pa55word"), std::string::npos);
    EXPECT_EQ(Log().find("pa55word"), std::string::npos);
}

} // namespace
