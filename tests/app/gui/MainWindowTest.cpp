// The main window driven as a user drives it (clicks, keys, paste, drop),
// with a stand-in crawl thread that tells the events the real one does:
// tasks and their rows, message boxes, the three states, the window
// operations of the crawl thread, closing during a crawl, the window's size
// kept for the next start.
#include "GuiTest.h"

#include "app/ProgramInfo.h"
#include "app/gui/MainWindow.h"
#include "core/crawl/GrabRun.h"
#include "core/settings/CGrabConfig.h"
#include "support/GbkText.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <regex>

namespace {

using gui::MainWindow;
using gui::Task;

const std::string kBanner = "Skarrow —— Ombrel 论坛帖子离线保存工具";

// A crawl thread that tells what the real one tells: per task its start,
// its first page, a second page, a picture and its end; an address with
// "fail" in it fails with a reason. With `hold` it keeps running until
// asked to stop. It records what it read back right after each of its
// window operations (each must already have been carried out then).
struct FakeCrawl {
    static inline std::atomic<bool> hold{false};
    static inline std::atomic<int> started{0};
    static inline std::atomic<bool> reported{false}; // its reports are through
    static inline std::atomic<bool> exited{false};   // returned, after PostGrabDone
    static inline std::atomic<bool> readBackOk{true};
    // Milliseconds the thread lingers between its done message and its end.
    static inline std::atomic<int> lingerMs{0};
    static inline std::vector<std::string> seenTasks;

    static void Reset()
    {
        hold = false;
        started = 0;
        reported = false;
        exited = false;
        readBackOk = true;
        lingerMs = 0;
        seenTasks.clear();
    }

    static DWORD Run(void* param)
    {
        auto* config = static_cast<CGrabConfig*>(param);
        auto* window = static_cast<MainWindow*>(config->m_pDlg);
        ++started;
        exited = false;
        for (int i = 0; i < static_cast<int>(window->m_arrTasks.size()); ++i) {
            if (window->m_runStop.stop_requested())
                break;
            const std::string task = window->m_arrTasks[static_cast<std::size_t>(i)];
            seenTasks.push_back(task);
            window->Tell(crawl::TaskStarted{task.c_str()});
            if (task.find("fail") != std::string::npos) {
                window->Tell(crawl::PageNotOpened{task.c_str(), "HTTP 404"});
                window->Tell(crawl::TaskDone{true});
                continue;
            }
            window->Tell(crawl::ThreadOpened{1, 2, 0, "标题 " + std::to_string(i)});
            if (window->statusText->text() != QStringLiteral("正在分析和获取帖子分页等相关数据..."))
                readBackOk = false;
            if (!window->progress->isVisibleTo(window))
                readBackOk = false;
            window->Tell(crawl::PageSaved{2, 2, 1, "/saved/t_2.html"});
            if (window->progress->value() != 1)
                readBackOk = false;
            window->Tell(crawl::PictureStarted{"http://127.0.0.1/p.jpg"});
            window->Tell(crawl::PictureDone{crawl::PictureEnd::Saved, {}, {}});
            window->Tell(crawl::ThreadSaved{"标题 " + std::to_string(i), "/saved",
                                            "/saved/t_目录.html", ""});
            window->Tell(crawl::TaskDone{false});
        }
        reported = true;
        while (hold && !window->m_runStop.stop_requested())
            Sleep(2);
        window->PostGrabDone();
        Sleep(static_cast<DWORD>(lingerMs.load()));
        exited = true;
        return 0;
    }
};

// A status line without its time stamp; the stamp's form is checked.
std::string StripStamp(const std::string& line)
{
    static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}    )");
    std::smatch m;
    if (!std::regex_search(line, m, stamp))
        return "<no time stamp> " + line;
    return line.substr(static_cast<std::size_t>(m.length(0)));
}

