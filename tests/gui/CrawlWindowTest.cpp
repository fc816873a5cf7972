// The main window with the real crawl thread, page pipeline and writers
// against the fixture forum on loopback: a whole run as the user sees it,
// stopping it, and closing the window in the middle of it.
#include "GuiTest.h"

#include "app/CTolmDlg.h"
#include "crawl/GrabThreadProc.h"
#include "crawl/PageLoad.h"
#include "platform/ui/qt/QtBridge.h"
#include "platform/zip/ZipArchive.h"
#include "res/ResourceIds.h"
#include "support/FixtureForum.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <map>
#include <regex>

namespace {

const std::string kBanner = "Skarrow —— Ombrel 论坛帖子离线保存工具";

std::string StripStamp(const std::string& line)
{
    static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}    )");
    std::smatch m;
    if (!std::regex_search(line, m, stamp))
        return "<no time stamp> " + line;
    return line.substr(static_cast<std::size_t>(m.length(0)));
}

std::vector<std::string> StatusOf(CTolmDlg& dlg)
{
    std::vector<std::string> lines;
    for (int i = 0; i < dlg.m_listStatus.GetCount(); ++i) {
        CString text;
        dlg.m_listStatus.GetLine(i, text);
        lines.push_back(StripStamp(text.str()));
    }
    return lines;
}

bool HasLine(CTolmDlg& dlg, const std::string& text)
{
    for (const std::string& line : StatusOf(dlg)) {
        if (line == text)
            return true;
    }
    return false;
}

bool HasLineStarting(CTolmDlg& dlg, const std::string& prefix)
{
    for (const std::string& line : StatusOf(dlg)) {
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

void AddTask(CTolmDlg& dlg, const std::string& url)
{
    auto* edit = gui::ControlAs<QLineEdit>(dlg, IDC_URL);
    edit->setText(QString::fromStdString(url));
    QTest::mouseClick(gui::ControlAs<QPushButton>(dlg, IDC_ADD_TASK), Qt::LeftButton);
}

void ClickStart(CTolmDlg& dlg)
{
    QTest::mouseClick(gui::ControlAs<QPushButton>(dlg, IDOK), Qt::LeftButton);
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

    std::filesystem::path saves = program / "saved";
    FixtureForum forum;
};

TEST_F(CrawlWindowTest, WholeRunIsReportedInTheWindowAndThePagesAreSaved)
{
    FixtureForum::Thread thread;
    thread.pages = 3;
    thread.pictures[2] = {{"a.jpg"}};
    forum.AddThread(thread);

    CTolmDlg dlg;
    ASSERT_TRUE(dlg.Create());
    const std::string url = forum.PageUrl(thread.id, 1);
    AddTask(dlg, url);
    ClickStart(dlg);
    ASSERT_TRUE(gui::WaitFor([&] { return dlg.m_hThread == nullptr; }));

    std::vector<std::string> lines = StatusOf(dlg);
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
    EXPECT_EQ(gui::ControlText(dlg, IDOK), "开始抓取");
    EXPECT_EQ(gui::ControlText(dlg, IDC_STATUS_TEXT), kBanner);
    EXPECT_TRUE(gui::Control(dlg, IDC_PROGRESS)->isHidden());
    int low = -1, high = -1;
    dlg.m_progress.GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 2);
    EXPECT_EQ(dlg.m_pConfig, nullptr);

    EXPECT_EQ(CountPages(saves), 3);
    ExpectWholePages(saves);
    dlg.DestroyWindow();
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

    CTolmDlg dlg;
    ASSERT_TRUE(dlg.Create());
    AddTask(dlg, forum.PageUrl(slow.id, 1));
    AddTask(dlg, forum.PageUrl(next.id, 1));
    ClickStart(dlg);
    // The thread is now waiting for page 2, which does not come.
    ASSERT_TRUE(
        gui::WaitFor([&] { return forum.RequestCount(FixtureForum::PagePath(slow.id, 2)) > 0; }));
    ClickStart(dlg);
    // The window answers at once while the thread still waits.
    EXPECT_EQ(gui::ControlText(dlg, IDOK), "正在停止");
    EXPECT_TRUE(HasLine(dlg, "用户停止抓取，正在停止..."));
    EXPECT_NE(dlg.m_hThread, nullptr);
    ClickStart(dlg); // stopping already: nothing
    ASSERT_TRUE(gui::WaitFor([&] { return dlg.m_hThread == nullptr; }));

    std::vector<std::string> lines = StatusOf(dlg);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "用户停止抓取，正在停止..."), 1)
        << Joined(lines);
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "正在尝试抓取帖子：" + forum.PageUrl(next.id, 1)), 0)
        << Joined(lines);
    EXPECT_EQ(lines.back(), "抓取线程停止");
    EXPECT_EQ(forum.RequestCount(FixtureForum::PagePath(slow.id, 3)), 0);
    ExpectWholePages(saves);
    dlg.DestroyWindow();
}

TEST_F(CrawlWindowTest, ClosingTheWindowMidCrawlEndsTheThreadWithoutHangOrCrash)
{
    FixtureForum::Thread slow;
    slow.pages = 5;
    slow.stalledPages = {3};
    forum.AddThread(slow);

    // The program's own way: the window runs modally; the user adds a task,
    // starts, and closes the window while page 3 is awaited.
    CTolmDlg dlg;
    bool closed = false;
    QTimer::singleShot(0, [&] {
        AddTask(dlg, forum.PageUrl(slow.id, 1));
        ClickStart(dlg);
        // Page 3 is asked for as soon as page 2's links are read, before
        // page 2 is told as saved.
        ASSERT_TRUE(gui::WaitFor([&] {
            return forum.RequestCount(FixtureForum::PagePath(slow.id, 3)) > 0 &&
                   HasLineStarting(dlg, "抓取第 2 页: ");
        }));
        closed = true;
        platform::ui::WidgetOf(dlg)->close();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(closed);
    EXPECT_EQ(dlg.m_hThread, nullptr);
    EXPECT_EQ(dlg.m_pConfig, nullptr);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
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
    CTolmDlg dlg;
    ASSERT_TRUE(dlg.Create());
    AddTask(dlg, forum.PageUrl(thread.id, 1));
    ClickStart(dlg);
    ASSERT_TRUE(gui::WaitFor([&] { return dlg.m_hThread == nullptr; }));
    const std::string title = "江南旧梦：外婆的小镇_闲聊茶馆_Ombrel社区";
    const std::string name = title + ".epub";
    EXPECT_TRUE(HasLine(dlg, "已生成电子书：" + program.text() + "/saved/" + title + ".epub"))
        << Joined(StatusOf(dlg));
    dlg.DestroyWindow();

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
