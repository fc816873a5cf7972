// The crawl thread with the real page pipeline and downloader
// against the fixture forum: what the front end is told (status lines,
// status text, progress bar), in order, and what lands on disk.
#include "core/crawl/GrabHost.h"
#include "core/crawl/GrabRun.h"
#include "core/crawl/GrabThreadProc.h"
#include "core/crawl/PageLoad.h"
#include "core/log/CLog.h"
#include "core/settings/CGrabConfig.h"
#include "platform/files/CWholeFile.h"
#include "platform/files/Files.h"
#include "platform/kernel/DebugOutput.h"
#include "platform/kernel/Threads.h"
#include "platform/net/HttpClient.h"
#include "platform/text/CodePage.h"
#include "platform/zip/ZipArchive.h"
#include "support/Epubcheck.h"
#include "support/FixtureForum.h"
#include "support/LinkTargets.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;

namespace {

using Picture = FixtureForum::Picture;
using Kind = FixtureForum::PictureKind;

// Drives GrabThreadProc on a thread of its own against a local FixtureForum server and checks
// three things: what the RecordingHost front end is told, what the debug output holds, and what
// files land in a temporary folder. The fixture links the config and the host to each other, sends
// debug output into g_logText under g_logMutex, and lowers the page stall bound to two seconds.
// Run copies the tasks into a host, starts the crawl thread and blocks until it ends, so every
// check runs on a finished run. Tests then compare the host's ordered event strings, its summary,
// the server's request counts and the bytes on disk, with helpers further down for books, links,
// records and folder snapshots.
std::mutex g_logMutex;
// Debug output collected since SetUp last cleared it; Log() returns a copy of it under the same
// mutex.
std::string g_logText;

// Installed with SetDebugCapture for each test. The crawl side appends while the test side may
// read through Log(), and the mutex keeps the two apart.
void CaptureLog(const char* text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logText += text;
}

// A front end that writes down every call of the crawl thread, in order, as
// "status: ...", "text: ...", "show: 1", "pos: N", "range: L-H", "failed",
// "done". The run's closing summary is kept apart.
class RecordingHost : public CGrabHost {
public:
    // The summary is kept apart from m_events, so the expected event vectors never contain it; a
    // later summary replaces an earlier one.
    void AddSummary(const char* text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_summary = text;
    }
    std::string Summary() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_summary;
    }
    // Record takes and releases the lock before onStatus runs, so a callback such as StopGrabRun
    // runs on the crawl thread without m_mutex held, at the exact point this line was told.
    void AddStatus(const char* text) override
    {
        Record(std::string("status: ") + text);
        if (onStatus)
            onStatus(text);
    }
    void SetStatusText(const char* text) override { Record(std::string("text: ") + text); }
    void ShowProgress(bool show) override { Record(show ? "show: 1" : "show: 0"); }
    void SetProgressPos(int pos) override { Record("pos: " + std::to_string(pos)); }
    void SetProgressRange(int low, int high) override
    {
        Record("range: " + std::to_string(low) + "-" + std::to_string(high));
    }
    void PostGrabDone() override { Record("done"); }
    void OnTaskFailed() override { Record("failed"); }

    // Returns a copy taken under the lock, so callers can iterate over it while other calls may
    // still be recorded.
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    // Only the status lines, without their prefix.
    std::vector<std::string> StatusLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& e : Events()) {
            if (e.rfind("status: ", 0) == 0)
                lines.push_back(e.substr(8));
        }
        return lines;
    }

    // Optional hook run after each status line is recorded; the stop tests use it to press stop at
    // a chosen line, and an empty function is skipped.
    std::function<void(const std::string&)> onStatus;

private:
    // Every recorded call except the summary goes through here, so one lock orders calls that may
    // come from more than one thread.
    void Record(std::string event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    // Mutable so that the const readers Events and Summary can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
    std::string m_summary;
};

// The lines as one text, for failure messages.
std::string Utf8Lines(const std::vector<std::string>& lines)
{
    // Used only to make assertion output readable, one element per line.
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class GrabThreadTest : public ::testing::Test {
protected:
    // Runs before each test body; the host and config fields are fresh per test, while the log
    // buffer is global and is cleared here.
    void SetUp() override
    {
        {
            std::lock_guard<std::mutex> lock(g_logMutex);
            g_logText.clear();
        }
        // From here until TearDown, debug output lands in g_logText, which the Log() checks read.
        platform::SetDebugCapture(&CaptureLog);
        ::setenv("SKARROW_STALL_SECONDS", "2", 1);
        // The stall bound is set through the environment and directly, both to 2, so stalled
        // fixture replies give up in seconds; TearDown sets 30 back and removes the variable.
        crawl::SetPageStallSeconds(2);
        // The default save folder is this test's TempDir; cases that need separate outputs point
        // m_strSaveDir at a TempDir of their own.
        config.m_strSaveDir = dir.text().c_str();
        // Off by default; the test of a thread that keeps no page turns it on to check that
        // nothing is left behind.
        config.m_bLocalStyle = false;
        // Config and host point at each other; Run relinks them whenever a test passes another
        // host.
        config.m_pDlg = &host;
        host.m_pConfig = &config;
    }
    void TearDown() override
    {
        // Idle connections are dropped before the next test, whose fixture forum is a new object.
        platform::CloseIdleConnections();
        platform::SetDebugCapture(nullptr);
        // Undoes SetUp's stall bound, so a test that set its own value leaves nothing behind for
        // the next test.
        crawl::SetPageStallSeconds(30);
        ::unsetenv("SKARROW_STALL_SECONDS");
    }

    // Runs the tasks on a crawl thread of its own, as the front ends do.
    void Run(const std::vector<std::string>& tasks) { Run(host, tasks); }
    // Tasks are appended to the host's m_arrTasks, not put in place of it; that is why tests that
    // run again use a fresh host.
    void Run(RecordingHost& front, const std::vector<std::string>& tasks)
    {
        front.m_pConfig = &config;
        config.m_pDlg = &front;
        for (const std::string& task : tasks)
            front.m_arrTasks.push_back(task);
        // GrabThreadProc gets the config as its only parameter and reaches the host through
        // m_pDlg; a null parameter is covered by the last test.
        HANDLE thread = CreateThread(nullptr, 0, GrabThreadProc, &config, 0, nullptr);
        ASSERT_NE(thread, nullptr);
        // INFINITE wait: every check after Run sees a finished run. A crawl that never ends hangs
        // the test instead of failing it.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }

    // Output path of a page file as the crawl names it.
    std::string OutPath(const std::string& name) const { return dir.text() + "/" + name; }
    // Disk gives a filesystem path for reading files; OutPath gives the "/"-joined text that
    // status lines print.
    std::filesystem::path Disk(const std::string& name) const { return dir.path() / name; }
    std::string Log() const
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        return g_logText;
    }

    // Holds the fixture server and the threads it serves; tests add threads or replace single
    // paths with Serve, Handle or Redirect.
    FixtureForum forum;
    TempDir dir;
    CGrabConfig config;
    RecordingHost host;
    // The file stem of the default fixture thread's pages: page 1 is saved as title + ".html" and
    // page n as title + "_n.html".
    const std::string title = "江南旧梦：外婆的小镇_闲聊茶馆_Ombrel社区";
};

// A page that trickles in is seen moving: its bytes so far are told as they
// arrive, for the page's own address (the window's live line shows them).
TEST_F(GrabThreadTest, APageThatTricklesInTellsItsBytesAsTheyArrive)
{
    // One page only, so the single page load is the whole transfer the test watches.
    FixtureForum::Thread thread;
    thread.pages = 1;
    forum.AddThread(thread);
    // In 12 pieces, one every 250 ms: about three seconds, never a stall.
    const std::string bytes = FixtureForum::PageHtml(thread, 1, forum.Url(""));
    // Rounded up so 12 pieces cover all bytes: for 1200 bytes, a piece is 101 and 12 pieces reach
    // 1212.
    const std::size_t piece = bytes.size() / 12 + 1;
    // Handle puts this provider in place of the page's normal reply, so the page comes slowly but
    // with the same bytes.
    forum.Server().Handle(
        FixtureForum::PagePath(thread.id, 1),
        [bytes, piece](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                bytes.size(), "text/html",
                [bytes, piece](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // 12 pieces at 250 ms make about three seconds in all. Each gap stays far
                    // under SetUp's two-second stall bound, so the load ends normally.
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));
                    // min keeps the last piece from reading past the end of bytes.
                    sink.write(bytes.data() + offset, std::min(piece, bytes.size() - offset));
                    return true;
                });
        });
    // OnEvent sees the raw event before it becomes a line. TransferProgress carries the address
    // and the byte count, which the recorded strings do not show.
    struct ProgressHost : RecordingHost {
        void OnEvent(const crawl::CrawlEvent& event, const crawl::CrawlMessage& message) override
        {
            if (const auto* moving = std::get_if<crawl::TransferProgress>(&event)) {
                std::lock_guard<std::mutex> lock(mutex);
                seen.emplace_back(moving->address, moving->bytes);
            }
            // Forwarding keeps the normal recording, so StatusLines still works for the failure
            // message.
            RecordingHost::OnEvent(event, message);
        }
        std::mutex mutex;
        std::vector<std::pair<std::string, std::uint64_t>> seen;
    } front;
    Run(front, {forum.PageUrl(thread.id, 1)});
    EXPECT_TRUE(std::filesystem::exists(Disk(title + ".html"))) << Utf8Lines(front.StatusLines());
    std::lock_guard<std::mutex> lock(front.mutex);
    // At least two reports are needed for the increase check below to compare anything.
    ASSERT_GE(front.seen.size(), 2u) << "told at most about once a second while it moves";
    for (std::size_t i = 0; i < front.seen.size(); ++i) {
        EXPECT_EQ(front.seen[i].first, forum.PageUrl(thread.id, 1));
        EXPECT_LE(front.seen[i].second, bytes.size());
        if (i > 0) {
            // Strictly rising counts: no report repeats or goes back.
            EXPECT_GT(front.seen[i].second, front.seen[i - 1].second);
        }
    }
}

// ---- Walking a thread ---------------------------------------------------------

TEST_F(GrabThreadTest, FivePagesFromPageOne)
{
    FixtureForum::Thread thread;
    thread.pages = 5;
    forum.AddThread(thread);
    const std::string start = forum.PageUrl("5120", 1);
    Run({start});

    // Page 1 has no "pos"/"status" triple of its own; it is told through the thread-opened lines.
    // The range 0-4 spans the five pages from page 1.
    std::vector<std::string> expected = {
        "status: 正在尝试抓取帖子：" + start,
        "status: 正在分析和获取帖子分页等相关数据...",
        "text: 正在分析和获取帖子分页等相关数据...",
        "show: 1",
        "pos: 0",
        "range: 0-4",
    };
    for (int page = 2; page <= 5; ++page) {
        // The position is the page's offset from the start page: page 2 is 1, page 5 is 4, the
        // range's top.
        expected.push_back("pos: " + std::to_string(page - 1));
        expected.push_back("status: 抓取第 " + std::to_string(page) + " 页: " +
                           OutPath(title.substr(0) + "_" + std::to_string(page) + ".html"));
        expected.push_back("text: 该帖子总共 5 页，需要抓取 5 页，正在抓取第 " +
                           std::to_string(page) + " 页...");
    }
    expected.push_back("done");
    EXPECT_EQ(host.Events(), expected) << Utf8Lines(host.Events());
    // The closing summary counts the run.
    const std::string summary =
        "抓取结束：帖子保存 1 个、失败 0 个，写入 5 页，图片保存 0 张、跳过 0 "
        "张、失败 0 张，用时 ";
    // A prefix check, because the elapsed time that follows varies from run to run.
    EXPECT_EQ(host.Summary().rfind(summary, 0), 0u) << host.Summary();

    // Every page is a file of its own; the first keeps the plain title.
    EXPECT_TRUE(std::filesystem::exists(Disk(title + ".html")));
    for (int page = 2; page <= 5; ++page) {
        std::string file = ReadFileBytes(Disk(title + "_" + std::to_string(page) + ".html"));
        EXPECT_NE(file.find(FixtureForum::StarterMarker(page)), std::string::npos) << page;
    }
    // Each of the five pages is requested exactly once: no page is loaded twice in a plain walk.
    for (int page = 1; page <= 5; ++page)
        EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", page)), 1) << page;
}