class MainWindowTest : public gui::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        FakeCrawl::Reset();
        Open();
    }
    void Open()
    {
        window = std::make_unique<MainWindow>();
        window->m_pfnGrabThread = &FakeCrawl::Run;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Without a window manager (a bare X server) nobody hands out the
        // focus: the test does, as a window manager would.
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowActive(window.get(), 500);
    }
    void TearDown() override
    {
        if (window) {
            if (window->Running()) {
                StopGrabRun(*window);
                EXPECT_TRUE(gui::WaitFor([&] { return !window->Running(); }));
            }
            window->hide();
            window.reset();
        }
        GuiTest::TearDown();
    }

    // Types the address into the address box and presses 添加任务.
    void AddTask(const std::string& address)
    {
        window->url->clear();
        gui::Type(window->url, QString::fromStdString(address));
        QTest::mouseClick(window->addTask, Qt::LeftButton);
    }
    std::vector<std::string> Tasks()
    {
        std::vector<std::string> tasks;
        for (int i = 0; i < window->tasks.rowCount(); ++i)
            tasks.push_back(gui::Text(window->tasks.At(i).address));
        return tasks;
    }
    std::string StateOf(int row)
    {
        return gui::Text(gui::TaskList::StateText(window->tasks.At(row)));
    }
    std::string Shown(int row, int column)
    {
        return gui::Text(window->tasks.index(row, column).data().toString());
    }
    std::vector<std::string> Status()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < window->status->Lines().rowCount(); ++i)
            lines.push_back(StripStamp(gui::Text(window->status->Lines().Line(i))));
        return lines;
    }
    void ClickStart() { QTest::mouseClick(window->startStop, Qt::LeftButton); }
    bool WaitIdle()
    {
        return gui::WaitFor([&] { return !window->Running(); });
    }
    std::vector<QWidget*> Input()
    {
        return {window->url, window->options, window->addTask, window->clearTasks};
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, OpensIdleWithTitleBannerAndFocusInAddressBox)
{
    EXPECT_EQ(window->windowTitle(), QString::fromLatin1(kProgramTitle));
    EXPECT_EQ(gui::Text(window->statusText->text()), kBanner);
    EXPECT_EQ(gui::Text(window->startStop->text()), "开始抓取");
    EXPECT_TRUE(window->startStop->isDefault());
    EXPECT_TRUE(window->progress->isHidden());
    EXPECT_EQ(QApplication::focusWidget(), window->url);
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_TRUE(Boxes().empty());
    for (QWidget* w : Input())
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    for (QPushButton* b : {window->startStop, window->closeButton, window->openFolder})
        EXPECT_TRUE(b->isEnabled());
    // The labels as they always read.
    std::vector<std::string> labels;
    for (QLabel* label : window->findChildren<QLabel*>())
        labels.push_back(gui::Text(label->text()));
    for (const char* text :
         {"新增抓取任务（从当前这个帖子页面开始抓取）", "抓取任务列表", "状态信息"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text;
    std::vector<std::string> buttons;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        buttons.push_back(gui::Text(b->text()));
    EXPECT_EQ(buttons, (std::vector<std::string>{"添加任务", "开始抓取", "打开目录", "抓取选项",
                                                 "清空任务", "关闭"}));
}

TEST_F(MainWindowTest, AddTakesTheAddressAsTypedRefusesDuplicatesAndEmptiesTheBox)
{
    const std::vector<std::string> typed = {
        "http://127.0.0.1/thread/5120.shtml",
        "   ",                                      // blanks only: not empty
        "  http://例子.中国/帖子-2.shtml?a=1&b=2 ", // kept untrimmed, Chinese intact
    };
    for (const std::string& t : typed) {
        AddTask(t);
        EXPECT_TRUE(window->url->text().isEmpty()) << t;
    }
    EXPECT_EQ(Tasks(), typed);
    EXPECT_TRUE(Boxes().empty());
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(StateOf(row), "等待");

    // The same address again (also with blanks around it): refused with a
    // word, and the box keeps it for correcting.
    for (const std::string& again : {std::string("http://127.0.0.1/thread/5120.shtml"),
                                     std::string(" http://例子.中国/帖子-2.shtml?a=1&b=2")}) {
        AddTask(again);
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back().title, "新增任务失败");
        EXPECT_NE(Boxes().back().text.find("已在任务列表中"), std::string::npos);
        EXPECT_EQ(gui::Text(window->url->text()), again);
    }
    EXPECT_EQ(Tasks(), typed);
}

TEST_F(MainWindowTest, EmptyAddShowsTheMessageAndAddsNothing)
{
    AddTask("http://127.0.0.1/thread/1.shtml");
    window->url->clear();
    QTest::mouseClick(window->addTask, Qt::LeftButton);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "帖子地址不能为空，建议直接从浏览器地址栏粘贴");
    EXPECT_EQ(Boxes()[0].title, "新增任务失败");
    EXPECT_EQ(Boxes()[0].icon, QMessageBox::Information);
    EXPECT_EQ(Tasks().size(), 1u);
}

