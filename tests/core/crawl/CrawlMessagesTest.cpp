// The one message table: each crawl event reads as exactly one status line
// (or none), of the right kind, with the status text it sets; and the order
// in which the window operations see an event.
#include "core/crawl/CrawlMessages.h"
#include "core/crawl/GrabHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using crawl::CrawlEvent;
using crawl::CrawlMessage;
using Kind = CrawlMessage::Kind;

// Checks crawl::MessageOf against one table that covers the crawl events, giving each its expected
// kind, status line, status text and logged flag. It then checks, through CGrabHost::Tell, which
// window operations an event reaches and in what order. The first test needs no host, because
// MessageOf alone turns an event into a CrawlMessage. The second uses RecordingHost, which writes
// each overridden window call as a prefixed string, so one vector comparison checks both the calls
// and their order.
TEST(CrawlMessagesTest, EveryEventReadsAsItsExactLine)
{
    // Every counter gets a different value from 1 to 6, so a summary line that swaps two counters,
    // or prints one in another's place, no longer matches.
    crawl::CrawlTally tally;
    tally.threadsSaved = 1;
    tally.threadsFailed = 2;
    tally.pagesWritten = 3;
    tally.picturesSaved = 4;
    tally.picturesSkipped = 5;
    tally.picturesFailed = 6;
    // The stopped and update copies keep the same six counts, so their summary lines differ from
    // the plain one only in what those flags and the added and updated page counts change.
    crawl::CrawlTally stopped = tally;
    stopped.stopped = true;
    crawl::CrawlTally update = tally;
    update.update = true;
    update.pagesAdded = 2;
    update.pagesUpdated = 1;
    // One thread address shared by many cases, so the expected lines show where the address is
    // placed in each message.
    const char* address = "http://bbs.example.test/thread/1-2.shtml";
    // Each row is one event and everything MessageOf is expected to derive from it; a row's line
    // also names the row in failure output.
    const struct Case {
        CrawlEvent event;
        Kind kind;
        // Expected whole line. For RunSummary, 75 seconds is expected as 1 minute 15 seconds,
        // while 59 seconds and 5 seconds stay plain seconds.
        const char* line;
        // Empty where the event sets no status text. For PageSaved{5, 9, 3, ...} it expects 9
        // pages in all and 9 - 3 + 1 = 7 to fetch. With an end of 6 it expects 6 - 3 + 1 = 4, with
        // an end of 20 it expects 7, and with start 3 and end 1 it expects 1.
        const char* statusText;
        // Expected logged flag of the message; in this table it is true for refusals, page
        // failures, retries, login and network problems, failed writes, record warnings and views
        // that could not be written.
        bool logged;
    } cases[] = {
        {crawl::RunStarting{}, Kind::Status, "启动抓取线程", "", false},
        {crawl::StopAsked{}, Kind::Status, "用户停止抓取，正在停止...", "", false},
        {crawl::RunStopped{}, Kind::Status, "抓取线程停止", "", false},
        {crawl::TaskStarted{address}, Kind::Status,
         "正在尝试抓取帖子：http://bbs.example.test/thread/1-2.shtml", "", false},
        {crawl::TaskRefused{"file:///etc/passwd"}, Kind::Error,
         "不是 http 或 https 网址，无法抓取：file:///etc/passwd", "", true},
        {crawl::ThreadContinued{7, address, false}, Kind::Status,
         "该帖子保存过，从上次保存的第 7 页继续：http://bbs.example.test/thread/1-2.shtml", "",
         false},
        {crawl::ThreadContinued{2, address, true}, Kind::Status,
         "该帖子保存过，第 2 页的文件不见了，从这一页重新抓取："
         "http://bbs.example.test/thread/1-2.shtml",
         "", false},
        {crawl::StatusLine{"made elsewhere"}, Kind::Status, "made elsewhere", "", false},
        {crawl::PageNotOpened{address, "HTTP 404"}, Kind::Error,
         "无法打开帖子页面：http://bbs.example.test/thread/1-2.shtml，抓取失败（HTTP 404）", "",
         true},
        // No cause known: no parentheses.
        {crawl::PageNotOpened{address, ""}, Kind::Error,
         "无法打开帖子页面：http://bbs.example.test/thread/1-2.shtml，抓取失败", "", true},
        {crawl::PageRetry{3, address, "HTTP 503", 10, 1, 3}, Kind::Status,
         "第 3 页：HTTP 503，10 秒后重试（第 1/3 次）", "", true},
        // The task's first page: its number is not known yet.
        {crawl::PageRetry{0, address, "超时", 2, 2, 5}, Kind::Status,
         "帖子页面 http://bbs.example.test/thread/1-2.shtml：超时，2 秒后重试（第 2/5 次）", "",
         true},
        {crawl::PictureRetry{"http://img.example.test/a.jpg", "连接被重置", 4, 3, 3}, Kind::Status,
         "-->图片：连接被重置，4 秒后重试（第 3/3 次）：http://img.example.test/a.jpg", "", true},
        {crawl::LoginNeeded{address}, Kind::Error, "需要登录：请用 --cookies 提供浏览器的 Cookie",
         "", true},
        {crawl::NetworkNotReady{"无法读取 Cookie 文件 /c.txt（没有那个文件）"}, Kind::Error,
         "无法读取 Cookie 文件 /c.txt（没有那个文件）", "", true},
        {crawl::FileNotWritten{"/s/a.html", "磁盘已满"}, Kind::Status,
         "无法写入文件：/s/a.html（磁盘已满）", "", true},
        {crawl::PageNotRead{address, 5, "why"}, Kind::Error,
         "分析帖子http://bbs.example.test/thread/1-2.shtml时发生错误，抓取失败。错误码： 5，"
         "错误描述：why",
         "", false},
        {crawl::ThreadOpened{1, 3, 0, ""}, Kind::Status, "正在分析和获取帖子分页等相关数据...",
         "正在分析和获取帖子分页等相关数据...", false},
        {crawl::PageSaved{5, 9, 3, "/s/t_5.html"}, Kind::Status, "抓取第 5 页: /s/t_5.html",
         "该帖子总共 9 页，需要抓取 7 页，正在抓取第 5 页...", false},
        // Up to page 6 of 9 from page 3: four pages; an end beyond the last
        // page or before the first changes nothing.
        {crawl::PageSaved{5, 9, 3, "/s/t_5.html", 6}, Kind::Status, "抓取第 5 页: /s/t_5.html",
         "该帖子总共 9 页，需要抓取 4 页，正在抓取第 5 页...", false},
        {crawl::PageSaved{5, 9, 3, "/s/t_5.html", 20}, Kind::Status, "抓取第 5 页: /s/t_5.html",
         "该帖子总共 9 页，需要抓取 7 页，正在抓取第 5 页...", false},
        {crawl::PageSaved{3, 9, 3, "/s/t_3.html", 1}, Kind::Status, "抓取第 3 页: /s/t_3.html",
         "该帖子总共 9 页，需要抓取 1 页，正在抓取第 3 页...", false},
        {crawl::PageDeleted{4}, Kind::Status, "第 4 页楼主没有发言，自动删除", "", false},
        {crawl::SinglePageSaved{1, "/s/t.html"}, Kind::Status,
         "仅一页需要抓取,第 1 页抓取完毕：/s/t.html", "", false},
        {crawl::NoThreadAtAddress{}, Kind::Error, "提供了一个无效的帖子地址，抓取失败", "", false},
        {crawl::PictureStarted{"http://i.test/a.jpg"}, Kind::Status,
         "-->正在抓取该分页包含的图片: http://i.test/a.jpg", "", false},
        {crawl::PictureDone{crawl::PictureEnd::Saved, "http://i.test/a.jpg", ""}, Kind::Status,
         "-->图片抓取完毕", "", false},
        {crawl::PictureDone{crawl::PictureEnd::Failed, "http://i.test/a.jpg", "HTTP 500"},
         Kind::Error, "-->图片抓取失败（HTTP 500）", "", false},
        {crawl::PictureDone{crawl::PictureEnd::Failed, "http://i.test/a.jpg", ""}, Kind::Error,
         "-->图片抓取失败", "", false},
        {crawl::PictureDone{crawl::PictureEnd::Unnamed, "about:blank", ""}, Kind::Status,
         "-->图片地址没有文件名，跳过", "", false},
        {crawl::PictureDone{crawl::PictureEnd::SavedBefore, "http://i.test/a.jpg", ""},
         Kind::Status, "-->图片已保存过，不再抓取: http://i.test/a.jpg", "", false},
        {crawl::RecordOfOtherThread{3, "/s/.skarrow/x.json"}, Kind::Status,
         "第 3 页的“首页”指向另一个已保存的帖子，不改动它的记录（/s/.skarrow/x.json）；"
         "这次保存的页没有记录，以后不能继续",
         "", true},
        {crawl::RecordNotSaved{"no space"}, Kind::Status,
         "无法保存帖子记录（no space），以后不能从这一页继续", "", true},
        {crawl::ViewNotWritten{crawl::View::FullText, "e"}, Kind::Error, "无法生成全文：e", "",
         true},
        {crawl::ViewNotWritten{crawl::View::NavigationBars, "e"}, Kind::Error,
         "无法生成页面导航：e", "", true},
        {crawl::ViewNotWritten{crawl::View::Book, "e"}, Kind::Error, "无法生成电子书：e", "", true},
        {crawl::ViewNotWritten{crawl::View::Index, "e"}, Kind::Error, "无法生成目录：e", "", true},
        {crawl::BookWritten{"/s/t.epub"}, Kind::Status, "已生成电子书：/s/t.epub", "", false},
        {crawl::ThreadUpdated{2, 1}, Kind::Status, "新增 2 页、更新 1 页", "", false},
        {crawl::ThreadUpdated{3, 0}, Kind::Status, "新增 3 页", "", false},
        {crawl::ThreadUpdated{0, 1}, Kind::Status, "更新 1 页", "", false},
        {crawl::ThreadUpdated{0, 0}, Kind::Status, "无更新", "", false},
        {crawl::TaskDone{true}, Kind::None, "", "", false},
        {crawl::TaskDone{false}, Kind::None, "", "", false},
        {crawl::RunSummary{tally, 75, "/a、/b"}, Kind::Summary,
         "抓取结束：帖子保存 1 个、失败 2 个，写入 3 页，图片保存 4 张、跳过 5 张、失败 6 张，"
         "用时 1 分 15 秒，保存目录：/a、/b",
         "", false},
        {crawl::RunSummary{update, 5, "/a"}, Kind::Summary,
         "抓取结束：帖子保存 1 个、失败 2 个，写入 3 页（新增 2 页、更新 1 页），图片保存 4 张、"
         "跳过 5 张、失败 6 张，用时 5 秒，保存目录：/a",
         "", false},
        {crawl::RunSummary{stopped, 59, "/a"}, Kind::Summary,
         "抓取被停止：帖子保存 1 个、失败 2 个，写入 3 页，图片保存 4 张、跳过 5 张、失败 6 张，"
         "用时 59 秒，保存目录：/a",
         "", false},
    };
    // Rows are checked one by one, so a bad row reports its own field differences and the loop
    // goes on with the rest.
    for (const Case& c : cases) {
        const CrawlMessage message = crawl::MessageOf(c.event);
        // The trace carries the expected line, which tells the rows apart even where two rows
        // share an event type.
        SCOPED_TRACE(c.line);
        EXPECT_EQ(message.kind, c.kind);
        EXPECT_EQ(message.line, c.line);
        EXPECT_EQ(message.statusText, c.statusText);
        EXPECT_EQ(message.logged, c.logged);
    }
}