TEST_F(GrabThreadTest, FromAMiddlePageWithAndWithoutTheStarterOption)
{
    FixtureForum::Thread thread;
    thread.pages = 5;
    forum.AddThread(thread);
    const std::string start = forum.PageUrl("5120", 3);

    struct Case {
        // With the starter option the crawl needs page 1 to learn the starter, which costs one
        // load of page 1 and a second load of page 3.
        bool onlyLz;
        int startPageLoads; // the start page is loaded again after the detour
        int firstPageLoads;
    };
    // Without the option: page 3 once and page 1 never. With it: page 3 twice and page 1 once.
    for (const Case& c : {Case{false, 1, 0}, Case{true, 2, 1}}) {
        SCOPED_TRACE(c.onlyLz ? "only the starter" : "everyone");
        RecordingHost front;
        config.m_bOnlyLz = c.onlyLz;
        // Clears request counts so each case's counts are its own.
        forum.Server().ClearRequests();
        // A fresh folder per case, so the second case finds none of the first case's files.
        TempDir out;
        config.m_strSaveDir = out.text().c_str();
        Run(front, {start});

        auto path = [&](const std::string& suffix) {
            return out.text() + "/" + title + suffix + ".html";
        };
        // Range 0-2: pages 3 to 5 are three pages from position 0.
        std::vector<std::string> expected = {
            "status: 正在尝试抓取帖子：" + start,
            "status: 正在分析和获取帖子分页等相关数据...",
            "text: 正在分析和获取帖子分页等相关数据...",
            "show: 1",
            "pos: 0",
            "range: 0-2",
        };
        // Only with the starter option is page 3 reported by the saved-page triple, because it was
        // loaded again after the detour.
        if (c.onlyLz) {
            // The detour's own loads write nothing and are not reported; the
            // start page, loaded again, is reported at position 0.
            expected.push_back("pos: 0");
            expected.push_back("status: 抓取第 3 页: " + path("_3"));
            expected.push_back("text: 该帖子总共 5 页，需要抓取 3 页，正在抓取第 3 页...");
        }
        for (int page = 4; page <= 5; ++page) {
            // Position is page - 3: page 4 is 1, page 5 is 2, the range's top.
            expected.push_back("pos: " + std::to_string(page - 3));
            expected.push_back("status: 抓取第 " + std::to_string(page) +
                               " 页: " + path("_" + std::to_string(page)));
            expected.push_back("text: 该帖子总共 5 页，需要抓取 3 页，正在抓取第 " +
                               std::to_string(page) + " 页...");
        }
        expected.push_back("done");
        EXPECT_EQ(front.Events(), expected) << Utf8Lines(front.Events());
        EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", 3)), c.startPageLoads);
        EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", 1)), c.firstPageLoads);
        // Page 2 is never requested in either case: the detour reads page 1 only, and the walk
        // goes forward from page 3.
        EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", 2)), 0);
        if (c.onlyLz) {
            // Page 4's first post is someone else's: not in the file.
            std::string page4 = ReadFileBytes(out.path() / (title + "_4.html"));
            EXPECT_NE(page4.find(FixtureForum::StarterMarker(4)), std::string::npos);
            EXPECT_EQ(page4.find(FixtureForum::OtherMarker(4)), std::string::npos);
        }
    }
}

TEST_F(GrabThreadTest, SinglePageWithPictures)
{
    FixtureForum::Thread thread;
    thread.id = "77";
    // Four pictures on page 1: a good one, a 404, a redirect, and the first one again, to test
    // that a repeated address is not fetched twice.
    thread.pictures[1] = {{"bridge.jpg", Kind::Ok},
                          {"gone.jpg", Kind::Missing},
                          {"moved.jpg", Kind::Redirect},
                          {"bridge.jpg", Kind::Ok}}; // the same picture twice
    forum.AddThread(thread);
    const std::string start = forum.PageUrl("77", 1);
    Run({start});

    // Range 0-0: a single page. Each picture is told as it starts and again as it ends, and the
    // page's closing line comes after all of them.
    std::vector<std::string> expected = {
        "status: 正在尝试抓取帖子：" + start,
        "status: 正在分析和获取帖子分页等相关数据...",
        "text: 正在分析和获取帖子分页等相关数据...",
        "show: 1",
        "pos: 0",
        "range: 0-0",
        "status: -->正在抓取该分页包含的图片: " + forum.PictureUrl("bridge.jpg"),
        "status: -->图片抓取完毕",
        "status: -->正在抓取该分页包含的图片: " + forum.PictureUrl("gone.jpg"),
        "status: -->图片抓取失败（HTTP 404）",
        "status: -->正在抓取该分页包含的图片: " + forum.PictureUrl("moved.jpg"),
        "status: -->图片抓取完毕",
        // The second time the picture is already there.
        "status: -->图片已保存过，不再抓取: " + forum.PictureUrl("bridge.jpg"),
        "status: 仅一页需要抓取,第 1 页抓取完毕：" + OutPath(title + ".html"),
        "done",
    };
    EXPECT_EQ(host.Events(), expected) << Utf8Lines(host.Events());

    // TempDir supports operator/, so pictures are read from the "image" folder under the save
    // folder.
    EXPECT_EQ(ReadFileBytes(dir / "image" / "bridge.jpg"),
              FixtureForum::PictureBytes("bridge.jpg"));
    EXPECT_EQ(ReadFileBytes(dir / "image" / "moved.jpg"), FixtureForum::PictureBytes("moved.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "image" / "gone.jpg"));
    // One request although the page names bridge.jpg twice; the second time it is told as saved
    // before.
    EXPECT_EQ(forum.RequestCount("/img/bridge.jpg"), 1);
    // Pictures inside links are thumbnails of the forum: never fetched.
    EXPECT_EQ(forum.RequestCount("/img/nested-1.jpg"), 0);
    // The page points at the local copies.
    std::string page = ReadFileBytes(Disk(title + ".html"));
    EXPECT_NE(page.find("image/bridge.jpg"), std::string::npos);
    // The 404 is in the log, with the address.
    EXPECT_NE(Log().find("下载" + forum.PictureUrl("gone.jpg") + "出错 404"), std::string::npos)
        << Log();
}

TEST_F(GrabThreadTest, PicturesOfOneNameNeverOverwriteEachOtherAndARerunFetchesNone)
{
    FixtureForum::Thread thread;
    // Two pictures share the file name 1.jpg under different folders, and the second thread reuses
    // a/1.jpg, which tests naming and sharing across threads.
    thread.pictures[1] = {{"a/1.jpg", Kind::Ok}, {"b/1.jpg", Kind::Ok}};
    forum.AddThread(thread);
    FixtureForum::Thread other;
    other.id = "88";
    other.title = "另一个帖子";
    other.pictures[1] = {{"c/1.jpg", Kind::Ok}, {"a/1.jpg", Kind::Ok}};
    forum.AddThread(other);
    Run({forum.PageUrl("5120", 1), forum.PageUrl("88", 1)});

    // The picture folder's index: file name -> address.
    std::map<std::string, std::string> fileOf;
    // The picture folder's index maps file names to addresses; this reads it into address -> file
    // name for the checks below.
    std::ifstream index(dir.path() / "image" / ".skarrow-index.tsv");
    for (std::string line; std::getline(index, line);) {
        // "name<TAB>address", later with "<TAB>size" once the file is whole.
        std::size_t tab = line.find('\t');
        // Comment lines starting with '#', empty lines and lines without a tab are skipped.
        if (!line.empty() && line[0] != '#' && tab != std::string::npos) {
            const std::size_t end = line.find('\t', tab + 1);
            // With no second tab the address is the rest of the line (npos length); otherwise it
            // ends before the second tab, at length end - tab - 1.
            fileOf[line.substr(tab + 1, end == std::string::npos ? end : end - tab - 1)] =
                line.substr(0, tab);
        }
    }
    // Three distinct addresses: a/1.jpg counts once although both threads show it.
    ASSERT_EQ(fileOf.size(), 3u);
    const std::string a = fileOf[forum.PictureUrl("a/1.jpg")];
    const std::string b = fileOf[forum.PictureUrl("b/1.jpg")];
    const std::string c = fileOf[forum.PictureUrl("c/1.jpg")];
    // The first address to claim 1.jpg keeps the plain name; the others must get names of their
    // own.
    EXPECT_EQ(a, "1.jpg");
    EXPECT_EQ(std::set<std::string>({a, b, c}).size(), 3u);
    // Each file holds its own picture's bytes, so no picture overwrote another.
    for (const auto& [name, file] : {std::pair{"a/1.jpg", a}, {"b/1.jpg", b}, {"c/1.jpg", c}})
        EXPECT_EQ(ReadFileBytes(dir / "image" / file), FixtureForum::PictureBytes(name)) << name;
    // Each page's src names the file that holds its picture; the second
    // thread shares the first one's copy of a/1.jpg.
    const std::string page = ReadFileBytes(Disk(title + ".html"));
    EXPECT_NE(page.find("src=\"image/" + a + "\""), std::string::npos);
    EXPECT_NE(page.find("src=\"image/" + b + "\""), std::string::npos);
    // a/1.jpg is fetched once for both threads; the second thread uses the first one's copy.
    EXPECT_EQ(forum.RequestCount("/img/a/1.jpg"), 1);

    // Saving the threads again requests none of their pictures.
    RecordingHost again;
    // The second run uses a fresh host, because Run appends tasks to the host it is given.
    Run(again, {forum.PageUrl("5120", 1), forum.PageUrl("88", 1)});
    for (const char* name : {"a/1.jpg", "b/1.jpg", "c/1.jpg"})
        EXPECT_EQ(forum.RequestCount("/img/"s + name), 1) << name;
    const std::vector<std::string> lines = again.StatusLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.rfind("-->图片已保存过，不再抓取: ", 0) == 0;
                            }),
              4);
    // Rewriting the page gives the same bytes, so its src attributes still name the same files.
    EXPECT_EQ(ReadFileBytes(Disk(title + ".html")), page);
}

TEST_F(GrabThreadTest, TaskAddressesThatAreNoWebAddressesAreRefused)
{
    FixtureForum::Thread thread;
    forum.AddThread(thread);
    // A real local file at a task address: the test shows it is refused, not read or overwritten.
    const std::string saved = OutPath("saved.html");
    WriteFileBytes(dir / "saved.html", "<HTML>an earlier page</HTML>");
    // Blanks around an address are no reason to refuse it.
    const std::string padded = "  " + forum.PageUrl("5120", 1) + " ";
    const std::vector<std::string> refused = {saved,
                                              "file://" + dir.path().string() + "/saved.html",
                                              "ftp://127.0.0.1/t", "mailto:someone@example.org"};
    std::vector<std::string> tasks = refused;
    tasks.push_back(padded);
    Run(tasks);
    const std::vector<std::string> lines = host.StatusLines();
    // The four refusal lines come first, then the padded web address is tried.
    ASSERT_GE(lines.size(), refused.size() + 1);
    for (std::size_t i = 0; i < refused.size(); ++i)
        EXPECT_EQ(lines[i], "不是 http 或 https 网址，无法抓取：" + refused[i]);
    EXPECT_EQ(lines[refused.size()], "正在尝试抓取帖子：" + forum.PageUrl("5120", 1));
    const std::vector<std::string> events = host.Events();
    // One failure per refused task; the padded task succeeds.
    EXPECT_EQ(std::count(events.begin(), events.end(), "failed"), 4);
    EXPECT_EQ(ReadFileBytes(dir / "saved.html"), "<HTML>an earlier page</HTML>");
    // The padded address reached the forum and saved the page: the blanks were trimmed, not
    // refused.
    EXPECT_TRUE(std::filesystem::exists(Disk(title + ".html")));
}

