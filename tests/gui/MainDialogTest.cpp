// The main window driven as a user drives it (clicks and keys), with a
// stand-in crawl thread that reports the way the real one does: tasks,
// message boxes, the three states, the window operations of the crawl
// thread, closing during a crawl.
#include "GuiTest.h"

#include "app/CTolmDlg.h"
#include "app/ProgramInfo.h"
#include "config/CGrabConfig.h"
#include "crawl/GrabRun.h"
#include "crawl/GrabThreadProc.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/qt/QtBridge.h"
#include "res/ResourceIds.h"
#include "support/GbkText.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <regex>

namespace {

const std::string kBanner = "Skarrow —— Ombrel 论坛帖子离线保存工具";

// A crawl thread that reports like the real one: a line per task, the status
// text and the progress bar; with `hold` it keeps running until asked to
// stop. It records what it read back right after each of its window
// operations (each must already have been carried out then).
struct FakeCrawl {
    static inline std::atomic<bool> hold{false};
    static inline std::atomic<int> started{0};
    static inline std::atomic<bool> reported{false}; // its reports are through
    static inline std::atomic<bool> exited{false};   // returned, after PostGrabDone
    static inline std::atomic<bool> readBackOk{true};
    // Milliseconds the thread lingers between its done message and its end.
    static inline std::atomic<int> lingerMs{0};

    static void Reset()
    {
        hold = false;
        started = 0;
        reported = false;
        exited = false;
        readBackOk = true;
        lingerMs = 0;
    }

    static DWORD Run(void* param)
    {
        auto* config = static_cast<CGrabConfig*>(param);
        auto* dlg = static_cast<CTolmDlg*>(config->m_pDlg);
        ++started;
        exited = false;
        for (int i = 0; i < static_cast<int>(dlg->m_arrTasks.size()); ++i) {
            if (dlg->m_runStop.stop_requested())
                break;
            CString line;
            line.Format("正在尝试抓取帖子：%s", dlg->m_arrTasks[i].c_str());
            dlg->AddStatus(line);
            dlg->SetStatusText("正在分析和获取帖子分页等相关数据...");
            CString shown;
            dlg->GetDlgItemText(IDC_STATUS_TEXT, shown);
            if (shown != "正在分析和获取帖子分页等相关数据...")
                readBackOk = false;
            dlg->ShowProgress(true);
            if (!dlg->m_progress.IsWindowVisible())
                readBackOk = false;
            dlg->SetProgressRange(0, 4);
            dlg->SetProgressPos(i + 1);
            if (dlg->m_progress.GetPos() != i + 1)
                readBackOk = false;
        }
        reported = true;
        while (hold && !dlg->m_runStop.stop_requested())
            Sleep(2);
        dlg->PostGrabDone();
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

class MainDialogTest : public gui::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        FakeCrawl::Reset();
        dlg = std::make_unique<CTolmDlg>();
        dlg->m_pfnGrabThread = &FakeCrawl::Run;
        ASSERT_TRUE(dlg->Create());
        gui::Pump();
    }
    void TearDown() override
    {
        if (dlg) {
            if (dlg->m_hThread != nullptr) {
                StopGrabRun(*dlg);
                EXPECT_TRUE(gui::WaitFor([&] { return dlg->m_hThread == nullptr; }));
            }
            dlg->DestroyWindow();
            dlg.reset();
        }
        GuiTest::TearDown();
    }

    QPushButton* Button(int id) { return gui::ControlAs<QPushButton>(*dlg, id); }
    QLineEdit* UrlEdit() { return gui::ControlAs<QLineEdit>(*dlg, IDC_URL); }

    // Types the address into IDC_URL and presses 添加任务.
    void AddTask(const std::string& address)
    {
        QLineEdit* edit = UrlEdit();
        edit->clear();
        gui::Type(edit, QString::fromStdString(address));
        QTest::mouseClick(Button(IDC_ADD_TASK), Qt::LeftButton);
    }
    std::vector<std::string> Tasks()
    {
        std::vector<std::string> tasks;
        for (int i = 0; i < dlg->m_listTasks.GetCount(); ++i) {
            CString text;
            dlg->m_listTasks.GetLine(i, text);
            tasks.push_back(text.str());
        }
        return tasks;
    }
    std::vector<std::string> Status()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < dlg->m_listStatus.GetCount(); ++i) {
            CString text;
            dlg->m_listStatus.GetLine(i, text);
            lines.push_back(StripStamp(text.str()));
        }
        return lines;
    }
    bool Enabled(int id) { return gui::Control(*dlg, id)->isEnabled(); }
    void ClickStart() { QTest::mouseClick(Button(IDOK), Qt::LeftButton); }
    bool WaitIdle()
    {
        return gui::WaitFor([&] { return dlg->m_hThread == nullptr; });
    }

    std::unique_ptr<CTolmDlg> dlg;
};