// Writes down the window operations an event reaches, in order.
class RecordingHost : public CGrabHost {
public:
    // Each override records its call as a prefixed string; calls of different operations thus land
    // in one sequence whose order the test compares.
    void AddStatus(const char* text) override { calls.push_back(std::string("status: ") + text); }
    void AddError(const char* text) override { calls.push_back(std::string("error: ") + text); }
    void AddSummary(const char* text) override { calls.push_back(std::string("summary: ") + text); }
    void SetStatusText(const char* text) override { calls.push_back(std::string("text: ") + text); }
    // Recorded as "show: 1" or "show: 0", the same spelling the expected vectors use.
    void ShowProgress(bool show) override { calls.push_back(show ? "show: 1" : "show: 0"); }
    void SetProgressPos(int pos) override { calls.push_back("pos: " + std::to_string(pos)); }
    // Both ends go into one string, so "range: 0-4461" fixes the low and the high end in a single
    // comparison.
    void SetProgressRange(int low, int high) override
    {
        calls.push_back("range: " + std::to_string(low) + "-" + std::to_string(high));
    }
    // TaskDone{true} is expected to reach OnTaskFailed alone, recorded as "failed", and
    // TaskDone{false} to reach no operation at all.
    void PostGrabDone() override { calls.push_back("done"); }
    void OnTaskFailed() override { calls.push_back("failed"); }

