// The main window with the real crawl thread, page pipeline and writers
// against the fixture forum on loopback: a whole run as the user sees it
// (the rows' states, a failure's reason, the live line of a slow picture,
// opening what was saved), stopping it, and closing the window in the
// middle of it.
#include "GuiTest.h"

#include "app/gui/MainWindow.h"
#include "core/crawl/GrabRun.h"
#include "core/crawl/PageLoad.h"
#include "platform/zip/ZipArchive.h"
#include "support/FixtureForum.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <httplib.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <thread>

namespace {

using gui::MainWindow;

const std::string kBanner = "Skarrow —— Ombrel 论坛帖子离线保存工具";

std::string StripStamp(const std::string& line)
{
    static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}    )");
    std::smatch m;
    if (!std::regex_search(line, m, stamp))
        return "<no time stamp> " + line;
    return line.substr(static_cast<std::size_t>(m.length(0)));
}

std::vector<std::string> StatusOf(MainWindow& window)
{
    std::vector<std::string> lines;
    for (int i = 0; i < window.status->Lines().rowCount(); ++i)
        lines.push_back(StripStamp(gui::Text(window.status->Lines().Line(i))));
    return lines;
}

bool HasLine(MainWindow& window, const std::string& text)
{
    for (const std::string& line : StatusOf(window)) {
        if (line == text)
            return true;
    }
    return false;
}

bool HasLineStarting(MainWindow& window, const std::string& prefix)
{
    for (const std::string& line : StatusOf(window)) {
        if (line.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text;
}

// Typed into the address box, then Enter, as a person adds a task.
void AddTask(MainWindow& window, const std::string& url)
{
    window.url->setFocus();
    window.url->setText(QString::fromStdString(url));
    QTest::keyClick(window.url, Qt::Key_Return);
}

void ClickStart(MainWindow& window)
{
    QTest::mouseClick(window.startStop, Qt::LeftButton);
}

std::string StateOf(MainWindow& window, int row)
{
    return gui::Text(gui::TaskList::StateText(window.tasks.At(row)));
}

// A saved page, not the thread's index beside the pages.
bool IsPage(const std::filesystem::directory_entry& entry)
{
    return entry.is_regular_file() && entry.path().extension() == ".html" &&
           !entry.path().filename().u8string().ends_with(u8"_目录.html");
}

// Every saved page is whole: closed with the end of its document.
void ExpectWholePages(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!IsPage(entry))
            continue;
        std::string bytes = ReadFileBytes(entry.path());
        EXPECT_NE(bytes.rfind("</html>"), std::string::npos) << entry.path();
        EXPECT_EQ(bytes.substr(bytes.size() - 7), "</html>") << entry.path();
    }
}

int CountPages(const std::filesystem::path& folder)
{
    int n = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        n += IsPage(entry);
    return n;
}

class CrawlWindowTest : public gui::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A stalled page fails after this bound instead of 30 seconds.
        ::setenv("SKARROW_STALL_SECONDS", "2", 1);
        crawl::SetPageStallSeconds(2);
        std::filesystem::create_directory(saves);
        WriteConfig("[general]\r\nsave_dir=" + program.text() +
                    "\\saved\r\ndw_image=1\r\n"
                    "[advanced]\r\nlocal_style=0\r\n");
    }

    void Open()
    {
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        if (window) {
            window->hide();
            window.reset();
        }
        GuiTest::TearDown();
    }
    bool WaitIdle(int limitMs = 20000)
    {
        return gui::WaitFor([&] { return !window->Running(); }, limitMs);
    }

    std::filesystem::path saves = program / "saved";
    FixtureForum forum;
    std::unique_ptr<MainWindow> window;
};