TEST_F(MainDialogTest, OpensIdleWithTitleBannerAndFocusInAddressBox)
{
    QWidget* window = platform::ui::WidgetOf(*dlg);
    EXPECT_EQ(window->windowTitle(), QString::fromLatin1(kProgramTitle));
    EXPECT_EQ(gui::ControlText(*dlg, IDC_STATUS_TEXT), kBanner);
    EXPECT_EQ(gui::ControlText(*dlg, IDOK), "开始抓取");
    EXPECT_TRUE(gui::Control(*dlg, IDC_PROGRESS)->isHidden());
    EXPECT_EQ(window->focusWidget(), UrlEdit());
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_TRUE(Boxes().empty());
    for (int id :
         {IDC_URL, IDC_OPTIONS, IDC_ADD_TASK, IDC_CLEAR_TASKS, IDOK, IDCANCEL, IDC_OPEN_FOLDER})
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(MainDialogTest, AddTakesTheAddressAsTypedAndEmptiesTheBox)
{
    const std::vector<std::string> typed = {
        "http://127.0.0.1/thread/5120.shtml",
        "   ",                                      // blanks only: not empty
        "http://127.0.0.1/thread/5120.shtml",       // duplicates are allowed
        "  http://例子.中国/帖子-2.shtml?a=1&b=2 ", // kept untrimmed, Chinese intact
    };
    for (const std::string& t : typed) {
        AddTask(t);
        EXPECT_TRUE(UrlEdit()->text().isEmpty()) << t;
    }
    EXPECT_EQ(Tasks(), typed);
    EXPECT_TRUE(Boxes().empty());
    // Stored with the two colour codes in front.
    char stored[256] = {};
    ASSERT_EQ(dlg->m_listTasks.GetText(0, stored), static_cast<int>(typed[0].size()) + 2);
    EXPECT_EQ(stored[0], 1);
    EXPECT_EQ(stored[1], 2);
}

TEST_F(MainDialogTest, EmptyAddShowsTheMessageAndAddsNothing)
{
    AddTask("http://127.0.0.1/thread/1.shtml");
    UrlEdit()->clear();
    QTest::mouseClick(Button(IDC_ADD_TASK), Qt::LeftButton);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "帖子地址不能为空，建议直接从浏览器地址栏粘贴");
    EXPECT_EQ(Boxes()[0].caption, "新增任务失败");
    EXPECT_EQ(Boxes()[0].type, MB_ICONINFORMATION);
    EXPECT_EQ(Boxes()[0].owner, dlg->m_hWnd);
    EXPECT_EQ(Tasks().size(), 1u);
}

TEST_F(MainDialogTest, ClearEmptiesTheTaskListWithoutAsking)
{
    AddTask("a");
    AddTask("b");
    dlg->CollectTasks();
    QTest::mouseClick(Button(IDC_CLEAR_TASKS), Qt::LeftButton);
    EXPECT_TRUE(Tasks().empty());
    EXPECT_EQ(static_cast<int>(dlg->m_arrTasks.size()), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MainDialogTest, StartWithoutTasksSaysSoAndStaysIdle)
{
    ClickStart();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "没有抓取任务，请新增抓取任务");
    EXPECT_EQ(Boxes()[0].caption, "提示");
    EXPECT_EQ(Boxes()[0].type, MB_ICONINFORMATION);
    EXPECT_EQ(dlg->m_hThread, nullptr);
    EXPECT_EQ(dlg->m_pConfig, nullptr);
    EXPECT_EQ(FakeCrawl::started, 0);
    EXPECT_EQ(gui::ControlText(*dlg, IDOK), "开始抓取");
}

TEST_F(MainDialogTest, EnterInTheAddressBoxPressesStartNotAdd)
{
    QWidget* window = platform::ui::WidgetOf(*dlg);
    window->activateWindow();
    UrlEdit()->setFocus();
    QTest::keyClicks(UrlEdit(), QStringLiteral("http://127.0.0.1/thread/7.shtml"));
    QTest::keyClick(UrlEdit(), Qt::Key_Return);
    // Start with an empty task list: the "提示" box, and nothing was added.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "提示");
    EXPECT_TRUE(Tasks().empty());
}