    // All calls in arrival order; the tests compare it whole.
    std::vector<std::string> calls;
};

// Events go through Tell rather than MessageOf, so this test covers what is done with a message:
// which operations run, their order, and values such as the bar range and position.
TEST(CrawlMessagesTest, EventsReachTheWindowOperationsInTheirOrder)
{
    // Expected calls of one event, in order; an empty vector means the event must reach no window
    // operation.
    const struct Case {
        CrawlEvent event;
        // Worked numbers for the rows below: 70000 - 3 = 69997, and 69997 - 65536 = 4461 in 16
        // bits. With an end page of 5 the range is 5 - 3 = 2, and a saved page 5 from page 3 sets
        // the position to 5 - 3 = 2 before its line.
        std::vector<std::string> calls;
    } cases[] = {
        // The bar's range is a 16-bit value: 70000 - 3 wraps.
        {crawl::ThreadOpened{3, 70000, 0, ""},
         {"status: 正在分析和获取帖子分页等相关数据...",
          "text: 正在分析和获取帖子分页等相关数据...", "show: 1", "pos: 0", "range: 0-4461"}},
        // A saved page moves the bar before its line.
        {crawl::PageSaved{5, 9, 3, "p"},
         {"pos: 2", "status: 抓取第 5 页: p",
          "text: 该帖子总共 9 页，需要抓取 7 页，正在抓取第 5 页..."}},
        // Up to page 5: the bar spans pages 3 to 5.
        {crawl::ThreadOpened{3, 9, 5, ""},
         {"status: 正在分析和获取帖子分页等相关数据...",
          "text: 正在分析和获取帖子分页等相关数据...", "show: 1", "pos: 0", "range: 0-2"}},
        {crawl::PictureDone{crawl::PictureEnd::Failed, "a", "r"}, {"error: -->图片抓取失败（r）"}},
        {crawl::RunSummary{{}, 1, "d"},
         {"summary: 抓取结束：帖子保存 0 个、失败 0 个，写入 0 页，图片保存 0 张、跳过 0 张、失败 "
          "0 "
          "张，用时 1 秒，保存目录：d"}},
        {crawl::TaskDone{true}, {"failed"}},
        {crawl::TaskDone{false}, {}},
    };
    for (const Case& c : cases) {
        // A fresh host per row, so each recorded vector holds the calls of that one event only.
        RecordingHost host;
        // Tell is the single entry point here; what it calls on the host is exactly what the
        // expected vector lists.
        host.Tell(c.event);
        EXPECT_EQ(host.calls, c.calls);
    }
}

} // namespace