// Next links the server gives that lead anywhere but to a web page: each is
// refused before any load, the task fails with the reason, and the local file
// (a real thread page here, which a load would have saved) is not saved.
TEST_F(GrabThreadTest, NextLinksThatAreNoWebAddressesAreNeverLoaded)
{
    TempDir elsewhere;
    FixtureForum::Thread thread;
    thread.pages = 2;
    // A real thread page 2 on disk, so a load of the local file would have produced a saved page
    // 2.
    const std::string localPage = (elsewhere / "copy.shtml").string();
    WriteFileBytes(localPage, FixtureForum::PageHtml(thread, 2, forum.Url("")));
    forum.Server().Redirect("/thread/to-file.shtml", "file://" + localPage);
    // href is what the page's next link says; resolved is the address the refusal line is expected
    // to name.
    struct Case {
        std::string href;     // as the page writes it
        std::string resolved; // the address the walk is given
    };
    const Case cases[] = {
        {"file://" + localPage, "file://" + localPage},
        {"FILE://" + localPage, "file://" + localPage},
        {"x-skarrow:" + localPage, "x-skarrow:" + localPage},
        {"ftp://127.0.0.1/thread/5120-2.shtml", "ftp://127.0.0.1/thread/5120-2.shtml"},
        // A web address whose reply redirects to the local file.
        {"to-file.shtml", forum.Url("/thread/to-file.shtml")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        // Page 1's markup with its next link replaced by the case's href.
        std::string html = FixtureForum::PageMarkup(thread, 1, forum.Url(""));
        const std::string next = "<A href=\"5120-2.shtml\">下一页</A>";
        ASSERT_NE(html.find(next), std::string::npos);
        html.replace(html.find(next), next.size(), "<A href=\"" + c.href + "\">下一页</A>");
        // A distinct path per case, so each case's page is served on its own.
        const std::string path = "/thread/hostile-" + std::to_string(++n) + ".shtml";
        forum.Server().Serve(path, FixtureForum::Served(thread, html), "text/html");

        TempDir save;
        config.m_strSaveDir = save.text().c_str();
        RecordingHost front;
        Run(front, {forum.Url(path)});
        const std::vector<std::string> lines = front.StatusLines();
        EXPECT_NE(
            std::find(lines.begin(), lines.end(),
                      "无法打开帖子页面：" + c.resolved + "，抓取失败（不是 http/https 地址）"),
            lines.end())
            << Utf8Lines(lines);
        const std::vector<std::string> events = front.Events();
        // Exactly one failure: the task fails once and does not report the refused link twice.
        EXPECT_EQ(std::count(events.begin(), events.end(), "failed"), 1);
        // Page 1 is saved before the refused next link is met; page 2 is not.
        EXPECT_TRUE(std::filesystem::exists(save / (title + ".html")));
        EXPECT_FALSE(std::filesystem::exists(save / (title + "_2.html")));
    }
}

// Updating a one-page thread saves its page again under its own name: the
// page has no number of its own, and it is the page the update starts at.
TEST_F(GrabThreadTest, UpdatingAOnePageThreadReplacesItsOwnPage)
{
    FixtureForum::Thread thread;
    thread.pages = 1;
    forum.AddThread(thread);
    // Continuing saved threads is on, so the second run is an update of the first.
    config.m_bContinueSaved = true;
    Run({forum.PageUrl("5120", 1)});
    ASSERT_TRUE(std::filesystem::exists(Disk(title + ".html")));
    // Collects the folder's file names so a rename or an extra file would show.
    const auto names = [this] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            found.insert(entry.path().filename().string());
        return found;
    };
    const std::set<std::string> before = names();

    RecordingHost update;
    Run(update, {forum.PageUrl("5120", 1)});
    // The update leaves the same set of names: the one page is saved under title + ".html" again,
    // not under a numbered name.
    EXPECT_EQ(names(), before);
    EXPECT_FALSE(std::filesystem::exists(Disk(title + "_1.html")));
}

// A thread's record names the page a continued task starts at. A record whose
// last address is a local file (edited by hand or crafted) loads nothing.
TEST_F(GrabThreadTest, ARecordWhoseLastAddressIsALocalFileLoadsNothing)
{
    FixtureForum::Thread thread;
    thread.pages = 2;
    forum.AddThread(thread);
    config.m_bContinueSaved = true;
    // Two pages saved with a record, so the record holds page 2's address as the place to
    // continue.
    Run({forum.PageUrl("5120", 1)});
    ASSERT_TRUE(std::filesystem::exists(Disk(title + "_2.html")));

    TempDir elsewhere;
    const std::string localPage = (elsewhere / "copy.shtml").string();
    thread.pages = 3;
    // A real page on disk that reads as page 2 of a three-page thread: loading it would lead on to
    // page 3.
    WriteFileBytes(localPage, FixtureForum::PageHtml(thread, 2, forum.Url("")));
    int edited = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (entry.path().extension() != ".json" ||
            entry.path().parent_path().filename() != ".skarrow")
            continue;
        std::string record = ReadFileBytes(entry.path());
        const std::string second = "\"" + forum.PageUrl("5120", 2) + "\"";
        const std::size_t at = record.find(second);
        ASSERT_NE(at, std::string::npos) << record;
        record.replace(at, second.size(), "\"file://" + localPage + "\"");
        WriteFileBytes(entry.path(), record);
        ++edited;
    }
    // Exactly one record was found and edited, so the update below must read the edited one.
    ASSERT_EQ(edited, 1);
    // The thread now has three pages on the server, so the update would have a page 3 to fetch.
    forum.AddThread(thread);
    forum.Server().ClearRequests();
    RecordingHost update;
    Run(update, {forum.PageUrl("5120", 1)});
    const std::vector<std::string> lines = update.StatusLines();
    EXPECT_NE(
        std::find(lines.begin(), lines.end(),
                  "无法打开帖子页面：file://" + localPage + "，抓取失败（不是 http/https 地址）"),
        lines.end())
        << Utf8Lines(lines);
    const std::vector<std::string> events = update.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "failed"), 1);
    // No page 3 file and no request for page 3: the walk stopped at the refused record address.
    EXPECT_FALSE(std::filesystem::exists(Disk(title + "_3.html")));
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", 3)), 0);
}

// A post full of what would run or redirect when the saved page is opened in
// a browser. The saved page keeps the post's text, look and pictures and
// none of the active parts; the navigation bar and the pictures stay local.
TEST_F(GrabThreadTest, SavedPagesAreInertDocuments)
{
    // markup is added to the starter's post; gone strings are looked for in the lower-cased page,
    // kept strings in the page as saved.
    struct Piece {
        std::string markup;            // added to the starter's post (ASCII)
        std::vector<std::string> gone; // never in the saved page (lower case)
        std::vector<std::string> kept; // in the saved page
    };
    // Each piece pairs markup that would run, load or redirect with what must vanish and what must
    // stay. The tab case hides the scheme behind mixed case, a leading blank and a &#09; entity.
    const std::vector<Piece> pieces = {
        {"<script>document.title='SCRIPT-RAN'</script>", {"<script", "script-ran"}, {}},
        {"<img src=\"" + forum.PictureUrl("hostile.jpg") + "\" onerror=\"alert('ONERROR-RAN')\">",
         {"onerror", "onerror-ran"},
         {"image/hostile.jpg"}},
        {"<a href=\"javascript:alert('JS-LINK-RAN')\" title=\"t\">JS-LINK-TEXT</a>",
         {"javascript:", "js-link-ran"},
         {">JS-LINK-TEXT</a>", "title=\"t\""}},
        {"<a href=\" JaVa&#09;ScRiPt:alert('TAB-LINK-RAN')\">TAB-LINK-TEXT</a>",
         {"tab-link-ran"},
         {"TAB-LINK-TEXT"}},
        {"<iframe src=\"http://evil.invalid/frame\">IFRAME-FALLBACK</iframe>",
         {"<iframe", "iframe-fallback"},
         {}},
        {"<meta http-equiv=\"Refresh\" content=\"0;url=http://evil.invalid/\">",
         {"refresh", "evil.invalid/\""},
         {}},
        {"<base href=\"http://evil.invalid/\">", {"<base", "\"http://evil.invalid/\""}, {}},
        {"<object data=\"http://evil.invalid/o.swf\"><embed src=\"http://evil.invalid/e.swf\">"
         "</object>",
         {"<object", "<embed", "o.swf", "e.swf"},
         {}},
        {"<div onclick=\"alert('ONCLICK-RAN')\" style=\"color:red\">KEPT-TEXT</div>",
         {"onclick"},
         {"<div style=\"color:red\">KEPT-TEXT</div>"}},
        {"<svg><script>alert('SVG-SCRIPT-RAN')</script><circle r=\"1\"></circle></svg>",
         {"svg-script-ran"},
         {"<circle"}},
        {"<noscript><b>NOSCRIPT-TEXT</b></noscript>", {"<noscript"}, {"<b>NOSCRIPT-TEXT</b>"}},
    };
    FixtureForum::Thread thread;
    thread.pages = 2;
    for (const Piece& piece : pieces)
        thread.starterText += piece.markup;
    // hostile.jpg is served so the img piece's picture can be downloaded and its src made local.
    forum.Server().Serve("/img/hostile.jpg", FixtureForum::PictureBytes("hostile.jpg"),
                         "image/jpeg");
    forum.AddThread(thread);
    Run({forum.PageUrl("5120", 1)});
    const std::string page = ReadFileBytes(Disk(title + ".html"));
    ASSERT_FALSE(page.empty()) << Utf8Lines(host.StatusLines());
    // Lower-cased for the gone checks, so "<SCRIPT" or "JavaScript:" would match too; the kept
    // checks use the original case.
    std::string lower = page;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const Piece& piece : pieces) {
        SCOPED_TRACE(piece.markup);
        for (const std::string& gone : piece.gone)
            EXPECT_EQ(lower.find(gone), std::string::npos) << gone;
        for (const std::string& kept : piece.kept)
            EXPECT_NE(page.find(kept), std::string::npos) << kept;
    }
    // The picture named in the onerror piece is still downloaded: only the attribute is dropped.
    EXPECT_EQ(ReadFileBytes(dir / "image" / "hostile.jpg"),
              FixtureForum::PictureBytes("hostile.jpg"));
    // The forum's own text and the links of the navigation bar stay.
    EXPECT_NE(page.find(FixtureForum::StarterMarker(1)), std::string::npos);
    // Relative link targets of the saved page; the navigation bar's link to page 2 must be among
    // them.
    const std::vector<std::string> links = support::RelativeLinkTargets(page);
    EXPECT_NE(std::find(links.begin(), links.end(), title + "_2.html"), links.end());
    // The index page links no script either.
    const std::string index = ReadFileBytes(Disk(title + "_目录.html"));
    // The index page is checked for javascript: links as well.
    EXPECT_EQ(index.find("javascript:"), std::string::npos);

    // Text mode: the posts' text without any script's text (also an SVG
    // script's); the text is the page's as a browser shows it.
    TempDir text;
    // Text mode saves to its own folder, so the .txt file is not mixed with the HTML run's output.
    config.m_strSaveDir = text.text().c_str();
    config.m_bOnlyText = true;
    RecordingHost textRun;
    Run(textRun, {forum.PageUrl("5120", 1)});
    const std::string saved = ReadFileBytes(text / (title + ".txt"));
    ASSERT_FALSE(saved.empty()) << Utf8Lines(textRun.StatusLines());
    EXPECT_NE(saved.find("KEPT-TEXT"), std::string::npos);
    // Neither the plain script nor the SVG script leaves its text in the .txt, and no alert( call
    // text is left.
    for (const char* gone : {"SCRIPT-RAN", "SVG-SCRIPT-RAN", "alert("})
        EXPECT_EQ(saved.find(gone), std::string::npos) << gone;
}

