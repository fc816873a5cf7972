/*
 * Turns each crawl event into one message: its kind, its line, an optional status-bar text, and
 * whether the line also goes to the program log. MessageOf picks the text with a visit over the
 * event variant, and ShowEvent puts a message on a CGrabHost. CGrabHost::Tell ties them together
 * for the crawl thread. ShowEvent moves the progress bar and reports task failure from the event's
 * own fields, never from the line, so rewording a text cannot change them.
 */
#include "core/crawl/CrawlMessages.h"

#include "core/crawl/GrabHost.h"
#include "core/log/CLog.h"
#include "platform/text/Printf.h"

#include <cstdint>
#include <type_traits>

namespace crawl {

namespace {

// The line and the status text once a task's first page is read.
constexpr const char* kAnalysing = "正在分析和获取帖子分页等相关数据...";

// Every message is built here. logged marks the lines that Tell also writes to the program log,
// and Tell adds the newline there, so the texts themselves carry none.
CrawlMessage Line(CrawlMessage::Kind kind, std::string line, bool logged = false)
{
    CrawlMessage message;
    message.kind = kind;
    message.line = std::move(line);
    message.logged = logged;
    return message;
}

CrawlMessage Status(std::string line, bool logged = false)
{
    return Line(CrawlMessage::Kind::Status, std::move(line), logged);
}

CrawlMessage Error(std::string line, bool logged = false)
{
    return Line(CrawlMessage::Kind::Error, std::move(line), logged);
}

// A cause in full-width parentheses after a failure, when one is known.
std::string WithReason(std::string line, const std::string& reason)
{
    // An empty reason leaves the line bare. For example, "-->图片抓取失败" with reason "HTTP 404"
    // becomes "-->图片抓取失败（HTTP 404）".
    if (!reason.empty())
        line += "（" + reason + "）";
    return line;
}

const char* ViewName(View view)
{
    switch (view) {
    case View::FullText:
        return "全文";
    case View::NavigationBars:
        return "页面导航";
    case View::Book:
        return "电子书";
    case View::Index:
        return "目录";
    }
    return "";
}

std::string Summary(const RunSummary& s)
{
    const CrawlTally& t = s.tally;
    std::string taken;
    // Minutes appear from 60 seconds on: 125 seconds gives "2 分 5 秒", while 59 gives "59 秒".
    if (s.seconds >= 60)
        taken = text::Printf("%lld 分 %lld 秒", s.seconds / 60, s.seconds % 60);
    else
        taken = text::Printf("%lld 秒", s.seconds);
    std::string changed;
    // For a run that is not an update, changed stays empty, and the %s after the page count prints
    // nothing.
    if (t.update)
        changed = text::Printf("（新增 %d 页、更新 %d 页）", t.pagesAdded, t.pagesUpdated);
    const std::string summary = text::Printf(
        "%s帖子保存 %d 个、失败 %d 个，写入 %d 页%s，图片保存 %d 张、跳过 %d 张、失败 %d "
        "张，用时 %s，保存目录：%s",
        t.stopped ? "抓取被停止：" : "抓取结束：", t.threadsSaved, t.threadsFailed, t.pagesWritten,
        changed.c_str(), t.picturesSaved, t.picturesSkipped, t.picturesFailed, taken.c_str(),
        s.folders.c_str());
    return summary;
}

// What an update changed in one thread: the counts that are not zero.
std::string Changes(const ThreadUpdated& e)
{
    // Both zero gives a fixed text; otherwise only the positive counts appear, joined with "、"
    // when there are two. Added 3 with updated 0 gives "新增 3 页"; 3 and 2 give "新增 3 页、更新 2 页".
    if (e.added == 0 && e.updated == 0)
        return "无更新";
    std::string added;
    std::string updated;
    if (e.added > 0)
        added = text::Printf("新增 %d 页", e.added);
    if (e.updated > 0)
        updated = text::Printf("更新 %d 页", e.updated);
    if (added.empty() || updated.empty())
        return added + updated;
    return added + "、" + updated;
}

CrawlMessage Picture(const PictureDone& e)
{
    // Only Failed gives an error line, and no picture outcome is logged. SavedBefore alone names
    // the address.
    std::string line;
    switch (e.end) {
    case PictureEnd::Saved:
        return Status("-->图片抓取完毕");
    case PictureEnd::Failed:
        return Error(WithReason("-->图片抓取失败", e.reason));
    case PictureEnd::Unnamed:
        return Status("-->图片地址没有文件名，跳过");
    case PictureEnd::SavedBefore:
        line = text::Printf("-->图片已保存过，不再抓取: %s", e.address.c_str());
        return Status(line);
    }
    // Reached only for a value outside the enum, and it gives a default-built message.
    return {};
}

} // namespace

CrawlMessage MessageOf(const CrawlEvent& event)
{
    // The lambda is instantiated once for each alternative. if constexpr keeps the single branch
    // that matches it, so each branch can use that event's own fields.
    return std::visit(
        [](const auto& e) -> CrawlMessage {
            using E = std::decay_t<decltype(e)>;
            std::string line;
            if constexpr (std::is_same_v<E, RunStarting>) {
                return Status("启动抓取线程");
            } else if constexpr (std::is_same_v<E, StopAsked>) {
                return Status("用户停止抓取，正在停止...");
            } else if constexpr (std::is_same_v<E, RunStopped>) {
                return Status("抓取线程停止");
            } else if constexpr (std::is_same_v<E, TaskStarted>) {
                line = text::Printf("正在尝试抓取帖子：%s", e.address.c_str());
                return Status(line);
            } else if constexpr (std::is_same_v<E, TaskRefused>) {
                line = text::Printf("不是 http 或 https 网址，无法抓取：%s", e.address.c_str());
                return Error(line, true);
            } else if constexpr (std::is_same_v<E, ThreadContinued>) {
                if (e.fileGone)
                    line = text::Printf("该帖子保存过，第 %d 页的文件不见了，从这一页重新抓取：%s",
                                        e.page, e.address.c_str());
                else
                    line = text::Printf("该帖子保存过，从上次保存的第 %d 页继续：%s", e.page,
                                        e.address.c_str());
                return Status(line);
            } else if constexpr (std::is_same_v<E, StatusLine>) {
                return Status(e.text);
            } else if constexpr (std::is_same_v<E, PageNotOpened>) {
                line = text::Printf("无法打开帖子页面：%s，抓取失败", e.address.c_str());
                return Error(WithReason(line, e.reason), true);
            } else if constexpr (std::is_same_v<E, PageRetry>) {
                const std::string retry =
                    text::Printf("%s，%d 秒后重试（第 %d/%d 次）", e.reason.c_str(), e.seconds,
                                 e.attempt, e.retries);
                // Page 0 means the number is not known yet, so the address names the page instead.
                // Page 3 gives "第 3 页：…", and page 0 gives "帖子页面 <address>：…".
                if (e.page > 0)
                    line = text::Printf("第 %d 页：%s", e.page, retry.c_str());
                else
                    line = text::Printf("帖子页面 %s：%s", e.address.c_str(), retry.c_str());
                return Status(line, true);
            } else if constexpr (std::is_same_v<E, PictureRetry>) {
                line = text::Printf("-->图片：%s，%d 秒后重试（第 %d/%d 次）：%s", e.reason.c_str(),
                                    e.seconds, e.attempt, e.retries, e.address.c_str());
                return Status(line, true);
            } else if constexpr (std::is_same_v<E, LoginNeeded>) {
                return Error("需要登录：请用 --cookies 提供浏览器的 Cookie", true);
            } else if constexpr (std::is_same_v<E, NetworkNotReady>) {
                return Error(e.problem, true);
            } else if constexpr (std::is_same_v<E, FileNotWritten>) {
                // A page file that could not be written becomes a logged status line, so it goes
                // to AddStatus rather than AddError.
                line = text::Printf("无法写入文件：%s（%s）", e.path.c_str(), e.reason.c_str());
                return Status(line, true);
            } else if constexpr (std::is_same_v<E, PageNotRead>) {
                line = text::Printf("分析帖子%s时发生错误，抓取失败。错误码： %d，错误描述：%s",
                                    e.task.c_str(), e.code, e.description.c_str());
                // logged stays false here, so this error reaches the host but not the program log.
                return Error(line);
            } else if constexpr (std::is_same_v<E, ThreadOpened>) {
                // The same text serves as both the line and the status text; ShowEvent then also
                // resets and sizes the progress bar for this event.
                CrawlMessage message = Status(kAnalysing);
                message.statusText = kAnalysing;
                return message;
            } else if constexpr (std::is_same_v<E, PageSaved>) {
                line = text::Printf("抓取第 %d 页: %s", e.n, e.path.c_str());
                CrawlMessage message = Status(line);
                // The count to fetch is WalkEnd minus first plus one. With first 3, last 10 and
                // end 0, WalkEnd gives 10, so 8 pages. With end 6 it gives 6, so 4 pages.
                message.statusText =
                    text::Printf("该帖子总共 %d 页，需要抓取 %d 页，正在抓取第 %d 页...", e.last,
                                 WalkEnd(e.first, e.last, e.end) - e.first + 1, e.n);
                return message;
            } else if constexpr (std::is_same_v<E, PageDeleted>) {
                line = text::Printf("第 %d 页楼主没有发言，自动删除", e.n);
                return Status(line);
            } else if constexpr (std::is_same_v<E, SinglePageSaved>) {
                line = text::Printf("仅一页需要抓取,第 %d 页抓取完毕：%s", e.n, e.path.c_str());
                return Status(line);
            } else if constexpr (std::is_same_v<E, NoThreadAtAddress>) {
                return Error("提供了一个无效的帖子地址，抓取失败");
            } else if constexpr (std::is_same_v<E, PictureStarted>) {
                line = text::Printf("-->正在抓取该分页包含的图片: %s", e.address.c_str());
                return Status(line);
            } else if constexpr (std::is_same_v<E, PictureDone>) {
                return Picture(e);
            } else if constexpr (std::is_same_v<E, RecordOfOtherThread>) {
                line = text::Printf("第 %d 页的“首页”指向另一个已保存的帖子，不改动它的记录（%s）；"
                                    "这次保存的页没有记录，以后不能继续",
                                    e.page, e.path.c_str());
                return Status(line, true);
            } else if constexpr (std::is_same_v<E, RecordNotSaved>) {
                line =
                    text::Printf("无法保存帖子记录（%s），以后不能从这一页继续", e.error.c_str());
                return Status(line, true);
            } else if constexpr (std::is_same_v<E, ViewNotWritten>) {
                line = text::Printf("无法生成%s：%s", ViewName(e.view), e.error.c_str());
                return Error(line, true);
            } else if constexpr (std::is_same_v<E, BookWritten>) {
                line = text::Printf("已生成电子书：%s", e.path.c_str());
                return Status(line);
            } else if constexpr (std::is_same_v<E, ThreadUpdated>) {
                return Status(Changes(e));
            } else if constexpr (std::is_same_v<E, TaskDone> ||
                                 std::is_same_v<E, TransferProgress> ||
                                 std::is_same_v<E, ThreadSaved>) {
                // These three events give a message with no line. ShowEvent still acts on a failed
                // TaskDone from the event itself.
                return {};
            } else {
                // Every type not matched above ends here, so a new event alternative without its
                // own branch fails this assertion and does not compile.
                static_assert(std::is_same_v<E, RunSummary>, "every event has its message");
                return Line(CrawlMessage::Kind::Summary, Summary(e));
            }
        },
        event);
}

// Shows one message in a fixed order. First a saved page's bar position, then the line by its
// kind, then any status text. Last comes the bar reset and range for an opened thread, or the
// failure call for a failed task.
void ShowEvent(const CrawlEvent& event, const CrawlMessage& message, CGrabHost& host)
{
    // A saved page moves the bar before its line is told.
    if (const auto* page = std::get_if<PageSaved>(&event))
        host.SetProgressPos(page->n - page->first);
    switch (message.kind) {
    case CrawlMessage::Kind::None:
        break;
    case CrawlMessage::Kind::Status:
        host.AddStatus(message.line.c_str());
        break;
    case CrawlMessage::Kind::Error:
        host.AddError(message.line.c_str());
        break;
    case CrawlMessage::Kind::Summary:
        host.AddSummary(message.line.c_str());
        break;
    }
    // Only ThreadOpened and PageSaved messages carry a status text.
    if (!message.statusText.empty())
        host.SetStatusText(message.statusText.c_str());
    if (const auto* opened = std::get_if<ThreadOpened>(&event)) {
        // The bar runs from 0 to the walk's last page minus first, which matches PageSaved's
        // position n - first. With first 3 and last 10 the range is 0..7, and page 10 sets it to
        // 7.
        host.ShowProgress(true);
        host.SetProgressPos(0);
        // The progress range is a 16-bit value.
        host.SetProgressRange(
            0, static_cast<std::uint16_t>(WalkEnd(opened->first, opened->last, opened->end) -
                                          opened->first));
    } else if (const auto* done = std::get_if<TaskDone>(&event); done != nullptr && done->failed) {
        // A TaskDone that did not fail changes nothing on the host.
        host.OnTaskFailed();
    }
}

} // namespace crawl

// The message is built once. OnEvent gets the event together with its message, and only after that
// does Tell write a logged line, adding the newline the texts lack.
void CGrabHost::Tell(const crawl::CrawlEvent& event)
{
    const crawl::CrawlMessage message = crawl::MessageOf(event);
    OnEvent(event, message);
    if (message.logged)
        LogString(message.line + "\n");
}