TEST_F(MainWindowTest, EnterInTheAddressBoxAddsElsewhereItStarts)
{
    window->url->setFocus();
    QTest::keyClicks(window->url, QStringLiteral("http://127.0.0.1/thread/7.shtml"));
    QTest::keyClick(window->url, Qt::Key_Return);
    EXPECT_EQ(Tasks(), (std::vector<std::string>{"http://127.0.0.1/thread/7.shtml"}));
    EXPECT_TRUE(window->url->text().isEmpty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(window->Running());
    // The keypad's Enter too.
    QTest::keyClicks(window->url, QStringLiteral("http://127.0.0.1/thread/8.shtml"));
    QTest::keyClick(window->url, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(Tasks().size(), 2u);

    // In the task list, Enter presses the default button: the crawl starts.
    window->taskView->setFocus();
    EXPECT_TRUE(window->startStop->isDefault());
    EXPECT_EQ(QApplication::focusWidget(), window->taskView);
    QTest::keyClick(window->taskView, Qt::Key_Return);
    EXPECT_TRUE(window->Running());
    ASSERT_TRUE(gui::WaitFor([] { return FakeCrawl::started == 1; }));
    ASSERT_TRUE(WaitIdle());
}

TEST_F(MainWindowTest, ClearEmptiesTheTaskListWithoutAsking)
{
    AddTask("a");
    AddTask("b");
    QTest::mouseClick(window->clearTasks, Qt::LeftButton);
    EXPECT_TRUE(Tasks().empty());
    EXPECT_TRUE(window->m_arrTasks.empty());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MainWindowTest, StartWithoutTasksSaysSoAndStaysIdle)
{
    ClickStart();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "没有抓取任务，请新增抓取任务");
    EXPECT_EQ(Boxes()[0].title, "提示");
    EXPECT_EQ(Boxes()[0].icon, QMessageBox::Information);
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(window->m_pConfig, nullptr);
    EXPECT_EQ(FakeCrawl::started, 0);
    EXPECT_EQ(gui::Text(window->startStop->text()), "开始抓取");
}

TEST_F(MainWindowTest, PastedLinesAndDroppedLinksBecomeTasks)
{
    // Three lines pasted into the address box (blank lines and blanks
    // around the addresses do not count).
    QApplication::clipboard()->setText(
        QStringLiteral("http://127.0.0.1/thread/1.shtml\r\n\n  http://127.0.0.1/thread/2.shtml  "
                       "\nhttp://127.0.0.1/thread/3.shtml\n"));
    window->url->setFocus();
    QTest::keySequence(window->url, QKeySequence::Paste);
    EXPECT_EQ(Tasks(), (std::vector<std::string>{"http://127.0.0.1/thread/1.shtml",
                                                 "http://127.0.0.1/thread/2.shtml",
                                                 "http://127.0.0.1/thread/3.shtml"}));
    EXPECT_TRUE(window->url->text().isEmpty());
    // One line pasted is just text in the box, to be added with Enter.
    QApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1/thread/4.shtml"));
    QTest::keySequence(window->url, QKeySequence::Paste);
    EXPECT_EQ(gui::Text(window->url->text()), "http://127.0.0.1/thread/4.shtml");
    EXPECT_EQ(Tasks().size(), 3u);
    window->url->clear();

    // Pasted into the task list: a duplicate among them is refused, the
    // others are added.
    QApplication::clipboard()->setText(
        QStringLiteral("http://127.0.0.1/thread/2.shtml\nhttp://127.0.0.1/thread/5.shtml"));
    window->taskView->setFocus();
    QTest::keySequence(window->taskView, QKeySequence::Paste);
    EXPECT_EQ(Tasks().size(), 4u);
    EXPECT_EQ(Tasks().back(), "http://127.0.0.1/thread/5.shtml");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("http://127.0.0.1/thread/2.shtml"), std::string::npos);

    // A link dragged from a browser and dropped on the list.
    QMimeData link;
    link.setUrls({QUrl(QStringLiteral("http://127.0.0.1/thread/6.shtml"))});
    link.setText(QStringLiteral("a thread"));
    QWidget* target = window->taskView->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &link, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(Tasks().size(), 5u);
    EXPECT_EQ(Tasks().back(), "http://127.0.0.1/thread/6.shtml");
    // Dropped text (selected addresses).
    QMimeData text;
    text.setText(
        QStringLiteral("http://127.0.0.1/thread/7.shtml\nhttp://127.0.0.1/thread/8.shtml"));
    QDropEvent dropText(QPointF(at), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enterText(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enterText);
    QApplication::sendEvent(target, &dropText);
    EXPECT_EQ(Tasks().size(), 7u);
}

TEST_F(MainWindowTest, DeleteKeyAndContextMenuRemoveTasks)
{
    for (const char* a : {"a", "b", "c", "d"})
        AddTask(a);
    window->taskView->setFocus();
    window->taskView->selectRow(1);
    QTest::keyClick(window->taskView, Qt::Key_Delete);
    EXPECT_EQ(Tasks(), (std::vector<std::string>{"a", "c", "d"}));

    // The context menu's 删除任务 on the row under the mouse.
    const QRect row = window->taskView->visualRect(window->tasks.index(2, 0));
    bool removedFromMenu = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("删除任务")) {
                menu->close();
                action->trigger();
                removedFromMenu = true;
                return;
            }
        }
        menu->close();
    });
    QContextMenuEvent context(QContextMenuEvent::Mouse, row.center(),
                              window->taskView->viewport()->mapToGlobal(row.center()));
    QApplication::sendEvent(window->taskView->viewport(), &context);
    EXPECT_TRUE(removedFromMenu);
    EXPECT_EQ(Tasks(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(MainWindowTest, RowsShowEachTasksStateAndAStartRunsOnlyWaitingOrFailedTasks)
{
    FakeCrawl::hold = true;
    AddTask("http://127.0.0.1/thread/1.shtml");
    AddTask("http://127.0.0.1/thread/fail.shtml");
    ClickStart();
    ASSERT_TRUE(gui::WaitFor([] { return FakeCrawl::reported.load(); }));
    gui::Pump();
    EXPECT_TRUE(FakeCrawl::readBackOk);
    EXPECT_EQ(StateOf(0), "完成");
    EXPECT_EQ(Shown(0, gui::TaskList::Address), "标题 0  http://127.0.0.1/thread/1.shtml");
    EXPECT_EQ(Shown(0, gui::TaskList::Pages), "2");
    EXPECT_EQ(Shown(0, gui::TaskList::Pictures), "1");
    EXPECT_EQ(StateOf(1), "失败：无法打开帖子页面（HTTP 404）");
    EXPECT_EQ(
        window->tasks.index(1, gui::TaskList::StateColumn).data(Qt::ForegroundRole).value<QColor>(),
        QColor(255, 0, 0));
    // The failure line is red in the status list, the others are not.
    const gui::StatusLines& lines = window->status->Lines();
    int red = 0;
    for (int i = 0; i < lines.rowCount(); ++i) {
        const bool failure = StripStamp(gui::Text(lines.Line(i))).rfind("无法打开帖子页面", 0) == 0;
        EXPECT_EQ(lines.index(i).data(Qt::ForegroundRole).value<QColor>() == QColor(255, 0, 0),
                  failure)
            << gui::Text(lines.Line(i));
        red += failure;
    }
    EXPECT_EQ(red, 1);
    FakeCrawl::hold = false;
    ClickStart(); // stop
    ASSERT_TRUE(WaitIdle());

    // Again: only the failed task runs; the finished one stays listed.
    AddTask("http://127.0.0.1/thread/3.shtml");
    FakeCrawl::seenTasks.clear();
    ClickStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FakeCrawl::seenTasks, (std::vector<std::string>{"http://127.0.0.1/thread/fail.shtml",
                                                              "http://127.0.0.1/thread/3.shtml"}));
    EXPECT_EQ(StateOf(0), "完成");
    EXPECT_EQ(StateOf(2), "完成");

    // Nothing left to run: said so, and nothing starts.
    window->tasks.Remove(1);
    ClickStart();
    EXPECT_FALSE(window->Running());
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().title, "提示");

    // A finished row opens its folder and its index page.
    window->taskView->doubleClicked(window->tasks.index(0, 0));
    ASSERT_FALSE(Opened().empty());
    EXPECT_EQ(Opened().back(), "/saved/t_目录.html");
}