TEST_F(CrawlWindowTest, WholeRunIsReportedInTheWindowAndThePagesAreSaved)
{
    FixtureForum::Thread thread;
    thread.pages = 3;
    thread.pictures[2] = {{"a.jpg"}};
    forum.AddThread(thread);

    Open();
    const std::string url = forum.PageUrl(thread.id, 1);
    AddTask(*window, url);
    ClickStart(*window);
    ASSERT_TRUE(WaitIdle());

    std::vector<std::string> lines = StatusOf(*window);
    ASSERT_EQ(lines.size(), 9u) << Joined(lines);
    EXPECT_EQ(lines[0], "启动抓取线程");
    EXPECT_EQ(lines[1], "正在尝试抓取帖子：" + url);
    EXPECT_EQ(lines[2], "正在分析和获取帖子分页等相关数据...");
    EXPECT_EQ(lines[3].rfind("抓取第 2 页: ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "-->正在抓取该分页包含的图片: " + forum.PictureUrl("a.jpg"));
    EXPECT_EQ(lines[5], "-->图片抓取完毕");
    EXPECT_EQ(lines[6].rfind("抓取第 3 页: ", 0), 0u) << lines[6];
    EXPECT_EQ(lines[7].rfind("抓取结束：帖子保存 1 个、失败 0 个，写入 3 页，图片保存 1 张", 0), 0u)
        << lines[7];
    EXPECT_EQ(lines[8], "抓取线程停止");

    // Back to idle; the bar got the thread's range before it was hidden.
    EXPECT_EQ(gui::Text(window->startStop->text()), "开始抓取");
    EXPECT_EQ(gui::Text(window->statusText->text()), kBanner);
    EXPECT_TRUE(window->progress->isHidden());
    EXPECT_EQ(window->progress->minimum(), 0);
    EXPECT_EQ(window->progress->maximum(), 2);
    EXPECT_EQ(window->m_pConfig, nullptr);

    EXPECT_EQ(CountPages(saves), 3);
    ExpectWholePages(saves);
}

TEST_F(CrawlWindowTest, OneRowFailsWithItsReasonAnotherFinishesAndOpensWhatItSaved)
{
    FixtureForum::Thread thread;
    thread.pages = 2;
    thread.pictures[1] = {{"a.jpg"}, {"b.jpg"}};
    forum.AddThread(thread);
    WriteConfig("[general]\r\nsave_dir=" + program.text() +
                "/saved\r\ndw_image=1\r\n[advanced]\r\nlocal_style=0\r\nepub=1\r\n");

    Open();
    AddTask(*window, forum.MissingUrl());
    AddTask(*window, forum.PageUrl(thread.id, 1));
    AddTask(*window, "ftp://127.0.0.1/thread/1.shtml");
    ClickStart(*window);
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(StateOf(*window, 0), "失败：无法打开帖子页面（HTTP 404）");
    EXPECT_EQ(StateOf(*window, 1), "完成");
    EXPECT_EQ(StateOf(*window, 2), "失败：不是 http 或 https 网址");
    const gui::Task& done = window->tasks.At(1);
    // The page's title while the task runs, the thread's own once it is saved.
    EXPECT_EQ(gui::Text(done.title), "江南旧梦：外婆的小镇");
    EXPECT_EQ(done.pages, 2);
    EXPECT_EQ(done.pictures, 2);
    EXPECT_EQ(window->tasks.At(0).pages, 0);
    // The whole reason is there to read in the row's tool tip as well.
    EXPECT_EQ(
        gui::Text(
            window->tasks.index(0, gui::TaskList::StateColumn).data(Qt::ToolTipRole).toString()),
        "失败：无法打开帖子页面（HTTP 404）");

    // Its folder, index page and book, from the row's context menu.
    const std::string title = "江南旧梦：外婆的小镇_闲聊茶馆_Ombrel社区";
    EXPECT_EQ(gui::Text(done.folder), saves.string());
    EXPECT_TRUE(std::filesystem::is_regular_file(done.indexPage.toStdString()));
    EXPECT_EQ(gui::Text(done.book), (saves / (title + ".epub")).string());
    const QRect row = window->taskView->visualRect(window->tasks.index(1, 0));
    std::vector<std::string> enabled;
    for (const char* wanted : {"打开目录", "打开目录页", "打开电子书"}) {
        QTimer::singleShot(0, [&, wanted] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                if (action->isEnabled())
                    enabled.push_back(gui::Text(action->text()));
            }
            for (QAction* action : menu->actions()) {
                if (action->text() == QString::fromUtf8(wanted)) {
                    menu->close();
                    action->trigger();
                    return;
                }
            }
            menu->close();
        });
        QContextMenuEvent context(QContextMenuEvent::Mouse, row.center(),
                                  window->taskView->viewport()->mapToGlobal(row.center()));
        QApplication::sendEvent(window->taskView->viewport(), &context);
    }
    EXPECT_EQ(Opened(), (std::vector<std::string>{saves.string(), gui::Text(done.indexPage),
                                                  gui::Text(done.book)}));
    // A failed row has nothing to open.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text().startsWith(QStringLiteral("打开"))) {
                EXPECT_FALSE(action->isEnabled()) << gui::Text(action->text());
            }
        }
        menu->close();
    });
    const QRect failed = window->taskView->visualRect(window->tasks.index(0, 0));
    QContextMenuEvent context(QContextMenuEvent::Mouse, failed.center(),
                              window->taskView->viewport()->mapToGlobal(failed.center()));
    QApplication::sendEvent(window->taskView->viewport(), &context);

    // The next start runs the failed tasks only.
    const int pageRequests = forum.RequestCount(FixtureForum::PagePath(thread.id, 1));
    ClickStart(*window);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath(thread.id, 1)), pageRequests);
    EXPECT_EQ(StateOf(*window, 1), "完成");
    EXPECT_TRUE(HasLine(*window, "正在尝试抓取帖子：" + forum.MissingUrl()));
}