TEST_F(GrabThreadTest, PicturesAreSentWithThePageAsReferer)
{
    FixtureForum::Thread thread;
    thread.pictures[1] = {{"a.jpg", Kind::Ok}};
    forum.AddThread(thread);
    Run({forum.PageUrl("5120", 1)});
    bool seen = false;
    // The server records each request with its headers; only the picture request is checked.
    for (const LoopbackServer::Request& r : forum.Server().Requests()) {
        if (r.path == "/img/a.jpg") {
            seen = true;
            // The picture is requested with the page it appears on as Referer and with the fixed
            // User-Agent string.
            EXPECT_EQ(r.Header("Referer"), forum.PageUrl("5120", 1));
            EXPECT_EQ(r.Header("User-Agent"), "Mozilla/4.0 Chrome/9.0.597.107");
        }
    }
    // Guards against the loop passing because the picture was never requested.
    EXPECT_TRUE(seen);
}

TEST_F(GrabThreadTest, TextModeFetchesNoPictures)
{
    FixtureForum::Thread thread;
    thread.pictures[1] = {{"a.jpg", Kind::Ok}};
    forum.AddThread(thread);
    config.m_bOnlyText = true;
    Run({forum.PageUrl("5120", 1)});
    // In text mode the picture is not requested and no image folder is made.
    EXPECT_EQ(forum.RequestCount("/img/a.jpg"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "image"));
    const std::vector<std::string> lines = host.StatusLines();
    ASSERT_FALSE(lines.empty());
    // The last status line names the .txt file as the one page saved.
    EXPECT_EQ(lines.back(), "仅一页需要抓取,第 1 页抓取完毕：" + OutPath(title + ".txt"));
}

TEST_F(GrabThreadTest, PagesWithoutTheStarterAreReportedAsDeleted)
{
    FixtureForum::Thread thread;
    thread.pages = 3;
    // Page 2 has no post by the starter; with both options on it is saved, reported, and then
    // deleted.
    thread.pagesWithoutStarter = {2};
    forum.AddThread(thread);
    config.m_bOnlyLz = true;
    config.m_bSkipWithoutLz = true;
    Run({forum.PageUrl("5120", 1)});
    const std::vector<std::string> lines = host.StatusLines();
    const std::string page2 = OutPath(title + "_2.html");
    // Page 2 is told as saved and then as deleted; page 3 follows as usual.
    std::vector<std::string> expected = {
        "正在尝试抓取帖子：" + forum.PageUrl("5120", 1),
        "正在分析和获取帖子分页等相关数据...",
        "抓取第 2 页: " + page2,
        "第 2 页楼主没有发言，自动删除",
        "抓取第 3 页: " + OutPath(title + "_3.html"),
    };
    EXPECT_EQ(lines, expected) << Utf8Lines(lines);
    // The deleted page's file is really gone, and page 3's file is not.
    EXPECT_FALSE(std::filesystem::exists(Disk(title + "_2.html")));
    EXPECT_TRUE(std::filesystem::exists(Disk(title + "_3.html")));
}

TEST_F(GrabThreadTest, AThreadThatKeepsNoPageLeavesNoFolderAndNoRecord)
{
    // Started on page 2, the last, where the starter did not post: page 1
    // is read only to learn the starter, page 2 is dropped. Nothing is
    // saved, so nothing is left: no thread folder, no record, no styles.
    FixtureForum::Thread thread;
    thread.pages = 2;
    thread.pagesWithoutStarter = {2};
    forum.AddThread(thread);
    config.m_bOnlyLz = true;
    config.m_bSkipWithoutLz = true;
    // Folder per thread and local styles are on, both of which would write files if a page were
    // kept.
    config.m_bCreateDir = true;
    config.m_bLocalStyle = true;
    // The task starts on page 2 of 2, so after the detour to page 1 the only page to keep is the
    // dropped one.
    Run({forum.PageUrl("5120", 2)});
    const std::vector<std::string> lines = host.StatusLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "第 2 页楼主没有发言，自动删除") << Utf8Lines(lines);
    std::vector<std::string> left;
    // Everything left under the save folder, relative to it; an empty list means no folder, record
    // or style file.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        left.push_back(entry.path().lexically_relative(dir.path()).string());
    EXPECT_EQ(left, std::vector<std::string>{}) << Utf8Lines(left);
}

TEST_F(GrabThreadTest, TheFirstPageDetourReportsNoDeletion)
{
    // The first page, loaded only to learn the starter, has no author line
    // to learn from: nothing was written, so nothing is reported deleted.
    FixtureForum::Thread thread;
    thread.pages = 3;
    forum.AddThread(thread);
    std::string first = FixtureForum::PageMarkup(thread, 1, forum.Server().Url(""));
    // 15 is the length of " id=firstAuthor", blank included; without it page 1 gives the detour no
    // author to learn from.
    first.replace(first.find(" id=firstAuthor"), 15, "");
    forum.Server().Serve(FixtureForum::PagePath("5120", 1), FixtureForum::Served(thread, first),
                         "text/html");
    config.m_bOnlyLz = true;
    config.m_bSkipWithoutLz = true;
    // Starting on page 2 forces the detour to page 1.
    Run({forum.PageUrl("5120", 2)});
    for (const std::string& line : host.StatusLines())
        EXPECT_EQ(line.find("自动删除"), std::string::npos) << Utf8Lines(host.StatusLines());
}

TEST_F(GrabThreadTest, AFailedWriteNamesTheFileAndFailsTheTask)
{
    FixtureForum::Thread thread;
    forum.AddThread(thread);
    RecordingHost front;
    {
        // The limit holds only for this block, so files written outside the Run are not affected.
        ScopedFileSizeLimit limit(512);
        Run(front, {forum.PageUrl("5120", 1)});
    }
    // The failed write names the file and the reason, and then the task fails with the page-read
    // error line.
    const std::vector<std::string> expected = {
        "正在尝试抓取帖子：" + forum.PageUrl("5120", 1),
        "无法写入文件：" + OutPath(title + ".html") + "（文件太大）",
        "分析帖子" + forum.PageUrl("5120", 1) +
            "时发生错误，抓取失败。错误码： 40，错误描述：无法写入文件",
    };
    EXPECT_EQ(front.StatusLines(), expected) << Utf8Lines(front.StatusLines());
    const std::vector<std::string> events = front.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "failed"), 1);
    // No partial page is left under the final name.
    EXPECT_FALSE(std::filesystem::exists(Disk(title + ".html")));
}

// ---- Failures end the task, the run goes on ---------------------------------------