TEST_F(MainWindowTest, StartRunsStopStopsOnceAndDoneReturnsToIdle)
{
    FakeCrawl::hold = true;
    AddTask("http://127.0.0.1/thread/1.shtml");
    AddTask("http://127.0.0.1/thread/2.shtml");
    ClickStart();

    // Running.
    EXPECT_TRUE(window->Running());
    ASSERT_NE(window->m_pConfig, nullptr);
    EXPECT_EQ(window->m_pConfig->m_pDlg, static_cast<CGrabHost*>(window.get()));
    EXPECT_EQ(gui::Text(window->startStop->text()), "停止抓取");
    for (QWidget* w : Input())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    for (QPushButton* b : {window->startStop, window->closeButton, window->openFolder})
        EXPECT_TRUE(b->isEnabled());
    ASSERT_TRUE(gui::WaitFor([] { return FakeCrawl::reported.load(); }));
    gui::Pump();
    EXPECT_FALSE(window->progress->isHidden());
    std::vector<std::string> lines = Status();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "启动抓取线程");
    EXPECT_EQ(lines[1], "正在尝试抓取帖子：http://127.0.0.1/thread/1.shtml");

    // Stopping, twice: the second press does nothing.
    ClickStart();
    EXPECT_TRUE(window->m_runStop.stop_requested());
    EXPECT_EQ(gui::Text(window->startStop->text()), "正在停止");
    ClickStart();
    ASSERT_TRUE(WaitIdle());

    // Idle again.
    EXPECT_TRUE(FakeCrawl::exited);
    EXPECT_EQ(window->m_pConfig, nullptr);
    EXPECT_EQ(gui::Text(window->startStop->text()), "开始抓取");
    EXPECT_EQ(gui::Text(window->statusText->text()), kBanner);
    EXPECT_TRUE(window->progress->isHidden());
    EXPECT_EQ(window->progress->value(), 0);
    for (QWidget* w : Input())
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    lines = Status();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "用户停止抓取，正在停止..."), 1);
    EXPECT_EQ(lines.back(), "抓取线程停止");
    EXPECT_EQ(Tasks().size(), 2u);
}