TEST_F(MainDialogTest, StartRunsStopStopsOnceAndDoneReturnsToIdle)
{
    FakeCrawl::hold = true;
    AddTask("http://127.0.0.1/thread/1.shtml");
    AddTask("http://127.0.0.1/thread/2.shtml");
    ClickStart();

    // Running.
    EXPECT_NE(dlg->m_hThread, nullptr);
    ASSERT_NE(dlg->m_pConfig, nullptr);
    EXPECT_EQ(dlg->m_pConfig->m_pDlg, static_cast<CGrabHost*>(dlg.get()));
    EXPECT_EQ(gui::ControlText(*dlg, IDOK), "停止抓取");
    for (int id : {IDC_URL, IDC_OPTIONS, IDC_ADD_TASK, IDC_CLEAR_TASKS})
        EXPECT_FALSE(Enabled(id)) << id;
    for (int id : {IDOK, IDCANCEL, IDC_OPEN_FOLDER})
        EXPECT_TRUE(Enabled(id)) << id;
    ASSERT_TRUE(gui::WaitFor([] { return FakeCrawl::reported.load(); }));
    gui::Pump();
    EXPECT_TRUE(FakeCrawl::readBackOk);
    EXPECT_FALSE(gui::Control(*dlg, IDC_PROGRESS)->isHidden());
    EXPECT_EQ(gui::ControlText(*dlg, IDC_STATUS_TEXT), "正在分析和获取帖子分页等相关数据...");
    EXPECT_EQ(Status(), (std::vector<std::string>{
                            "启动抓取线程",
                            "正在尝试抓取帖子：http://127.0.0.1/thread/1.shtml",
                            "正在尝试抓取帖子：http://127.0.0.1/thread/2.shtml",
                        }));

    // Stopping, twice: the second press does nothing.
    ClickStart();
    EXPECT_TRUE(dlg->m_runStop.stop_requested());
    EXPECT_EQ(gui::ControlText(*dlg, IDOK), "正在停止");
    QTest::mouseClick(Button(IDOK), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());

    // Idle again.
    EXPECT_TRUE(FakeCrawl::exited);
    EXPECT_EQ(dlg->m_pConfig, nullptr);
    EXPECT_EQ(gui::ControlText(*dlg, IDOK), "开始抓取");
    EXPECT_EQ(gui::ControlText(*dlg, IDC_STATUS_TEXT), kBanner);
    EXPECT_TRUE(gui::Control(*dlg, IDC_PROGRESS)->isHidden());
    EXPECT_EQ(dlg->m_progress.GetPos(), 0);
    for (int id : {IDC_URL, IDC_OPTIONS, IDC_ADD_TASK, IDC_CLEAR_TASKS})
        EXPECT_TRUE(Enabled(id)) << id;
    std::vector<std::string> lines = Status();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "用户停止抓取，正在停止..."), 1);
    EXPECT_EQ(lines.back(), "抓取线程停止");

    // The tasks survive the run, and a new start runs them all again on a
    // cleared status list.
    EXPECT_EQ(Tasks().size(), 2u);
    FakeCrawl::hold = false;
    ClickStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FakeCrawl::started, 2);
    EXPECT_EQ(Status(), (std::vector<std::string>{
                            "启动抓取线程",
                            "正在尝试抓取帖子：http://127.0.0.1/thread/1.shtml",
                            "正在尝试抓取帖子：http://127.0.0.1/thread/2.shtml",
                            "抓取线程停止",
                        }));
}

TEST_F(MainDialogTest, EachStartReadsTheSettingsFileAfresh)
{
    AddTask("x");
    WriteConfig("[general]\r\nonly_lz=1\r\nmin_text=12\r\n");
    FakeCrawl::hold = true;
    ClickStart();
    ASSERT_NE(dlg->m_pConfig, nullptr);
    EXPECT_TRUE(dlg->m_pConfig->m_bOnlyLz);
    EXPECT_EQ(dlg->m_pConfig->m_nMinText, 12);
    FakeCrawl::hold = false;
    ASSERT_TRUE(WaitIdle());
    WriteConfig("[general]\r\nonly_lz=0\r\n");
    FakeCrawl::hold = true;
    ClickStart();
    ASSERT_NE(dlg->m_pConfig, nullptr);
    EXPECT_FALSE(dlg->m_pConfig->m_bOnlyLz);
    FakeCrawl::hold = false;
    ASSERT_TRUE(WaitIdle());
}

TEST_F(MainDialogTest, ThreadThatCannotStartIsReportedAndTheDialogStaysIdle)
{
    dlg->m_pfnGrabThread = nullptr; // no thread can be made from this
    AddTask("http://127.0.0.1/thread/1.shtml");
    ClickStart();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "错误");
    EXPECT_EQ(Boxes()[0].type, MB_ICONERROR);
    EXPECT_EQ(dlg->m_hThread, nullptr);
    EXPECT_EQ(dlg->m_pConfig, nullptr);
    EXPECT_EQ(gui::ControlText(*dlg, IDOK), "开始抓取");
    EXPECT_TRUE(Enabled(IDC_ADD_TASK));
}