TEST_F(GrabThreadTest, FailedTasksAreReportedOnceAndTheRunGoesOn)
{
    // Each failure as it comes, without retries (they have their tests).
    config.m_nRetries = 0;
    // The good thread runs after each failing task, to show that a failure ends only its own task.
    FixtureForum::Thread good;
    good.id = "9";
    forum.AddThread(good);
    FixtureForum::Thread stalling;
    stalling.id = "10";
    stalling.pages = 3;
    stalling.stalledPages = {2};
    forum.AddThread(stalling);

    // An address on a refused port, an unresolvable host, and a path the server answers with 500.
    const std::string refused = FixtureForum::RefusedUrl("/thread/1.shtml");
    const std::string unresolvable = "http://no-such-host.invalid/thread/1.shtml";
    const std::string broken = forum.Url("/thread/500.shtml");
    forum.Server().Serve("/thread/500.shtml", "<html><body>oops</body></html>", "text/html", 500);
    const std::string stalledPage2 = forum.PageUrl("10", 2);
    struct Case {
        const char* name;
        std::string task;
        std::vector<std::string> lines; // after "正在尝试抓取帖子："
    };
    // A page that cannot be opened says why, at the end of its line.
    const auto failed = [](const std::string& address, const char* reason) {
        return "无法打开帖子页面：" + address + "，抓取失败（" + reason + "）";
    };
    // A thread whose "下一页" leads off the web.
    FixtureForum::Thread offWeb;
    offWeb.id = "11";
    offWeb.pages = 2;
    std::string offWebPage = FixtureForum::PageMarkup(offWeb, 1, forum.Url(""));
    const std::string next = "<A href=\"11-2.shtml\">下一页</A>";
    ASSERT_NE(offWebPage.find(next), std::string::npos);
    // The next link of thread 11 is an ftp address, which the walk is expected to refuse and name.
    const std::string ftpPage = "ftp://127.0.0.1/thread/11-2.shtml";
    offWebPage.replace(offWebPage.find(next), next.size(),
                       "<A href=\"" + ftpPage + "\">下一页</A>");
    forum.Server().Serve("/thread/11.shtml", FixtureForum::Served(offWeb, offWebPage), "text/html");
    // One row per kind of failure; each row's lines come after its task line and before the good
    // thread's lines.
    const Case cases[] = {
        {"no thread page",
         forum.NotThreadUrl(),
         {"分析帖子" + forum.NotThreadUrl() +
          "时发生错误，抓取失败。错误码： 10，错误描述：不是一个合法的Ombrel帖子地址"}},
        {"refused port", refused, {failed(refused, "连接被拒绝")}},
        {"unresolvable host", unresolvable, {failed(unresolvable, "无法解析主机")}},
        {"unknown page", forum.MissingUrl(), {failed(forum.MissingUrl(), "HTTP 404")}},
        {"server error", broken, {failed(broken, "HTTP 500")}},
        {"stalled first page", forum.StalledUrl(), {failed(forum.StalledUrl(), "超时")}},
        // A later page that stalls is named itself, not as the page before.
        {"stalled later page",
         forum.PageUrl("10", 1),
         {"正在分析和获取帖子分页等相关数据...", failed(stalledPage2, "超时")}},
        {"next page off the web",
         forum.PageUrl("11", 1),
         {"正在分析和获取帖子分页等相关数据...", failed(ftpPage, "不是 http/https 地址")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHost front;
        // Each case runs its failing task and then the good thread, with a fresh host.
        Run(front, {c.task, forum.PageUrl("9", 1)});
        std::vector<std::string> expected = {"正在尝试抓取帖子：" + c.task};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("正在尝试抓取帖子：" + forum.PageUrl("9", 1));
        expected.push_back("正在分析和获取帖子分页等相关数据...");
        expected.push_back("仅一页需要抓取,第 1 页抓取完毕：" + OutPath(title + ".html"));
        EXPECT_EQ(front.StatusLines(), expected) << Utf8Lines(front.StatusLines());
        const std::vector<std::string> events = front.Events();
        // One failure per case, and the run still ends with "done".
        EXPECT_EQ(std::count(events.begin(), events.end(), "failed"), 1);
        EXPECT_EQ(events.back(), "done");
        // The log tells the same page failure.
        if (c.lines.back().rfind("无法打开帖子页面", 0) == 0) {
            EXPECT_NE(Log().find(c.lines.back()), std::string::npos) << Log();
        }
    }
    // The page that is no thread page left no file behind.
    EXPECT_FALSE(std::filesystem::exists(Disk("闲聊茶馆_Ombrel社区.html")));
}

// The wait between page requests to the forum, measured where they arrive;
// the pictures are not held by it.
TEST_F(GrabThreadTest, TheWaitHoldsBetweenPagesAsTheServerSeesIt)
{
    FixtureForum::Thread thread;
    thread.pages = 3;
    thread.pictures[1] = {{"bridge.jpg", Kind::Ok}};
    forum.AddThread(thread);
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    for (int page = 1; page <= thread.pages; ++page) {
        const std::string html = FixtureForum::PageHtml(thread, page, forum.Url(""));
        // Each page's handler notes the time its request arrives and serves the normal page.
        forum.Server().Handle(FixtureForum::PagePath(thread.id, page),
                              [&, html](const httplib::Request&, httplib::Response& res) {
                                  {
                                      std::lock_guard<std::mutex> lock(mutex);
                                      arrivals.push_back(std::chrono::steady_clock::now());
                                  }
                                  res.set_content(html, "text/html");
                              });
    }
    // One second between page requests; the pictures on page 1 are not held by it.
    config.m_nWait = 1;
    // With 4 connections the pause must hold just as with 1.
    for (int connections : {1, 4}) {
        SCOPED_TRACE(connections);
        config.m_nConnections = connections;
        {
            std::lock_guard<std::mutex> lock(mutex);
            arrivals.clear();
        }
        RecordingHost front;
        Run(front, {forum.PageUrl(thread.id, 1)});
        EXPECT_EQ(front.Events().back(), "done");
        std::lock_guard<std::mutex> lock(mutex);
        // Three arrivals, one per page: no page is loaded twice.
        ASSERT_EQ(arrivals.size(), 3u);
        // (A little slack: the clock starts before the connection is made.)
        for (std::size_t i = 1; i < arrivals.size(); ++i)
            EXPECT_GE(arrivals[i] - arrivals[i - 1], std::chrono::milliseconds(900)) << i;
    }
}

TEST_F(GrabThreadTest, ACookieFileThatCannotBeReadFailsTheRunSaidOnce)
{
    FixtureForum::Thread thread;
    forum.AddThread(thread);
    // A cookie file under a folder that does not exist, so it cannot be read.
    config.m_cookiesFile = (dir.path() / "gone" / "cookies.txt").string();
    Run({forum.PageUrl("5120", 1), forum.PageUrl("5120", 1)});
    const std::vector<std::string> lines = host.StatusLines();
    // A single line for two tasks: the unreadable file is told once for the run.
    ASSERT_EQ(lines.size(), 1u) << Utf8Lines(lines);
    EXPECT_EQ(lines[0].rfind("无法读取 Cookie 文件 " + config.m_cookiesFile + "（", 0), 0u)
        << lines[0];
    const std::vector<std::string> events = host.Events();
    // Both tasks still count as failed.
    EXPECT_EQ(std::count(events.begin(), events.end(), "failed"), 2);
    // Nothing went out without the cookies the user asked for.
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", 1)), 0);
    EXPECT_NE(Log().find("无法读取 Cookie 文件"), std::string::npos) << Log();
}

TEST_F(GrabThreadTest, NextLinkBackToAPageEndsTheWalk)
{
    // A page whose "下一页" names itself.
    FixtureForum::Thread thread;
    thread.pages = 2;
    std::string html = FixtureForum::PageMarkup(thread, 1, forum.Url(""));
    const std::string next = "<A href=\"5120-2.shtml\">下一页</A>";
    ASSERT_NE(html.find(next), std::string::npos);
    // The next link points back at the page itself.
    html.replace(html.find(next), next.size(), "<A href=\"loop.shtml\">下一页</A>");
    forum.Server().Serve("/thread/loop.shtml", FixtureForum::Served(thread, html), "text/html");
    Run({forum.Url("/thread/loop.shtml")});
    // The page is loaded once; the walk ends instead of looping.
    EXPECT_EQ(forum.RequestCount("/thread/loop.shtml"), 1);
    EXPECT_EQ(host.Events().back(), "done");
}

// ---- Pictures beside the crawl ---------------------------------------------------------

// Everything a run leaves behind, with the save folder written as "<dir>":
// the front end's events, the log, and every file (name and bytes).
struct RunRecord {
    // Events and log have the save folder replaced by "<dir>", so two runs in different temporary
    // folders compare equal.
    std::vector<std::string> events;
    std::string log;
    std::map<std::string, std::string> files;
    // Request count per server path.
    std::map<std::string, int> requests;
};

std::string WithoutFolder(std::string text, const std::string& folder)
{
    // Each replacement resumes the search at the inserted "<dir>", so every occurrence of folder
    // is replaced.
    for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
        text.replace(at, folder.size(), "<dir>");
    return text;
}

// Pictures on several pages, a dropped page and shared names, with one and with four connections:
// the front end's story, the log, the files and the requests must match exactly.
TEST_F(GrabThreadTest, OneAndFourConnectionsLeaveTheSameRun)
{
    FixtureForum::Thread thread;
    thread.pages = 4;
    thread.pictures[1] = {{"a.jpg", Kind::Ok},
                          {"gone.jpg", Kind::Missing},
                          {"moved.jpg", Kind::Redirect},
                          {"a.jpg", Kind::Ok},
                          {"b.jpg", Kind::Ok}};
    thread.pictures[2] = {{"a.jpg", Kind::Ok}, {"c.jpg", Kind::Ok}};
    thread.pictures[3] = {{"d.jpg", Kind::Ok}, {"e.jpg", Kind::Missing}};
    thread.pictures[4] = {{"f.jpg", Kind::Ok}, {"g.jpg", Kind::Ok}, {"c.jpg", Kind::Ok}};
    thread.pagesWithoutStarter = {3};
    forum.AddThread(thread);
    // A 15 ms delay per reply, so that with four connections transfers overlap and their order
    // could differ.
    forum.Server().SetDelay(std::chrono::milliseconds(15));
    config.m_bOnlyLz = true;
    config.m_bSkipWithoutLz = true;

    auto record = [&](int connections) {
        TempDir folder;
        RecordingHost front;
        config.m_strSaveDir = folder.text().c_str();
        config.m_nConnections = connections;
        forum.Server().ClearRequests();
        {
            // The log is global; clearing it keeps each run's log to that run.
            std::lock_guard<std::mutex> lock(g_logMutex);
            g_logText.clear();
        }
        Run(front, {forum.PageUrl("5120", 1)});
        RunRecord r;
        for (const std::string& e : front.Events())
            r.events.push_back(WithoutFolder(e, folder.text()));
        std::string log = WithoutFolder(Log(), folder.text());
        // Each log line keeps only what follows its first tab, and lines without a tab are kept
        // whole.
        for (std::size_t pos = 0; pos < log.size();) {
            std::size_t end = log.find('\n', pos);
            std::string line = log.substr(pos, end == std::string::npos ? end : end - pos);
            std::size_t tab = line.find('\t');
            r.log += (tab == std::string::npos ? line : line.substr(tab + 1)) + "\n";
            pos = end == std::string::npos ? log.size() : end + 1;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            if (!entry.is_regular_file())
                continue;
            std::string bytes = ReadFileBytes(entry.path());
            // The picture index holds the same lines, in the order names were
            // chosen and pictures finished, which the connections interleave.
            if (entry.path().filename() == ".skarrow-index.tsv") {
                std::vector<std::string> lines;
                std::istringstream in(bytes);
                for (std::string line; std::getline(in, line);)
                    lines.push_back(line);
                std::sort(lines.begin(), lines.end());
                bytes.clear();
                for (const std::string& line : lines)
                    bytes += line + "\n";
            }
            r.files[std::filesystem::relative(entry.path(), folder.path()).string()] = bytes;
        }
        for (const LoopbackServer::Request& request : forum.Server().Requests())
            ++r.requests[request.path];
        return r;
    };
    const RunRecord one = record(1);
    const RunRecord four = record(4);

    // Events, log and requests must be equal, not only alike.
    EXPECT_EQ(four.events, one.events) << Utf8Lines(four.events) << "--\n" << Utf8Lines(one.events);
    EXPECT_EQ(four.log, one.log) << four.log << "--\n" << one.log;
    EXPECT_EQ(four.requests, one.requests);
    // Same number of files, each under the same name with the same bytes.
    ASSERT_EQ(four.files.size(), one.files.size());
    for (const auto& [name, bytes] : one.files) {
        auto found = four.files.find(name);
        ASSERT_NE(found, four.files.end()) << name;
        EXPECT_EQ(found->second, bytes) << name;
    }
    // The run did fetch pictures and fail some: the comparison is not empty.
    EXPECT_TRUE(one.files.count("image/f.jpg") == 1) << one.files.size();
    EXPECT_NE(one.log.find("gone.jpg"), std::string::npos);
}

TEST_F(GrabThreadTest, PictureLinesSayWhyTheSameWithOneAndFourConnections)
{
    // Each failure as it comes, without retries (they have their tests).
    config.m_nRetries = 0;
    // 296 + 4 = 300 bytes of name; the shortened name, 251 + 4, is 255 bytes.
    const std::string longName = std::string(296, 'x') + ".jpg";
    FixtureForum::Thread thread;
    // Failures of each kind, an address without a file name, a name too long, and a good picture,
    // checked with 1 and 4 connections.
    thread.pictures[1] = {{"gone.jpg", Kind::Missing},
                          {"stalled.jpg", Kind::Stalled},
                          {"", Kind::Missing}, // the address ends with "/"
                          {longName, Kind::Ok},
                          {"a.jpg", Kind::Ok}};
    forum.AddThread(thread);
    const std::string shortened = std::string(251, 'x') + ".jpg";
    struct Case {
        const char* label;
        bool imageIsAFile; // the save folder's "image" is a file
        std::vector<std::string> lines;
    };
    auto start = [&](const std::string& name) {
        return "-->正在抓取该分页包含的图片: " + forum.PictureUrl(name);
    };
    // When "image" is a file, every picture that needs the folder fails with the ENOTDIR
    // description.
    const std::string noFolder = "-->图片抓取失败（"s + platform::DescribeFileError(ENOTDIR) + "）";
    // In the second case, the address without a name is still told as skipped: it is decided
    // before the folder is used.
    const Case cases[] = {
        {"reasons",
         false,
         {start("gone.jpg"), "-->图片抓取失败（HTTP 404）", start("stalled.jpg"),
          "-->图片抓取失败（操作超时）", start(""), "-->图片地址没有文件名，跳过", start(longName),
          "-->图片抓取完毕", start("a.jpg"), "-->图片抓取完毕"}},
        {"no picture folder",
         true,
         {start("gone.jpg"), noFolder, start("stalled.jpg"), noFolder, start(""),
          "-->图片地址没有文件名，跳过", start(longName), noFolder, start("a.jpg"), noFolder}},
    };
    for (const Case& c : cases) {
        for (int connections : {1, 4}) {
            SCOPED_TRACE(std::string(c.label) + ", -j " + std::to_string(connections));
            TempDir folder;
            RecordingHost front;
            config.m_strSaveDir = folder.text().c_str();
            config.m_nConnections = connections;
            // Writes a plain file where the picture folder would go.
            if (c.imageIsAFile)
                WriteFileBytes(folder / "image", "a file");
            Run(front, {forum.PageUrl("5120", 1)});
            std::vector<std::string> lines;
            for (const std::string& l : front.StatusLines()) {
                // Only picture lines, which start with "-->", are compared.
                if (l.rfind("-->", 0) == 0)
                    lines.push_back(l);
            }
            EXPECT_EQ(lines, c.lines) << Utf8Lines(lines);
            EXPECT_EQ(front.Events().back(), "done");
            // The long name's picture is saved under the shortened 255-byte name.
            if (!c.imageIsAFile) {
                // The long name is shortened to fit, and holds the picture.
                EXPECT_EQ(ReadFileBytes(folder / "image" / shortened),
                          FixtureForum::PictureBytes(longName));
            }
        }
    }
}

TEST_F(GrabThreadTest, APictureCutShortIsFetchedAgainAndAWholeOneIsNot)
{
    FixtureForum::Thread thread;
    thread.pictures[1] = {{"a.jpg", Kind::Ok}, {"b.jpg", Kind::Ok}};
    forum.AddThread(thread);
    for (int connections : {1, 4}) {
        SCOPED_TRACE(connections);
        TempDir folder;
        config.m_strSaveDir = folder.text().c_str();
        config.m_nConnections = connections;
        forum.Server().ClearRequests();
        RecordingHost first;
        Run(first, {forum.PageUrl("5120", 1)});
        ASSERT_EQ(ReadFileBytes(folder / "image" / "a.jpg"), FixtureForum::PictureBytes("a.jpg"));
        // As a crash of an older version left it: the first bytes only.
        WriteFileBytes(folder / "image" / "a.jpg",
                       FixtureForum::PictureBytes("a.jpg").substr(0, 5));
        RecordingHost second;
        Run(second, {forum.PageUrl("5120", 1)});
        const std::vector<std::string> lines = second.StatusLines();
        // a.jpg is fetched and told as done again; b.jpg is told as saved before.
        const std::vector<std::string> expected = {
            "-->正在抓取该分页包含的图片: " + forum.PictureUrl("a.jpg"),
            "-->图片抓取完毕",
            "-->图片已保存过，不再抓取: " + forum.PictureUrl("b.jpg"),
        };
        std::vector<std::string> pictureLines;
        for (const std::string& l : lines) {
            if (l.rfind("-->", 0) == 0)
                pictureLines.push_back(l);
        }
        EXPECT_EQ(pictureLines, expected) << Utf8Lines(lines);
        EXPECT_EQ(ReadFileBytes(folder / "image" / "a.jpg"), FixtureForum::PictureBytes("a.jpg"));
        // Two requests for a.jpg, one per run; one for b.jpg.
        EXPECT_EQ(forum.RequestCount("/img/a.jpg"), 2);
        EXPECT_EQ(forum.RequestCount("/img/b.jpg"), 1);
        // No temporary file is left beside the pictures.
        for (const auto& entry : std::filesystem::directory_iterator(folder / "image")) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.rfind(".skarrow-", 0) != 0 || name == ".skarrow-index.tsv" ||
                        name == ".skarrow-lock")
                << name;
        }
    }
}