TEST_F(MainWindowTest, EachStartReadsTheSettingsFileAfresh)
{
    AddTask("x");
    AddTask("y");
    WriteConfig("[general]\r\nonly_lz=1\r\nmin_text=12\r\n");
    FakeCrawl::hold = true;
    ClickStart();
    ASSERT_NE(window->m_pConfig, nullptr);
    EXPECT_TRUE(window->m_pConfig->m_bOnlyLz);
    EXPECT_EQ(window->m_pConfig->m_nMinText, 12);
    ClickStart();
    ASSERT_TRUE(WaitIdle());
    WriteConfig("[general]\r\nonly_lz=0\r\n");
    window->tasks.Update(0, [](Task& t) { t.state = Task::State::Failed; });
    ClickStart();
    ASSERT_NE(window->m_pConfig, nullptr);
    EXPECT_FALSE(window->m_pConfig->m_bOnlyLz);
    FakeCrawl::hold = false;
    ASSERT_TRUE(WaitIdle());
}

TEST_F(MainWindowTest, ThreadThatCannotStartIsReportedAndTheWindowStaysIdle)
{
    window->m_pfnGrabThread = nullptr; // no thread can be made from this
    AddTask("http://127.0.0.1/thread/1.shtml");
    ClickStart();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].title, "错误");
    EXPECT_EQ(Boxes()[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(window->m_pConfig, nullptr);
    EXPECT_EQ(gui::Text(window->startStop->text()), "开始抓取");
    EXPECT_TRUE(window->addTask->isEnabled());
    EXPECT_EQ(StateOf(0), "等待");
}

TEST_F(MainWindowTest, EscDuringACrawlAsksAndNoKeepsItRunning)
{
    FakeCrawl::hold = true;
    AddTask("http://127.0.0.1/thread/1.shtml");
    ClickStart();
    ASSERT_TRUE(gui::WaitFor([] { return FakeCrawl::reported.load(); }));
    answer = QMessageBox::No;
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].icon, QMessageBox::Question);
    EXPECT_NE(Boxes()[0].text.find("停止抓取并退出"), std::string::npos);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->Running());
    EXPECT_FALSE(window->m_runStop.stop_requested());

    // Yes: the crawl stops, the thread ends, the window closes.
    answer = QMessageBox::Yes;
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(FakeCrawl::exited);
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(window->m_pConfig, nullptr);
    EXPECT_FALSE(window->isVisible());
    std::vector<std::string> lines = Status();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "用户停止抓取，正在停止...");
    EXPECT_EQ(lines.back(), "抓取线程停止");
}

