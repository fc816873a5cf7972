// The terminal front end follows the crawl's events, not its lines: the
// progress line's counts and page numbers and the exit status's inputs come
// from the events even when every line reads otherwise.
#include "app/cli/CCommandLineHost.h"
#include "core/crawl/CrawlMessages.h"
#include "platform/kernel/Console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// A pseudo-terminal for the progress line: the host draws only on a
// terminal. Whatever the host writes is read back from the master side.
class Pty {
public:
    Pty()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        const int slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
        if (slave < 0)
            return;
        termios raw{};
        ::tcgetattr(slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
        m_slave = ::fdopen(slave, "w");
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty()
    {
        if (m_slave != nullptr)
            std::fclose(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    std::FILE* Slave() const { return m_slave; }
    // Everything written since the last call.
    std::string Read()
    {
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_master, buffer, sizeof buffer);
            if (got > 0) {
                text.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            break;
        }
        return text;
    }

private:
    int m_master = -1;
    std::FILE* m_slave = nullptr;
};

// The progress line as the terminal shows it: the last one drawn.
std::string LastProgressLine(const std::string& written)
{
    const std::string end = "\033[K";
    std::size_t at = written.size();
    for (;;) {
        const std::size_t stop = written.rfind(end, at);
        if (stop == std::string::npos)
            return "";
        const std::size_t start = written.rfind('\r', stop);
        if (start == std::string::npos)
            return "";
        if (stop > start + 1) // "\r\033[K" only wipes
            return written.substr(start + 1, stop - start - 1);
        if (start == 0)
            return "";
        at = start - 1;
    }
}

struct Step {
    crawl::CrawlEvent event;
    // The progress line after it, or null: not checked.
    const char* progress;
};

// The run every case below tells: two tasks; the first starts at page 4 of
// 6, its pictures end every way there is, and it fails.
std::vector<Step> Run()
{
    using crawl::PictureEnd;
    return {
        {crawl::RunStarting{}, nullptr},
        {crawl::TaskStarted{"http://t.test/1-4"}, "帖子 1/2，图片 0 张"},
        {crawl::ThreadOpened{4, 6, 0, ""}, "帖子 1/2：第 1/3 页，图片 0 张"},
        {crawl::PictureStarted{"http://i.test/a.jpg"}, nullptr},
        {crawl::PictureDone{PictureEnd::Saved, "http://i.test/a.jpg", ""},
         "帖子 1/2：第 1/3 页，图片 1 张"},
        {crawl::PageSaved{5, 6, 4, "/s/t_5.html"}, "帖子 1/2：第 5/6 页，图片 1 张"},
        {crawl::PictureDone{PictureEnd::SavedBefore, "http://i.test/a.jpg", ""},
         "帖子 1/2：第 5/6 页，图片 1 张（跳过 1 张）"},
        {crawl::PictureDone{PictureEnd::Unnamed, "about:blank", ""},
         "帖子 1/2：第 5/6 页，图片 1 张（跳过 2 张）"},
        {crawl::PictureDone{PictureEnd::Failed, "http://i.test/b.jpg", "HTTP 500"},
         "帖子 1/2：第 5/6 页，图片 1 张（跳过 2 张，失败 1 张）"},
        {crawl::PageSaved{6, 6, 4, "/s/t_6.html"},
         "帖子 1/2：第 6/6 页，图片 1 张（跳过 2 张，失败 1 张）"},
        {crawl::TaskDone{true}, nullptr},
        // A new task starts its counts afresh.
        {crawl::TaskRefused{"ftp://t.test/2"}, "帖子 2/2，图片 0 张"},
        {crawl::TaskDone{false}, nullptr},
    };
}

crawl::CrawlTally SampleTally()
{
    crawl::CrawlTally tally;
    tally.threadsSaved = 0;
    tally.threadsFailed = 2;
    tally.pagesWritten = 3;
    tally.picturesSaved = 1;
    tally.picturesSkipped = 2;
    tally.picturesFailed = 1;
    return tally;
}

// Tells the run's events to a host on a terminal, each with its own
// message or with one that reads otherwise, and checks the progress line
// after each.
void CheckRun(bool ownLines)
{
    Pty pty;
    ASSERT_NE(pty.Slave(), nullptr);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
        CCommandLineHost host(out, pty.Slave());
        host.m_arrTasks.push_back("http://t.test/1-4");
        host.m_arrTasks.push_back("ftp://t.test/2");
        const auto tell = [&](const crawl::CrawlEvent& event) {
            if (ownLines) {
                host.Tell(event);
                return;
            }
            // Every line and status text replaced: nothing the host keeps
            // may come from them.
            crawl::CrawlMessage message = crawl::MessageOf(event);
            if (message.kind != crawl::CrawlMessage::Kind::None)
                message.line = "some other text";
            if (!message.statusText.empty())
                message.statusText = "该帖子总共 99 页，需要抓取 99 页，正在抓取第 98 页...";
            host.OnEvent(event, message);
        };
        for (const Step& step : Run()) {
            tell(step.event);
            if (step.progress != nullptr) {
                EXPECT_EQ(LastProgressLine(pty.Read()), platform::ToConsole(step.progress))
                    << platform::ToConsole(step.progress);
            }
        }
        EXPECT_TRUE(host.AnyTaskFailed());
        tell(crawl::RunSummary{SampleTally(), 3, "/s"});
        EXPECT_EQ(host.Tally().threadsFailed, 2);
        EXPECT_EQ(host.Tally().picturesFailed, 1);
        EXPECT_EQ(host.Tally().pagesWritten, 3);
        host.PostGrabDone();
        EXPECT_TRUE(host.Done());
    }
    // The status lines are the table's (or the replacements), after the
    // time stamp.
    std::rewind(out);
    std::string lines;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        lines.append(buffer, got);
    std::fclose(out);
    const std::string expected = platform::ToConsole(ownLines ? "    -->图片抓取失败（HTTP 500）\n"
                                                              : "    some other text\n");
    EXPECT_NE(lines.find(expected), std::string::npos) << lines;
}

TEST(CommandLineHostTest, ProgressCountsAndFailuresFollowTheEvents)
{
    CheckRun(true);
}

TEST(CommandLineHostTest, ProgressCountsAndFailuresDoNotDependOnTheLinesTexts)
{
    CheckRun(false);
}

TEST(CommandLineHostTest, NoSummaryLeavesTheTallyEmptyAndNoTaskFailed)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    {
        CCommandLineHost host(out, nullptr);
        host.Tell(crawl::TaskStarted{"http://t.test/1"});
        host.Tell(crawl::PictureDone{crawl::PictureEnd::Failed, "http://i.test/a.jpg", ""});
        host.Tell(crawl::TaskDone{false});
        EXPECT_FALSE(host.AnyTaskFailed());
        EXPECT_EQ(host.Tally().threadsFailed, 0);
        EXPECT_EQ(host.Tally().picturesFailed, 0);
    }
    std::fclose(out);
}

} // namespace