TEST_F(GrabThreadTest, StopWithPicturesInFlightLeavesNoPartFileAndTellsOnlyWhatHappened)
{
    FixtureForum::Thread thread;
    thread.pages = 3;
    // Two stalled pictures with four connections, so they are in flight when stop is pressed.
    thread.pictures[1] = {{"p1.jpg", Kind::Ok},
                          {"p2.jpg", Kind::Stalled},
                          {"p3.jpg", Kind::Stalled},
                          {"p4.jpg", Kind::Ok}};
    forum.AddThread(thread);
    config.m_nConnections = 4;
    // Stop is pressed once the first picture is told as done.
    host.onStatus = [this](const std::string& text) {
        if (text.rfind("-->图片抓取完毕", 0) == 0)
            StopGrabRun(host); // pressed once the first picture is told
    };
    Run({forum.PageUrl("5120", 1), forum.PageUrl("5120", 2)});
    // The story up to the stop, and after it at most the next page, which
    // was loaded and saved meanwhile (a transfer ended by the stop is not
    // told as failed, nor a picture finished meanwhile as done).
    std::vector<std::string> expected = {
        "正在尝试抓取帖子：" + forum.PageUrl("5120", 1),
        "正在分析和获取帖子分页等相关数据...",
        "-->正在抓取该分页包含的图片: " + forum.PictureUrl("p1.jpg"),
        "-->图片抓取完毕",
    };
    std::vector<std::string> lines = host.StatusLines();
    // The page 2 line is accepted only as the single extra line.
    if (lines.size() == expected.size() + 1)
        expected.push_back("抓取第 2 页: " + OutPath(title + "_2.html"));
    EXPECT_EQ(lines, expected) << Utf8Lines(lines);
    EXPECT_EQ(host.Events().back(), "done");
    // The stalled pictures leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "image" / "p2.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "image" / "p3.jpg"));
}

// ---- Stopping ----------------------------------------------------------------------

TEST_F(GrabThreadTest, StopDuringPicturesEndsThatPictureAndTheRun)
{
    FixtureForum::Thread thread;
    thread.pages = 3;
    thread.pictures[1] = {{"p1.jpg", Kind::Ok}, {"p2.jpg", Kind::Ok}, {"p3.jpg", Kind::Ok}};
    forum.AddThread(thread);
    // One connection, so the second picture cannot start ahead of the stop.
    config.m_nConnections = 1; // one by one: nothing runs ahead of the story
    // Stop is pressed as the first picture is told as started.
    host.onStatus = [this](const std::string& text) {
        if (text.rfind("-->正在抓取该分页包含的图片", 0) == 0)
            StopGrabRun(host); // the stop button, pressed during the first picture
    };
    Run({forum.PageUrl("5120", 1), forum.PageUrl("5120", 2)});
    const std::vector<std::string> expected = {
        "正在尝试抓取帖子：" + forum.PageUrl("5120", 1),
        "正在分析和获取帖子分页等相关数据...",
        "-->正在抓取该分页包含的图片: " + forum.PictureUrl("p1.jpg"),
        // The picture in flight ends too, and leaves no part file.
        "-->图片抓取失败（操作已取消）",
    };
    EXPECT_EQ(host.StatusLines(), expected) << Utf8Lines(host.StatusLines());
    EXPECT_EQ(host.Events().back(), "done");
    // The cancelled picture leaves no file, and neither the next picture nor page 2 is requested.
    EXPECT_FALSE(std::filesystem::exists(dir / "image" / "p1.jpg"));
    EXPECT_EQ(forum.RequestCount("/img/p2.jpg"), 0);
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", 2)), 0);
}

TEST_F(GrabThreadTest, StopEndsThePageLoadInFlight)
{
    // Without the stop this load would wait for the 30-second stall bound.
    crawl::SetPageStallSeconds(30);
    // Stop is pressed as the first task is told.
    host.onStatus = [this](const std::string& text) {
        if (text.rfind("正在尝试抓取帖子", 0) == 0)
            StopGrabRun(host);
    };
    const auto start = std::chrono::steady_clock::now();
    Run({forum.StalledUrl(), forum.PageUrl("5120", 1)});
    // A hang check with room for a loaded machine, not a speed measurement.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The stopped load is no failure of the task, and the run ends.
    const std::vector<std::string> expected = {"正在尝试抓取帖子：" + forum.StalledUrl()};
    // After the stop, the stalled task gets no failure line and the second task is not started.
    EXPECT_EQ(host.StatusLines(), expected) << Utf8Lines(host.StatusLines());
    EXPECT_EQ(host.Events().back(), "done");
}

TEST_F(GrabThreadTest, StopBetweenTasksStartsNoFurtherTask)
{
    FixtureForum::Thread thread;
    forum.AddThread(thread);
    // Stop is pressed after the first task's one page is told as saved.
    host.onStatus = [this](const std::string& text) {
        if (text.rfind("仅一页需要抓取", 0) == 0)
            StopGrabRun(host);
    };
    Run({forum.PageUrl("5120", 1), forum.PageUrl("5120", 1)});
    const std::vector<std::string> lines = host.StatusLines();
    // Only one task line: the second task is not started.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l.rfind("正在尝试抓取帖子", 0) == 0; }),
        1);
    EXPECT_EQ(host.Events().back(), "done");
}

// ---- Edges of the run ---------------------------------------------------------------

TEST_F(GrabThreadTest, EmptyTaskListPostsDoneAtOnce)
{
    Run({});
    // No tasks: the run posts "done" and nothing else.
    EXPECT_EQ(host.Events(), std::vector<std::string>{"done"});
}

// ---- The thread read as one -------------------------------------------------