TEST_F(CrawlWindowTest, ASlowPictureShowsItsBytesAsTheyArrive)
{
    FixtureForum::Thread thread;
    thread.pages = 1;
    thread.pictures[1] = {{"slow.jpg"}};
    forum.AddThread(thread);
    // 12 KiB in pieces of 1 KiB every 250 ms: about three seconds.
    const std::string bytes = FixtureForum::PictureBytes("slow.jpg") + std::string(12 * 1024, 'x');
    forum.Server().Handle("/img/slow.jpg", [bytes](const httplib::Request&,
                                                   httplib::Response& res) {
        res.set_content_provider(bytes.size(), "image/jpeg",
                                 [bytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(250));
                                     const std::size_t n =
                                         std::min<std::size_t>(1024, bytes.size() - offset);
                                     sink.write(bytes.data() + offset, n);
                                     return true;
                                 });
    });

    Open();
    AddTask(*window, forum.PageUrl(thread.id, 1));
    ClickStart(*window);
    std::vector<std::string> seen;
    ASSERT_TRUE(gui::WaitFor([&] {
        if (window->liveLine->isVisible())
            seen.push_back(gui::Text(window->liveLine->text()));
        return !window->Running();
    }));
    // The page's own bytes may show first; then the picture's.
    const std::string picture = "正在下载：" + forum.PictureUrl("slow.jpg");
    std::vector<std::string> ofPicture;
    for (const std::string& line : seen) {
        if (line.rfind(picture, 0) == 0)
            ofPicture.push_back(line);
    }
    ASSERT_FALSE(ofPicture.empty()) << Joined(seen);
    // It moved: a count of bytes received, and more than one.
    std::set<std::string> counts;
    for (const std::string& line : ofPicture) {
        if (line.find("已收到") != std::string::npos)
            counts.insert(line);
    }
    EXPECT_GE(counts.size(), 2u) << Joined(seen);
    // Gone once the picture is in.
    EXPECT_FALSE(window->liveLine->isVisible());
    EXPECT_TRUE(HasLine(*window, "-->图片抓取完毕"));
    EXPECT_EQ(window->tasks.At(0).pictures, 1);
}

TEST_F(CrawlWindowTest, StopEndsTheRunAfterThePageInHandAndStartsNoFurtherTask)
{
    FixtureForum::Thread slow;
    slow.pages = 4;
    slow.stalledPages = {2};
    forum.AddThread(slow);
    FixtureForum::Thread next;
    next.id = "6000";
    next.pages = 1;
    forum.AddThread(next);

    Open();
    AddTask(*window, forum.PageUrl(slow.id, 1));
    AddTask(*window, forum.PageUrl(next.id, 1));
    ClickStart(*window);
    // The thread is now waiting for page 2, which does not come.
    ASSERT_TRUE(
        gui::WaitFor([&] { return forum.RequestCount(FixtureForum::PagePath(slow.id, 2)) > 0; }));
    ClickStart(*window);
    // The window answers at once while the thread still waits.
    EXPECT_EQ(gui::Text(window->startStop->text()), "正在停止");
    EXPECT_TRUE(HasLine(*window, "用户停止抓取，正在停止..."));
    EXPECT_TRUE(window->Running());
    ClickStart(*window); // stopping already: nothing
    ASSERT_TRUE(WaitIdle());

    std::vector<std::string> lines = StatusOf(*window);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "用户停止抓取，正在停止..."), 1)
        << Joined(lines);
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "正在尝试抓取帖子：" + forum.PageUrl(next.id, 1)), 0)
        << Joined(lines);
    EXPECT_EQ(lines.back(), "抓取线程停止");
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath(slow.id, 3)), 0);
    ExpectWholePages(saves);
    // The stopped task says so; the one never begun still waits.
    EXPECT_EQ(StateOf(*window, 0), "已停止");
    EXPECT_EQ(StateOf(*window, 1), "等待");
}