TEST_F(MainWindowTest, IdleEscAndCloseBoxCloseWithoutAsking)
{
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(Boxes().empty());
    window->show();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MainWindowTest, CloseBoxDuringACrawlStopsItAndWaitsForTheThread)
{
    FakeCrawl::hold = true;
    AddTask("http://127.0.0.1/thread/1.shtml");
    ClickStart();
    ASSERT_TRUE(gui::WaitFor([] { return FakeCrawl::reported.load(); }));
    window->close();
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(FakeCrawl::exited);
    EXPECT_FALSE(window->Running());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, ClosingWhileTheDoneMessageWaitsForTheThreadEndsItOnce)
{
    // The thread has posted done and lingers; the window is closed while
    // the done handler waits for it. The thread handle is closed once (the
    // sanitizer build catches a second close or a late use).
    FakeCrawl::lingerMs = 400;
    AddTask("x");
    QTimer::singleShot(150, [this] { window->close(); });
    ClickStart();
    ASSERT_TRUE(gui::WaitFor([&] { return FakeCrawl::exited.load() && !window->isVisible(); }));
    gui::Pump();
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(window->m_pConfig, nullptr);
    std::vector<std::string> lines = Status();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "抓取线程停止"), 1);
    EXPECT_EQ(lines.back(), "抓取线程停止");
}

TEST_F(MainWindowTest, ClosingWhenAlreadyStoppingAddsNoSecondStopLine)
{
    FakeCrawl::hold = true;
    AddTask("x");
    ClickStart();
    ASSERT_TRUE(gui::WaitFor([] { return FakeCrawl::reported.load(); }));
    ClickStart();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(FakeCrawl::exited);
    std::vector<std::string> lines = Status();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "用户停止抓取，正在停止..."), 1);
    EXPECT_EQ(lines.back(), "抓取线程停止");
}

TEST_F(MainWindowTest, WindowTakenDownDuringACrawlStillEndsTheThreadFirst)
{
    FakeCrawl::hold = true;
    AddTask("x");
    ClickStart();
    ASSERT_TRUE(gui::WaitFor([] { return FakeCrawl::reported.load(); }));
    window.reset();
    EXPECT_TRUE(FakeCrawl::exited);
}