namespace {

// The chapters of a book in reading order, its package document and every
// entry by name.
struct ReadBook {
    std::string package;
    std::vector<std::string> chapters;
    std::map<std::string, std::string> entries;
};

// Entries that cannot be read are stored as empty strings.
ReadBook OpenBook(const std::filesystem::path& path)
{
    ReadBook book;
    platform::ZipReader zip;
    EXPECT_TRUE(zip.Open(path.string())) << zip.Error();
    for (const auto& entry : zip.Entries())
        book.entries[entry.name] = zip.Read(entry.name).value_or("");
    // operator[] leaves an empty package if the entry is missing.
    book.package = book.entries["EPUB/package.opf"];
    // Chapters are read from chapter-1 on until the first missing number.
    for (int i = 1; book.entries.count("EPUB/chapter-" + std::to_string(i) + ".xhtml"); ++i)
        book.chapters.push_back(book.entries["EPUB/chapter-" + std::to_string(i) + ".xhtml"]);
    return book;
}

// The targets of the relative links of a saved HTML file that name files
// (anchors and root-relative forum addresses left out), decoded.
std::vector<std::string> LocalLinks(const std::string& html)
{
    // Empty targets, root-relative addresses and anchors are left out.
    std::vector<std::string> out;
    for (const std::string& target : support::RelativeLinkTargets(html))
        if (!target.empty() && target[0] != '/' && target[0] != '#')
            out.push_back(target);
    return out;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    // The search resumes at at + 1, so overlapping matches count too.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(GrabThreadTest, ThreadReadAsOneWithAndWithoutTheStarterOptionAndAsText)
{
    FixtureForum::Thread thread;
    thread.pages = 3;
    thread.pictures[2] = {{"bridge.png", Kind::Ok}};
    forum.AddThread(thread);
    // A real picture, so that the book passes the checker whole.
    const std::string picture =
        ReadFileBytes(std::filesystem::path(SKARROW_TEST_FIXTURES) / "parse/pages/img/bridge.png");
    forum.Server().Serve("/img/bridge.png", picture, "image/png");
    config.m_bEpub = true;
    struct Case {
        const char* name;
        bool onlyLz;
        bool text;
    };
    // Three runs: everyone's posts, the starter's only, and text mode.
    for (const Case& c : {Case{"everyone", false, false}, Case{"only the starter", true, false},
                          Case{"text", false, true}}) {
        SCOPED_TRACE(c.name);
        config.m_bOnlyLz = c.onlyLz;
        config.m_bOnlyText = c.text;
        RecordingHost front;
        TempDir out;
        config.m_strSaveDir = out.text().c_str();
        Run(front, {forum.PageUrl("5120", 1)});
        const std::vector<std::string> lines = front.StatusLines();
        ASSERT_FALSE(lines.empty());
        // The book line is the last status line, after the pages.
        EXPECT_EQ(lines.back(), "已生成电子书：" + out.text() + "/" + title + ".epub")
            << Utf8Lines(lines);
        EXPECT_EQ(Count(Utf8Lines(front.Events()), "failed"), 0) << Utf8Lines(front.Events());
        auto disk = [&](const std::string& name) { return out.path() / name; };
        const std::string ext = c.text ? ".txt" : ".html";
        const std::string files[] = {title + ext, title + "_2" + ext, title + "_3" + ext};

        // One chapter per saved page with the kept posts; the picture inside.
        const ReadBook book = OpenBook(disk(title + ".epub"));
        // One chapter per saved page.
        ASSERT_EQ(book.chapters.size(), 3u);
        for (int page = 1; page <= 3; ++page) {
            const std::string& chapter = book.chapters[page - 1];
            EXPECT_NE(chapter.find(FixtureForum::StarterMarker(page)), std::string::npos) << page;
            // Page 1 opens with the starter's post and holds no other's marker.
            EXPECT_EQ(chapter.find(FixtureForum::OtherMarker(page)) != std::string::npos,
                      !c.onlyLz && page > 1)
                << page;
            EXPECT_EQ(chapter.find("skarrow-nav"), std::string::npos) << "no navigation bar";
        }
        EXPECT_NE(book.package.find("<dc:creator>" + thread.starter + "</dc:creator>"),
                  std::string::npos)
            << book.package;
        EXPECT_NE(book.package.find("<dc:language>zh</dc:language>"), std::string::npos);
        EXPECT_NE(book.package.find("<dc:title>" + thread.title + "</dc:title>"), std::string::npos)
            << "the thread's title, without board and site";
        if (c.text) {
            EXPECT_EQ(book.package.find("images/"), std::string::npos) << "text mode saves none";
        } else {
            // The book renames the picture to images/1.png and keeps its bytes.
            EXPECT_NE(book.chapters[1].find("<img src=\"images/1.png\""), std::string::npos)
                << book.chapters[1];
            EXPECT_EQ(book.entries.at("EPUB/images/1.png"), picture);
        }
        int status = 0;
        std::string report, why;
        // Once: the checker takes long.
        if (!c.onlyLz && !c.text &&
            RunEpubcheck(disk(title + ".epub").string(), status, report, why)) {
            EXPECT_EQ(status, 0) << report;
            EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
        }

        if (c.text) {
            // The whole text: every page in order; no index beside text pages.
            const std::string whole = ReadFileBytes(disk(title + "_全文.txt"));
            // Each page's marker must come after the last one.
            std::size_t last = 0;
            for (int page = 1; page <= 3; ++page) {
                const std::size_t at = whole.find(FixtureForum::StarterMarker(page));
                ASSERT_NE(at, std::string::npos) << page;
                EXPECT_GT(at, last);
                last = at;
            }
            EXPECT_FALSE(std::filesystem::exists(disk(title + "_目录.html")));
            // Text mode has no index, so the HTML link checks are skipped.
            continue;
        }
        // The index links every page; every page links its neighbours and
        // the index; every link names a file that is there.
        const std::string index = ReadFileBytes(disk(title + "_目录.html"));
        std::set<std::string> indexed;
        for (const std::string& target : LocalLinks(index)) {
            // Each link of the index names a file that exists.
            EXPECT_TRUE(std::filesystem::exists(out.path() / target)) << target;
            indexed.insert(target);
        }
        for (const std::string& file : files)
            EXPECT_EQ(indexed.count(file), 1u) << file;
        // The book written by this very run is linked too.
        EXPECT_EQ(indexed.count(title + ".epub"), 1u);
        // Each page links the index, and each of its links names a file that exists.
        for (const std::string& file : files) {
            const std::vector<std::string> links = LocalLinks(ReadFileBytes(disk(file)));
            std::set<std::string> linked(links.begin(), links.end());
            EXPECT_EQ(linked.count(title + "_目录.html"), 1u);
            for (const std::string& target : links)
                EXPECT_TRUE(std::filesystem::exists(out.path() / target)) << target;
        }
    }
}

TEST_F(GrabThreadTest, AContinuedThreadGetsItsViewsAndBookFromEveryPageSaved)
{
    FixtureForum::Thread thread;
    thread.pages = 2;
    forum.AddThread(thread);
    config.m_bEpub = true;
    config.m_bContinueSaved = true;
    Run({forum.PageUrl("5120", 1)});
    auto disk = [&](const std::string& name) { return dir.path() / name; };
    ASSERT_EQ(OpenBook(disk(title + ".epub")).chapters.size(), 2u);

    // The thread grows; the update loads page 2 and 3 only, yet the bars,
    // the index and the book cover pages 1 to 3.
    thread.pages = 3;
    forum.AddThread(thread);
    forum.Server().ClearRequests();
    // The update must not request page 1, yet the book covers pages 1 to 3.
    RecordingHost update;
    Run(update, {forum.PageUrl("5120", 1)});
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", 1)), 0);
    const ReadBook book = OpenBook(disk(title + ".epub"));
    ASSERT_EQ(book.chapters.size(), 3u);
    for (int page = 1; page <= 3; ++page)
        EXPECT_NE(book.chapters[page - 1].find(FixtureForum::StarterMarker(page)),
                  std::string::npos);
    const std::string third = title + "_3.html";
    const std::vector<std::string> second = LocalLinks(ReadFileBytes(disk(title + "_2.html")));
    EXPECT_NE(std::find(second.begin(), second.end(), third), second.end()) << "next page link";
    const std::vector<std::string> index = LocalLinks(ReadFileBytes(disk(title + "_目录.html")));
    EXPECT_NE(std::find(index.begin(), index.end(), third), index.end());
}

TEST_F(GrabThreadTest, ABookThatCannotBeWrittenIsReportedAndFailsTheTask)
{
    FixtureForum::Thread thread;
    thread.pages = 2;
    forum.AddThread(thread);
    config.m_bEpub = true;
    // A folder stands where the book would go.
    std::filesystem::create_directory(Disk(title + ".epub"));
    Run({forum.PageUrl("5120", 1)});
    const std::vector<std::string> lines = host.StatusLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("无法生成电子书：", 0), 0u) << Utf8Lines(lines);
    EXPECT_NE(lines.back().find(title + ".epub"), std::string::npos);
    const std::vector<std::string> events = host.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "failed"), events.end());
    // The pages stay saved and linked.
    EXPECT_TRUE(std::filesystem::exists(Disk(title + "_目录.html")));
    // The summary counts the thread as failed.
    EXPECT_NE(host.Summary().find("失败 1 个"), std::string::npos) << host.Summary();
}

// ---- Records ------------------------------------------------------------------------

// The record files in folder's hidden record folder, with their bytes.
std::map<std::string, std::string> Records(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> records;
    std::error_code ec;
    // The error_code overload: a missing ".skarrow" folder gives an empty map, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder / ".skarrow", ec)) {
        if (entry.path().extension() == ".json")
            records[entry.path().filename().string()] = ReadFileBytes(entry.path());
    }
    return records;
}

TEST_F(GrabThreadTest, APageWhoseFirstPageLinkNamesAnotherThreadLeavesThatThreadsRecordAlone)
{
    FixtureForum::Thread saved;
    saved.id = "6000";
    saved.title = "另一个帖子";
    saved.pages = 3;
    forum.AddThread(saved);
    Run({forum.PageUrl("6000", 1)});
    const auto before = Records(dir.path());
    ASSERT_EQ(before.size(), 1u);

    // Page 2 of thread 5120 whose "首页" points at thread 6000's first page.
    FixtureForum::Thread thread;
    thread.pages = 3;
    forum.AddThread(thread);
    std::string crafted = FixtureForum::PageMarkup(thread, 2, forum.Url(""));
    const std::string own = "<A href=\"5120.shtml\">首页</A>";
    ASSERT_NE(crafted.find(own), std::string::npos);
    // Page 2's first-page link is pointed at thread 6000's first page.
    crafted.replace(crafted.find(own), own.size(), "<A href=\"6000.shtml\">首页</A>");
    forum.Server().Serve(FixtureForum::PagePath("5120", 2), FixtureForum::Served(thread, crafted));
    RecordingHost second;
    Run(second, {forum.PageUrl("5120", 2)});

    // Thread 6000's record is unchanged, byte for byte.
    EXPECT_EQ(Records(dir.path()), before);
    const std::vector<std::string> lines = second.StatusLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) {
                                return l.rfind("第 2 页的“首页”指向另一个已保存的帖子", 0) == 0;
                            }),
              1)
        << Utf8Lines(lines);
}

TEST_F(GrabThreadTest, AContinuedThreadKeepsTheSettingsItWasSavedWith)
{
    // Saved without pictures; the run that continues it asks for them.
    FixtureForum::Thread thread;
    thread.pages = 2;
    thread.pictures[2] = {{"two.jpg", Kind::Ok}};
    forum.AddThread(thread);
    config.m_bContinueSaved = true;
    // First run without pictures; the record stores this setting.
    config.m_bDwImage = false;
    Run({forum.PageUrl("5120", 1)});

    thread.pages = 3;
    thread.pictures[3] = {{"three.jpg", Kind::Ok}};
    forum.AddThread(thread);
    forum.Server().ClearRequests();
    // Pictures are turned on for the update, but the record's setting is expected to win.
    config.m_bDwImage = true;
    RecordingHost update;
    Run(update, {forum.PageUrl("5120", 1)});
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", 3)), 1);
    EXPECT_EQ(forum.RequestCount("/img/two.jpg"), 0);
    EXPECT_EQ(forum.RequestCount("/img/three.jpg"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "image"));
    const auto records = Records(dir.path());
    ASSERT_EQ(records.size(), 1u);
    // The record still says pictures are off.
    EXPECT_NE(records.begin()->second.find("\"pictures\": false"), std::string::npos)
        << records.begin()->second;
}

TEST_F(GrabThreadTest, APageFileTheUserDeletedIsSavedAgainByTheNextUpdate)
{
    FixtureForum::Thread thread;
    thread.pages = 3;
    forum.AddThread(thread);
    config.m_bContinueSaved = true;
    Run({forum.PageUrl("5120", 1)});
    const std::string page2 = ReadFileBytes(Disk(title + "_2.html"));
    ASSERT_FALSE(page2.empty());
    // The user deletes page 2's file.
    std::filesystem::remove(Disk(title + "_2.html"));

    // Twice: the first update saves it again, the second finds all in place.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        forum.Server().ClearRequests();
        RecordingHost update;
        Run(update, {forum.PageUrl("5120", 1)});
        const std::vector<std::string> events = update.Events();
        EXPECT_EQ(std::count(events.begin(), events.end(), "failed"), 0)
            << Utf8Lines(update.StatusLines());
        EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", 1)), 0);
        // The first round requests page 2 once; the second requests nothing.
        EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", 2)), round == 1 ? 1 : 0);
        EXPECT_EQ(ReadFileBytes(Disk(title + "_2.html")), page2);
        EXPECT_NE(update.Summary().find("帖子保存 1 个、失败 0 个"), std::string::npos)
            << update.Summary();
    }
}