TEST_F(CrawlWindowTest, EscMidCrawlAsksThenEndsTheThreadWithoutHangOrCrash)
{
    FixtureForum::Thread slow;
    slow.pages = 5;
    slow.stalledPages = {3};
    forum.AddThread(slow);

    Open();
    AddTask(*window, forum.PageUrl(slow.id, 1));
    ClickStart(*window);
    // Page 3 is asked for as soon as page 2's links are read, before page 2
    // is told as saved.
    ASSERT_TRUE(gui::WaitFor([&] {
        return forum.RequestCount(FixtureForum::PagePath(slow.id, 3)) > 0 &&
               HasLineStarting(*window, "抓取第 2 页: ");
    }));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].icon, QMessageBox::Question);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(window->m_pConfig, nullptr);
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath(slow.id, 4)), 0);
    // Pages 1 and 2 were written whole; nothing of page 3.
    EXPECT_EQ(CountPages(saves), 2);
    ExpectWholePages(saves);
}

// Every entry of a book by name; the package document without its time of
// modification (the time of the newest page file).
std::map<std::string, std::string> BookEntries(const std::filesystem::path& path)
{
    std::map<std::string, std::string> entries;
    platform::ZipReader zip;
    EXPECT_TRUE(zip.Open(path.string())) << zip.Error();
    for (const auto& entry : zip.Entries())
        entries[entry.name] = zip.Read(entry.name).value_or("");
    static const std::regex modified("<meta property=\"dcterms:modified\">[^<]*</meta>");
    entries["EPUB/package.opf"] = std::regex_replace(entries["EPUB/package.opf"], modified, "");
    return entries;
}

TEST_F(CrawlWindowTest, WindowAndTerminalMakeTheSameBook)
{
    FixtureForum::Thread thread;
    thread.pages = 3;
    thread.pictures[2] = {{"a.jpg"}};
    forum.AddThread(thread);
    // The check box's key in the window's settings.
    WriteConfig("[general]\r\nsave_dir=" + program.text() +
                "/saved\r\ndw_image=1\r\n[advanced]\r\nlocal_style=0\r\nepub=1\r\n");
    Open();
    AddTask(*window, forum.PageUrl(thread.id, 1));
    ClickStart(*window);
    ASSERT_TRUE(WaitIdle());
    const std::string title = "江南旧梦：外婆的小镇_闲聊茶馆_Ombrel社区";
    const std::string name = title + ".epub";
    EXPECT_TRUE(HasLine(*window, "已生成电子书：" + program.text() + "/saved/" + title + ".epub"))
        << Joined(StatusOf(*window));

    // The terminal's run of the same thread with --epub, settings of its own.
    TempDir terminal;
    std::filesystem::copy_file(SKARROW_BINARY, terminal.path() / "skarrow");
    WriteFileBytes(terminal.path() / "config.ini", "[advanced]\r\nlocal_style=0\r\n");
    // Temporary folders of the test's own making: no quotes in them.
    const std::string command = "cd '" + terminal.path().string() + "' && env HOME='" +
                                terminal.path().string() + "' LC_ALL=C.UTF-8 ./skarrow --grab " +
                                forum.PageUrl(thread.id, 1) + " --epub -o out >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const auto window = BookEntries(saves / name);
    const auto terminalBook = BookEntries(terminal.path() / "out" / name);
    ASSERT_FALSE(window.empty());
    EXPECT_TRUE(window.count("EPUB/chapter-3.xhtml"));
    EXPECT_TRUE(window.count("EPUB/images/1.jpg"));
    std::vector<std::string> names, otherNames;
    for (const auto& [entry, bytes] : window)
        names.push_back(entry);
    for (const auto& [entry, bytes] : terminalBook)
        otherNames.push_back(entry);
    EXPECT_EQ(names, otherNames);
    for (const auto& [entry, bytes] : window) {
        const auto other = terminalBook.find(entry);
        if (other != terminalBook.end()) {
            EXPECT_EQ(bytes, other->second) << entry;
        }
    }
}

} // namespace