TEST_F(MainWindowTest, OpenFolderOpensTheSavedFolderReadAfreshEachTime)
{
    // A folder with a Chinese name: UTF-8 on disk and in config.ini, GBK in
    // the config.ini of an older version (with its backslashes).
    std::filesystem::path saves = program.path() / "存档";
    std::filesystem::create_directory(saves);
    // No save folder set: the download folder's Skarrow, made on demand.
    const std::string downloads = (home.path() / "Downloads/Skarrow").string();
    struct Case {
        const char* label;
        std::string config; // config.ini's bytes; "" for no file
        std::string expected;
    };
    const Case cases[] = {
        {"no settings file", "", downloads},
        {"no save_dir", "[general]\r\nonly_lz=1\r\n", downloads},
        {"empty save_dir", "[general]\r\nsave_dir=\r\n", downloads},
        {"saved folder", "[general]\r\nsave_dir=" + program.text() + "/存档\r\n", saves.string()},
        {"saved folder, older version",
         Gbk("[general]\r\nsave_dir=" + program.text() + "\\存档\r\n"), saves.string()},
        {"relative folder", "[general]\r\nsave_dir=存档\r\n", saves.string()},
        {"home folder", "[general]\r\nsave_dir=~/帖子/存档\r\n",
         (home.path() / "帖子/存档").string()},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(ConfigPath());
        if (!c.config.empty())
            WriteConfig(c.config);
        std::size_t before = Opened().size();
        QTest::mouseClick(window->openFolder, Qt::LeftButton);
        ASSERT_EQ(Opened().size(), before + 1) << c.label;
        EXPECT_EQ(Opened().back(), c.expected) << c.label;
        EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << c.label;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MainWindowTest, OptionsButtonOpensTheOptionsDialogAboveTheWindow)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* options = QApplication::activeModalWidget();
        ASSERT_NE(options, nullptr);
        seen = options->objectName() == QStringLiteral("options");
        EXPECT_EQ(options->parentWidget(), window.get());
        QTest::mouseClick(options->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    });
    QTest::mouseClick(window->options, Qt::LeftButton);
    EXPECT_TRUE(seen);
    // Confirmed: the user's settings file now holds the settings.
    EXPECT_TRUE(std::filesystem::exists(UserConfigPath()));
}

TEST_F(MainWindowTest, ResizesAndKeepsItsSizeAndPlaceForTheNextStart)
{
    window->resize(1000, 700);
    gui::Pump();
    // The lists take the room they are given.
    const int tasksHeight = window->taskView->height();
    const int statusHeight = window->status->height();
    window->resize(1000, 900);
    gui::Pump();
    EXPECT_GT(window->taskView->height() + window->status->height(),
              tasksHeight + statusHeight + 150);
    EXPECT_GT(window->status->width(), 700);
    // Smaller than the old fixed dialog still works (and is not forced).
    window->resize(400, 300);
    gui::Pump();
    EXPECT_LE(window->width(), 520);
    window->resize(1000, 900);
    gui::Pump();
    window->close();
    // In the state folder, not beside the settings.
    EXPECT_TRUE(std::filesystem::exists(home.path() / ".local/state/skarrow/window.ini"));
    window.reset();
    Open();
    EXPECT_EQ(window->size(), QSize(1000, 900));
}

TEST_F(MainWindowTest, CrawlThreadsWindowOperationsAreDoneWhenTheyReturn)
{
    // Called from another thread, each operation has been carried out when
    // it returns (the crawl thread reads nothing back, but relies on the
    // order).
    std::atomic<bool> ok{true};
    std::thread other([&] {
        window->SetStatusText("一");
        ok = ok && window->statusText->text() == QStringLiteral("一");
        window->ShowProgress(true);
        ok = ok && window->progress->isVisibleTo(window.get());
        window->SetProgressRange(0, 9);
        window->SetProgressPos(7);
        ok = ok && window->progress->value() == 7;
        window->AddError("坏了");
    });
    ASSERT_TRUE(gui::WaitFor([&] { return window->status->Lines().rowCount() == 1; }));
    other.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(window->status->Lines().KindOf(0), gui::StatusLines::Kind::Error);
}

} // namespace