TEST_F(MainDialogTest, ClosingDuringACrawlStopsItAndWaitsForTheThread)
{
    FakeCrawl::hold = true;
    AddTask("http://127.0.0.1/thread/1.shtml");
    ClickStart();
    ASSERT_TRUE(gui::WaitFor([] { return FakeCrawl::reported.load(); }));

    // The close box.
    platform::ui::WidgetOf(*dlg)->close();

    EXPECT_TRUE(FakeCrawl::exited);
    EXPECT_EQ(dlg->m_hThread, nullptr);
    EXPECT_EQ(dlg->m_pConfig, nullptr);
    EXPECT_FALSE(platform::ui::WidgetOf(*dlg)->isVisible());
    std::vector<std::string> lines = Status();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "用户停止抓取，正在停止...");
    EXPECT_EQ(lines.back(), "抓取线程停止");
}

TEST_F(MainDialogTest, ClosingWhileTheDoneMessageWaitsForTheThreadEndsItOnce)
{
    // The thread has posted done and lingers; the window is closed while
    // the done handler waits for it. The thread handle is closed once
    // (the sanitizer build catches a second close or a late use).
    FakeCrawl::lingerMs = 400;
    AddTask("x");
    QTimer::singleShot(150, [this] { platform::ui::WidgetOf(*dlg)->close(); });
    ClickStart();
    ASSERT_TRUE(gui::WaitFor(
        [&] { return FakeCrawl::exited.load() && !platform::ui::WidgetOf(*dlg)->isVisible(); }));
    gui::Pump();
    EXPECT_EQ(dlg->m_hThread, nullptr);
    EXPECT_EQ(dlg->m_pConfig, nullptr);
    std::vector<std::string> lines = Status();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "抓取线程停止"), 1);
    EXPECT_EQ(lines.back(), "抓取线程停止");
}

TEST_F(MainDialogTest, ClosingWhenAlreadyStoppingAddsNoSecondStopLine)
{
    FakeCrawl::hold = true;
    AddTask("x");
    ClickStart();
    ASSERT_TRUE(gui::WaitFor([] { return FakeCrawl::reported.load(); }));
    // Hold the thread a little longer than the stop press, so the close
    // comes while Stopping.
    ClickStart();
    QTest::keyClick(platform::ui::WidgetOf(*dlg), Qt::Key_Escape);
    EXPECT_TRUE(FakeCrawl::exited);
    std::vector<std::string> lines = Status();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "用户停止抓取，正在停止..."), 1);
    EXPECT_EQ(lines.back(), "抓取线程停止");
}

TEST_F(MainDialogTest, DialogTakenDownDuringACrawlStillEndsTheThreadFirst)
{
    FakeCrawl::hold = true;
    AddTask("x");
    ClickStart();
    ASSERT_TRUE(gui::WaitFor([] { return FakeCrawl::reported.load(); }));
    // No close: the window and the object just go.
    dlg->DestroyWindow();
    dlg.reset();
    EXPECT_TRUE(FakeCrawl::exited);
}

TEST_F(MainDialogTest, OpenFolderOpensTheSavedFolderReadAfreshEachTime)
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
        QTest::mouseClick(Button(IDC_OPEN_FOLDER), Qt::LeftButton);
        ASSERT_EQ(Opened().size(), before + 1) << c.label;
        EXPECT_EQ(Opened().back(), c.expected) << c.label;
        EXPECT_TRUE(std::filesystem::is_directory(c.expected)) << c.label;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MainDialogTest, OptionsButtonOpensTheOptionsDialogAboveTheWindow)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* options = QApplication::activeModalWidget();
        ASSERT_NE(options, nullptr);
        seen = options->objectName() == QStringLiteral("dialog129");
        EXPECT_EQ(options->parentWidget(), platform::ui::WidgetOf(*dlg));
        QTest::mouseClick(options->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    QTest::mouseClick(Button(IDC_OPTIONS), Qt::LeftButton);
    EXPECT_TRUE(seen);
    // Confirmed: the user's settings file now holds the settings.
    EXPECT_TRUE(std::filesystem::exists(UserConfigPath()));
}

TEST_F(MainDialogTest, ApplicationRunsTheMainDialogModallyAndEndsWithIt)
{
    CWinApp* app = AfxGetApp();
    ASSERT_NE(app, nullptr);
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        CWnd* main = AfxGetMainWnd();
        ASSERT_NE(main, nullptr);
        seen = modal == platform::ui::WidgetOf(*main) &&
               modal->objectName() == QStringLiteral("dialog102");
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_FALSE(app->InitInstance());
    EXPECT_TRUE(seen);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    // Nothing was logged: no log file anywhere.
    EXPECT_FALSE(std::filesystem::exists(program / "tolm.log"));
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".local"));
}

} // namespace