TEST_F(GrabThreadTest, PicturesSavedBeforeAStopAreCounted)
{
    // The stalled picture is told first, so the saved one waits untold
    // until the stop.
    FixtureForum::Thread thread;
    // The stalled picture comes first, so the saved one waits untold.
    thread.pictures[1] = {{"stuck.jpg", Kind::Stalled}, {"done.jpg", Kind::Ok}};
    forum.AddThread(thread);
    config.m_nConnections = 4;
    crawl::SetPageStallSeconds(30);
    ::setenv("SKARROW_STALL_SECONDS", "30", 1);
    const std::filesystem::path saved = dir / "image" / "done.jpg";
    const std::size_t size = FixtureForum::PictureBytes("done.jpg").size();
    // Polls up to 3000 x 10 ms = 30 s for done.jpg to reach its full size, then presses stop.
    std::thread stopper([&] {
        // A bound for a broken crawl, not a measurement.
        for (int i = 0; i < 3000; ++i) {
            std::error_code ec;
            if (std::filesystem::file_size(saved, ec) == size && !ec)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        StopGrabRun(host);
    });
    Run({forum.PageUrl("5120", 1)});
    stopper.join();
    ASSERT_TRUE(std::filesystem::exists(saved));
    // The summary counts the picture saved before the stop.
    EXPECT_EQ(
        host.Summary().rfind("抓取被停止：帖子保存 1 个、失败 0 个，写入 1 页，图片保存 1 张", 0),
        0u)
        << host.Summary();
}

// ---- Names in a shared folder; updates that touch only what changed -------------

namespace {

namespace fs = std::filesystem;

// Serves the thread's pages under a page title of its own; edit, when given,
// changes page p's markup before it is served.
void ServeTitled(FixtureForum& forum, const FixtureForum::Thread& thread,
                 const std::string& pageTitle,
                 const std::function<void(std::string&, int)>& edit = {})
{
    for (int page = 1; page <= thread.pages; ++page) {
        std::string html = FixtureForum::PageMarkup(thread, page, forum.Url(""));
        // 7 is the length of "<TITLE>", so the title is replaced between the tags.
        const std::size_t from = html.find("<TITLE>") + 7;
        html.replace(from, html.find("</TITLE>") - from, pageTitle);
        if (edit)
            edit(html, page);
        forum.Server().Serve(FixtureForum::PagePath(thread.id, page),
                             FixtureForum::Served(thread, html), "text/html");
    }
}

// The files of a folder and of its ".skarrow" (by name, UTF-8) with their
// time stamp and bytes. aged: every file's time stamp is first set a day
// back, so that a file written again afterwards shows a later one.
std::map<std::string, std::pair<fs::file_time_type, std::string>> Snapshot(const fs::path& folder,
                                                                           bool aged = false)
{
    // One day back, so a file written again later shows a later time.
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    std::map<std::string, std::pair<fs::file_time_type, std::string>> files;
    for (const fs::path& dir : {folder, folder / ".skarrow"}) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (!entry.is_regular_file())
                continue;
            if (aged)
                fs::last_write_time(entry.path(), dayAgo);
            const std::string name = dir == folder ? entry.path().filename().string()
                                                   : ".skarrow/" + entry.path().filename().string();
            files[name] = {fs::last_write_time(entry.path()), ReadFileBytes(entry.path())};
        }
    }
    return files;
}

// The names of the files in folder (UTF-8) whose bytes hold every one of
// texts.
std::vector<std::string> FilesHolding(const fs::path& folder, const std::vector<std::string>& texts)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = ReadFileBytes(entry.path());
        // A file is listed only if it holds every text.
        if (std::all_of(texts.begin(), texts.end(),
                        [&](const std::string& t) { return bytes.find(t) != std::string::npos; }))
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// T's own files are named like the first pages of threads titled "T_2" and "T_目录"; each thread
// must still get files of its own.
TEST_F(GrabThreadTest, ThreadsNamedLikeAnotherThreadsFilesNeverTakeThem)
{
    // T's page 2 is "T_2.html" and its index "T_目录.html": the page 1 of
    // threads titled "T_2" and "T_目录" in the same folder.
    struct Named {
        FixtureForum::Thread thread;
        std::string pageTitle;
        std::string marker;
    };
    std::vector<Named> threads(3);
    threads[0].thread.pages = 2;
    threads[0].pageTitle = title;
    threads[1].thread.id = "6200";
    threads[1].thread.pages = 2;
    threads[1].pageTitle = title + "_2";
    threads[2].thread.id = "6300";
    threads[2].pageTitle = title + "_目录";
    for (std::size_t i = 0; i < threads.size(); ++i) {
        threads[i].marker = "[[thread " + std::to_string(i) + "]]";
        threads[i].thread.starterText = threads[i].marker;
        ServeTitled(forum, threads[i].thread, threads[i].pageTitle);
    }
    // Two orders: T saved first, then T saved last.
    for (const std::vector<std::size_t>& order :
         {std::vector<std::size_t>{0, 1, 2}, std::vector<std::size_t>{1, 2, 0}}) {
        SCOPED_TRACE("T saved " + std::string(order[0] == 0 ? "first" : "last"));
        TempDir out;
        config.m_strSaveDir = out.text().c_str();
        RecordingHost front;
        std::vector<std::string> tasks;
        for (std::size_t i : order)
            tasks.push_back(forum.PageUrl(threads[i].thread.id, 1));
        Run(front, tasks);
        EXPECT_EQ(Count(Utf8Lines(front.Events()), "failed"), 0) << Utf8Lines(front.Events());

        // Every page of every thread is in a file of its own.
        for (const Named& named : threads) {
            for (int page = 1; page <= named.thread.pages; ++page)
                EXPECT_EQ(
                    FilesHolding(out.path(), {named.marker, FixtureForum::StarterMarker(page)})
                        .size(),
                    1u)
                    << named.marker << " page " << page;
        }
        // Every thread has its index, which links its own pages only.
        const std::vector<std::string> indexes = FilesHolding(out.path(), {"skarrow-index"});
        ASSERT_EQ(indexes.size(), threads.size());
        std::set<std::string> indexed;
        for (const std::string& index : indexes) {
            std::set<std::string> markers;
            int pages = 0;
            // Each index's links are counted per thread marker; an index must link one thread
            // only.
            for (const std::string& target : LocalLinks(ReadFileBytes(out.path() / index))) {
                const std::string linked = ReadFileBytes(out.path() / target);
                for (const Named& named : threads) {
                    if (linked.find(named.marker) != std::string::npos) {
                        markers.insert(named.marker);
                        ++pages;
                    }
                }
            }
            ASSERT_EQ(markers.size(), 1u) << index;
            indexed.insert(*markers.begin());
            for (const Named& named : threads) {
                if (named.marker == *markers.begin()) {
                    EXPECT_EQ(pages, named.thread.pages) << index;
                }
            }
        }
        EXPECT_EQ(indexed.size(), threads.size());

        // Saved first, T keeps the names it always had.
        if (order[0] == 0) {
            const std::string t = title;
            EXPECT_EQ(FilesHolding(out.path(), {threads[0].marker, FixtureForum::StarterMarker(1)}),
                      std::vector<std::string>{t + ".html"});
            EXPECT_EQ(FilesHolding(out.path(), {threads[0].marker, FixtureForum::StarterMarker(2)}),
                      std::vector<std::string>{t + "_2.html"});
            EXPECT_NE(ReadFileBytes(out.path() / (title + "_目录.html")).find("skarrow-index"),
                      std::string::npos);
        }
    }
}

TEST_F(GrabThreadTest, PagesThatClaimOneNumberKeepAFileEach)
{
    FixtureForum::Thread thread;
    thread.pages = 4;
    ServeTitled(forum, thread, title, [](std::string& html, int page) {
        const std::string current = "<EM class=current>" + std::to_string(page) + "</EM>";
        const std::string one = "<EM class=current>1</EM>";
        // The search resumes after the inserted "1", so every occurrence is replaced.
        for (std::size_t at = html.find(current); at != std::string::npos;
             at = html.find(current, at + one.size()))
            html.replace(at, current.size(), one);
    });
    Run({forum.PageUrl("5120", 1)});
    EXPECT_EQ(Count(Utf8Lines(host.Events()), "failed"), 0) << Utf8Lines(host.Events());
    const std::string t = title;
    // Pages 2 to 4 all claim number 1 and get _1, _1_2 and _1_3.
    const std::string names[] = {t + ".html", t + "_1.html", t + "_1_2.html", t + "_1_3.html"};
    for (int page = 1; page <= 4; ++page)
        EXPECT_EQ(FilesHolding(dir.path(), {FixtureForum::StarterMarker(page)}),
                  std::vector<std::string>{names[page - 1]})
            << page;
}

TEST_F(GrabThreadTest, ALongTitleGetsItsIndexWholeTextAndBook)
{
    FixtureForum::Thread thread;
    thread.pages = 2;
    thread.title.clear();
    for (int i = 0; i < 9; ++i)
        thread.title += "一二三四五六七八九十"; // 90 characters: 270 bytes of UTF-8
    forum.AddThread(thread);
    config.m_bEpub = true;
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "html");
        config.m_bOnlyText = text;
        TempDir out;
        config.m_strSaveDir = out.text().c_str();
        RecordingHost front;
        Run(front, {forum.PageUrl("5120", 1)});
        EXPECT_EQ(Count(Utf8Lines(front.Events()), "failed"), 0) << Utf8Lines(front.Events());
        EXPECT_NE(front.Summary().find("失败 0 个"), std::string::npos) << front.Summary();
        std::set<std::string> kinds;
        for (const auto& entry : fs::directory_iterator(out.path())) {
            const std::string name = entry.path().filename().string();
            // No name longer than 255 bytes.
            EXPECT_LE(name.size(), 255u) << name;
            for (const char* kind : {"_目录.html", "_全文.txt", ".epub"}) {
                const std::string tail = kind;
                if (name.size() > tail.size() &&
                    name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
                    kinds.insert(kind);
            }
        }
        // HTML makes an index and a book; text makes a whole text and a book.
        EXPECT_EQ(kinds, (std::set<std::string>{text ? "_全文.txt" : "_目录.html", ".epub"}));
    }
}

TEST_F(GrabThreadTest, AnUpdateRewritesOnlyThePagesThatChangedAndTheSamePagesGiveTheSameBook)
{
    FixtureForum::Thread thread;
    thread.pages = 4;
    forum.AddThread(thread);
    config.m_bEpub = true;
    config.m_bContinueSaved = true;
    const std::string task = forum.PageUrl("5120", 1);
    Run({task});
    // Aged, so any file written again shows a later time.
    const auto saved = Snapshot(dir.path(), true);
    const std::string t = title;
    ASSERT_EQ(saved.count(t + ".epub"), 1u);

    // Nothing new: not one file is written again.
    RecordingHost unchanged;
    Run(unchanged, {task});
    // Two requests for page 4: one by the first run, one by the update; the counts were not
    // cleared.
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath("5120", 4)), 2);
    const auto again = Snapshot(dir.path());
    ASSERT_EQ(again.size(), saved.size());
    for (const auto& [name, file] : saved) {
        EXPECT_TRUE(again.at(name).first == file.first) << name << ": written again";
        EXPECT_TRUE(again.at(name).second == file.second) << name << ": changed";
    }

    // One page more: the page before it gets its "next" link, the new page
    // is written, the others keep their files.
    thread.pages = 5;
    forum.AddThread(thread);
    RecordingHost grown;
    Run(grown, {task});
    const auto after = Snapshot(dir.path());
    for (const std::string& name : {t + ".html", t + "_2.html", t + "_3.html"})
        EXPECT_TRUE(after.at(name) == saved.at(name)) << name << ": written again";
    // Page 4 gains its next link, so its bytes change.
    EXPECT_TRUE(after.at(t + "_4.html").second != saved.at(t + "_4.html").second);
    ASSERT_EQ(after.count(t + "_5.html"), 1u);

    // The same five pages saved at once elsewhere give the same book.
    TempDir other;
    config.m_strSaveDir = other.text().c_str();
    RecordingHost fresh;
    Run(fresh, {task});
    // The book from a fresh run elsewhere has the same bytes.
    EXPECT_TRUE(ReadFileBytes(other.path() / (t + ".epub")) == after.at(t + ".epub").second);
}

TEST(GrabThreadParam, NoParameterIsLoggedAndNothingIsPosted)
{
    // Static, so the lambda, which captures nothing, can reach it.
    static std::string captured;
    captured.clear();
    platform::SetDebugCapture([](const char* text) { captured += text; });
    // A null parameter returns 0, and only the log line is written.
    EXPECT_EQ(GrabThreadProc(nullptr), 0u);
    platform::SetDebugCapture(nullptr);
    EXPECT_EQ(captured, "抓取线程没有提供参数，停止抓取\n");
}

} // namespace
