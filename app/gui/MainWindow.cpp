/*
 * The main dialog keeps the task list, starts and stops a crawl on its own thread, and shows what
 * the crawl reports. StartStop copies the runnable rows into m_runRows and their addresses into
 * m_arrTasks, in the same order, and starts the thread through StartGrabRun. The crawl thread
 * reports through OnEvent and the Add/Set methods, which hand their work to the window thread and
 * wait for it there. Follow moves m_runIndex on each task start to find the row an event belongs
 * to. PostGrabDone queues GrabDone, which waits for the thread to end and resets the run; closing
 * the window and destroying it stop the crawl and keep pumping events until it has ended.
 */
#include "app/gui/MainWindow.h"

#include "app/ProgramInfo.h"
#include "app/gui/Desktop.h"
#include "app/gui/OptionsDialog.h"
#include "core/crawl/FormatNow.h"
#include "core/crawl/GrabRun.h"
#include "core/log/CLog.h"
#include "core/settings/AppLocations.h"
#include "core/settings/CGrabConfig.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <functional>

namespace gui {

namespace {

// Shown in the status text while no crawl runs.
constexpr const char* kBanner = "Skarrow —— Ombrel 论坛帖子离线保存工具";

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

QString Q(const char* s)
{
    // A null pointer becomes an empty string rather than being passed to fromUtf8.
    return QString::fromUtf8(s != nullptr ? s : "");
}

QPushButton* Button(const char* text, const char* name, QWidget* parent)
{
    // Each button gets an object name, like the other widgets, so findChild can look it up.
    auto* button = new QPushButton(Q(text), parent);
    button->setObjectName(Q(name));
    return button;
}

// Handles the window's events (the crawl thread's waiting calls among them)
// until done() holds.
void PumpUntil(const std::function<bool()>& done)
{
    // Each pass handles events for up to 20 ms. The 2 ms sleep only happens while the condition is
    // still false, so the loop neither spins hard nor stops the crawl thread's blocking calls from
    // being served.
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!done())
            QThread::msleep(2);
    }
}

bool Ended(HANDLE thread)
{
    // A zero timeout never blocks. Only a signalled handle, meaning a finished thread, gives true;
    // a timeout or a failed wait gives false.
    return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
}

// What a failure line says in short, for the task's row.
QString ReasonOf(const crawl::CrawlEvent& event, const crawl::CrawlMessage& message)
{
    // The specific events are checked first, and any other error falls back to the message's own
    // line. An empty reason gives the text without the parenthesised part.
    if (const auto* e = std::get_if<crawl::PageNotOpened>(&event))
        return e->reason.empty() ? QStringLiteral("无法打开帖子页面")
                                 : QStringLiteral("无法打开帖子页面（%1）").arg(Q(e->reason));
    if (std::holds_alternative<crawl::TaskRefused>(event))
        return QStringLiteral("不是 http 或 https 网址");
    if (const auto* e = std::get_if<crawl::PageNotRead>(&event))
        return Q(e->description);
    if (std::holds_alternative<crawl::NoThreadAtAddress>(event))
        return QStringLiteral("无效的帖子地址");
    return Q(message.line);
}

QString Bytes(std::uint64_t bytes)
{
    // Example: 5000 gives "5000 字节", 50000 gives "48 KB" (integer division), and 20971520 gives
    // "20.0 MB" with one decimal.
    if (bytes < 10 * 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    if (bytes < 10 * 1024 * 1024)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

} // namespace

// The thread procedure is kept in a member, which StartStop passes to StartGrabRun.
MainWindow::MainWindow(QWidget* parent) : QDialog(parent), m_pfnGrabThread(GrabThreadProc)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(Q(kProgramTitle));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    g_log.Open(locations::LogFile(), TRUE);

    auto* urlLabel = new QLabel(QStringLiteral("新增抓取任务（从当前这个帖子页面开始抓取）"), this);
    url = new QLineEdit(this);
    url->setObjectName(QStringLiteral("url"));
    url->setPlaceholderText(QStringLiteral("从浏览器地址栏粘贴帖子地址，回车添加"));
    urlLabel->setBuddy(url);
    url->setAccessibleName(urlLabel->text());
    addTask = Button("添加任务", "addTask", this);
    addTask->setAutoDefault(false);

    auto* taskBox = new QWidget(this);
    auto* taskLabel = new QLabel(QStringLiteral("抓取任务列表"), taskBox);
    taskView = new QTableView(taskBox);
    taskView->setObjectName(QStringLiteral("tasks"));
    // The view shows the tasks member, a model that belongs to the window itself rather than to
    // the view.
    taskView->setModel(&tasks);
    taskView->setSelectionBehavior(QAbstractItemView::SelectRows);
    taskView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    taskView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    taskView->setWordWrap(false);
    taskView->setTextElideMode(Qt::ElideMiddle);
    taskView->verticalHeader()->hide();
    // The address column takes the spare width, and the other three columns fit their contents.
    taskView->horizontalHeader()->setSectionResizeMode(TaskList::Address, QHeaderView::Stretch);
    taskView->horizontalHeader()->setSectionResizeMode(TaskList::StateColumn,
                                                       QHeaderView::ResizeToContents);
    taskView->horizontalHeader()->setSectionResizeMode(TaskList::Pages,
                                                       QHeaderView::ResizeToContents);
    taskView->horizontalHeader()->setSectionResizeMode(TaskList::Pictures,
                                                       QHeaderView::ResizeToContents);
    // Drops are accepted but items are never dragged out. Dropped addresses come back through
    // TaskList::addressesDropped, and EnableInput turns drops off while a crawl runs.
    taskView->setAcceptDrops(true);
    taskView->setDragDropMode(QAbstractItemView::DropOnly);
    taskView->setDropIndicatorShown(false);
    taskView->setContextMenuPolicy(Qt::CustomContextMenu);
    taskLabel->setBuddy(taskView);
    taskView->setAccessibleName(taskLabel->text());
    auto* taskLayout = new QVBoxLayout(taskBox);
    taskLayout->setContentsMargins(0, 0, 0, 0);
    taskLayout->addWidget(taskLabel);
    taskLayout->addWidget(taskView, 1);

    auto* statusBox = new QWidget(this);
    auto* statusLabel = new QLabel(QStringLiteral("状态信息"), statusBox);
    status = new StatusList(statusBox);
    status->setObjectName(QStringLiteral("status"));
    statusLabel->setBuddy(status);
    status->setAccessibleName(statusLabel->text());
    liveLine = new QLabel(statusBox);
    liveLine->setObjectName(QStringLiteral("liveLine"));
    liveLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    liveLine->setWordWrap(true);
    // Stays hidden until a download is shown; Follow and OnEvent show it and hide it.
    liveLine->hide();
    auto* statusLayout = new QVBoxLayout(statusBox);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(statusLabel);
    statusLayout->addWidget(status, 1);
    statusLayout->addWidget(liveLine);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(taskBox);
    splitter->addWidget(statusBox);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);

    statusText = new QLabel(Q(kBanner), this);
    statusText->setObjectName(QStringLiteral("statusText"));
    statusText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With an ignored horizontal size policy, a long status line cannot widen the window;
    // SetStatusText also puts the full text in the tooltip.
    statusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setMaximumWidth(200);
    progress->hide();

    startStop = Button("开始抓取", "startStop", this);
    // Enter anywhere else triggers the default button. In the address box, the event filter
    // catches Enter first and adds a task instead, and the other buttons have autoDefault off so
    // that focus does not move the default to them.
    startStop->setDefault(true);
    openFolder = Button("打开目录", "openFolder", this);
    options = Button("抓取选项", "options", this);
    clearTasks = Button("清空任务", "clearTasks", this);
    closeButton = Button("关闭", "close", this);
    for (QPushButton* b : {openFolder, options, clearTasks, closeButton})
        b->setAutoDefault(false);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(startStop);
    buttons->addWidget(openFolder);
    buttons->addWidget(options);
    buttons->addWidget(clearTasks);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);

    auto* grid = new QGridLayout(this);
    grid->addWidget(urlLabel, 0, 0, 1, 2);
    grid->addWidget(url, 1, 0);
    grid->addWidget(addTask, 1, 1);
    grid->addWidget(splitter, 2, 0);
    grid->addLayout(buttons, 2, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(statusText, 1);
    bottom->addWidget(progress);
    grid->addLayout(bottom, 3, 0, 1, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);

    removeAction = new QAction(QStringLiteral("删除任务"), taskView);
    removeAction->setShortcut(QKeySequence::Delete);
    // With a widget shortcut context, Delete and Paste act on the task list only while it has
    // focus, so the address box keeps its own editing keys. The same two actions appear again in
    // the context menu.
    removeAction->setShortcutContext(Qt::WidgetShortcut);
    taskView->addAction(removeAction);
    pasteAction = new QAction(QStringLiteral("粘贴地址"), taskView);
    pasteAction->setShortcut(QKeySequence::Paste);
    pasteAction->setShortcutContext(Qt::WidgetShortcut);
    taskView->addAction(pasteAction);

    connect(addTask, &QPushButton::clicked, this, &MainWindow::AddTask);
    connect(startStop, &QPushButton::clicked, this, &MainWindow::StartStop);
    connect(openFolder, &QPushButton::clicked, this, &MainWindow::OpenFolder);
    connect(options, &QPushButton::clicked, this, &MainWindow::OpenOptions);
    connect(clearTasks, &QPushButton::clicked, this, &MainWindow::ClearTasks);
    connect(closeButton, &QPushButton::clicked, this, &MainWindow::reject);
    connect(removeAction, &QAction::triggered, this, &MainWindow::RemoveSelected);
    connect(pasteAction, &QAction::triggered, this, &MainWindow::PasteAddresses);
    connect(&tasks, &TaskList::addressesDropped, this, &MainWindow::AddAddresses);
    connect(taskView, &QWidget::customContextMenuRequested, this, &MainWindow::TaskMenu);
    connect(taskView, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const Task& t = tasks.At(index.row());
        // The index page is preferred and the folder is the fallback. A task with neither does
        // nothing on a double-click.
        if (!t.indexPage.isEmpty())
            OpenLocal(t.indexPage);
        else if (!t.folder.isEmpty())
            OpenLocal(t.folder);
    });
    url->installEventFilter(this);

    resize(760, 560);
    QSettings state(StateFile(), QSettings::IniFormat);
    // The default size set above stays in effect when the state file has no saved geometry,
    // because restoreGeometry ignores empty data.
    restoreGeometry(state.value(QStringLiteral("main/geometry")).toByteArray());
    splitter->restoreState(state.value(QStringLiteral("main/splitter")).toByteArray());

    url->setFocus();
}

MainWindow::~MainWindow()
{
    // Normally the run is over before the window goes (closing waits for
    // it). A window taken down some other way still stops its crawl and
    // waits for it, handling the thread's waiting calls, before the members
    // the thread reads are freed.
    HANDLE thread = m_hThread;
    // The handle is copied because GrabDone may clear m_hThread while events are pumped.
    if (thread != nullptr) {
        StopGrabRun(*this);
        // The run's end may be handled while the events are pumped: it
        // closes the thread's handle, which must then not be asked again.
        PumpUntil([this, thread] { return m_hThread != thread || Ended(thread); });
        if (m_hThread == thread) {
            m_hThread = nullptr;
            EndGrabRun(*this, thread);
        }
    }
}

QString MainWindow::StateFile()
{
    // Beside the log: the state folder, or the program's folder when portable.
    return QFileInfo(Q(locations::LogFile())).absolutePath() + QStringLiteral("/window.ini");
}

void MainWindow::SaveWindowState()
{
    // The folder is created first so that the settings can be written into it.
    QDir().mkpath(QFileInfo(StateFile()).absolutePath());
    QSettings state(StateFile(), QSettings::IniFormat);
    state.setValue(QStringLiteral("main/geometry"), saveGeometry());
    // The splitter is not kept as a member, so it is found by the object name the constructor gave
    // it.
    if (auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter")))
        state.setValue(QStringLiteral("main/splitter"), splitter->saveState());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == url && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only the keypad modifier is allowed, so Shift+Return and similar keys pass through.
        // Consuming the key keeps the default button from starting a crawl.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            AddTask();
            return true;
        }
        // Several lines pasted into the box become several tasks.
        if (key->matches(QKeySequence::Paste)) {
            const QStringList lines = TaskList::AddressesIn(QApplication::clipboard()->text());
            // With one line or none, the event goes on to the line edit's own paste.
            if (lines.size() > 1) {
                AddAddresses(lines);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MainWindow::OnWindowThread(const std::function<void()>& work)
{
    // A blocking queued call to the object's own thread would deadlock, so on the window thread
    // the work runs directly.
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    // The window keeps handling events while it waits for the crawl thread
    // (closing, stopping), so this never waits for a window that waits for
    // it.
    QMetaObject::invokeMethod(this, work, Qt::BlockingQueuedConnection);
}

void MainWindow::AddLine(const char* text, StatusLines::Kind kind)
{
    // The time from FormatNow comes first, then four spaces, then the text.
    const QString line = Q(FormatNow()) + QStringLiteral("    ") + Q(text);
    OnWindowThread([this, &line, kind] { status->Lines().Add(line, kind); });
}

void MainWindow::AddStatus(const char* text)
{
    AddLine(text, StatusLines::Kind::Status);
}

void MainWindow::AddError(const char* text)
{
    AddLine(text, StatusLines::Kind::Error);
}

void MainWindow::AddSummary(const char* text)
{
    AddLine(text, StatusLines::Kind::Summary);
}

void MainWindow::SetStatusText(const char* text)
{
    const QString shown = Q(text);
    OnWindowThread([this, &shown] {
        statusText->setText(shown);
        statusText->setToolTip(shown);
    });
}

void MainWindow::ShowProgress(bool show)
{
    OnWindowThread([this, show] { progress->setVisible(show); });
}

void MainWindow::SetProgressPos(int pos)
{
    OnWindowThread([this, pos] { progress->setValue(pos); });
}

void MainWindow::SetProgressRange(int low, int high)
{
    OnWindowThread([this, low, high] { progress->setRange(low, high); });
}

void MainWindow::PostGrabDone()
{
    // Queued without waiting, so the crawl thread can go on and return; GrabDone then waits for it
    // to end.
    QMetaObject::invokeMethod(this, &MainWindow::GrabDone, Qt::QueuedConnection);
}

void MainWindow::OnEvent(const crawl::CrawlEvent& event, const crawl::CrawlMessage& message)
{
    if (QThread::currentThread() == thread()) {
        Follow(event, message);
        return;
    }
    // Told from a download's own thread: shown when the window gets to it,
    // never waited for.
    if (const auto* moving = std::get_if<crawl::TransferProgress>(&event)) {
        // The address is converted and the byte count copied into the lambda, because the event
        // may no longer exist when the window runs it.
        QMetaObject::invokeMethod(
            this,
            [this, address = Q(moving->address), bytes = moving->bytes] {
                // Progress that arrives after the run ended is dropped, so it cannot show the line
                // again once GrabDone has hidden it.
                if (!Running())
                    return;
                liveLine->setText(
                    QStringLiteral("正在下载：%1 —— 已收到 %2").arg(address, Bytes(bytes)));
                liveLine->setToolTip(address);
                liveLine->show();
            },
            Qt::QueuedConnection);
        return;
    }
    // The crawl thread goes on once the window has shown the event.
    OnWindowThread([this, &event, &message] { Follow(event, message); });
}

void MainWindow::Follow(const crawl::CrawlEvent& event, const crawl::CrawlMessage& message)
{
    const bool starts = std::holds_alternative<crawl::TaskStarted>(event) ||
                        std::holds_alternative<crawl::TaskRefused>(event);
    // Example: with m_runRows {0, 2, 5} and m_runIndex -1, the first start selects row 0, the
    // second row 2 and the third row 5. A fourth start leaves the index at 2. Events before any
    // start map to row -1 and update no task, but still reach the live line and ShowEvent.
    if (starts && m_runIndex + 1 < static_cast<int>(m_runRows.size()))
        ++m_runIndex;
    const int row = m_runIndex >= 0 && m_runIndex < static_cast<int>(m_runRows.size())
                        ? m_runRows[static_cast<std::size_t>(m_runIndex)]
                        : -1;
    if (row >= 0) {
        tasks.Update(row, [&](Task& t) {
            if (starts) {
                t.state = Task::State::Running;
                // A start clears whatever an earlier run left in the row.
                t.page = t.last = t.pages = t.pictures = 0;
                t.reason.clear();
                t.folder.clear();
                t.indexPage.clear();
                t.book.clear();
            }
            if (message.kind == crawl::CrawlMessage::Kind::Error)
                t.reason = ReasonOf(event, message);
            if (const auto* e = std::get_if<crawl::ThreadOpened>(&event)) {
                t.page = e->first;
                t.last = e->last;
                // Opening the thread counts as one page. Each PageSaved adds one, and each
                // PageDeleted takes one away but never goes below zero.
                t.pages = 1;
                if (!e->title.empty())
                    t.title = Q(e->title);
            } else if (const auto* e = std::get_if<crawl::PageSaved>(&event)) {
                t.page = e->n;
                t.last = e->last;
                ++t.pages;
                // Only the first saved page sets the folder; a non-empty folder from ThreadSaved
                // overrides it later.
                if (t.folder.isEmpty())
                    t.folder = QFileInfo(Q(e->path)).absolutePath();
            } else if (const auto* e = std::get_if<crawl::SinglePageSaved>(&event)) {
                if (t.folder.isEmpty())
                    t.folder = QFileInfo(Q(e->path)).absolutePath();
            } else if (std::holds_alternative<crawl::PageDeleted>(event)) {
                if (t.pages > 0)
                    --t.pages;
            } else if (const auto* e = std::get_if<crawl::PictureDone>(&event)) {
                if (e->end == crawl::PictureEnd::Saved)
                    ++t.pictures;
            } else if (const auto* e = std::get_if<crawl::ThreadSaved>(&event)) {
                if (!e->title.empty())
                    t.title = Q(e->title);
                if (!e->folder.empty())
                    t.folder = Q(e->folder);
                t.indexPage = Q(e->indexPage);
                t.book = Q(e->book);
            } else if (const auto* e = std::get_if<crawl::TaskDone>(&event)) {
                // Example: with a stop asked, page 4 and last 10, the task is Stopped. With a stop
                // asked, last 0 and no pages, it is also Stopped. With a stop asked and page 10 of
                // 10, it is Done. Without a stop it is Done unless failed.
                if (e->failed)
                    t.state = Task::State::Failed;
                else if (m_runStop.stop_requested() && t.last > 0 && t.page < t.last)
                    t.state = Task::State::Stopped;
                else if (m_runStop.stop_requested() && t.pages == 0)
                    t.state = Task::State::Stopped;
                else
                    t.state = Task::State::Done;
            }
        });
    }
    if (const auto* e = std::get_if<crawl::PictureStarted>(&event)) {
        liveLine->setText(QStringLiteral("正在下载：%1").arg(Q(e->address)));
        liveLine->setToolTip(Q(e->address));
        liveLine->show();
    } else if (std::holds_alternative<crawl::PictureDone>(event) ||
               std::holds_alternative<crawl::PageSaved>(event) ||
               std::holds_alternative<crawl::SinglePageSaved>(event) ||
               std::holds_alternative<crawl::PageDeleted>(event) ||
               std::holds_alternative<crawl::PageNotOpened>(event) ||
               std::holds_alternative<crawl::TaskDone>(event)) {
        // The download it showed is over.
        liveLine->hide();
        liveLine->clear();
    }
    // Once the row and the live line are up to date, the event goes on to crawl::ShowEvent with
    // this window.
    crawl::ShowEvent(event, message, *this);
}

void MainWindow::StartStop()
{
    if (m_hThread != nullptr) {
        // A second click while the stop is pending does nothing.
        if (m_runStop.stop_requested())
            return;
        startStop->setText(QStringLiteral("正在停止"));
        StopGrabRun(*this);
        Tell(crawl::StopAsked{});
        return;
    }
    // The window is closing: no new crawl.
    if (m_closing)
        return;
    if (tasks.rowCount() == 0) {
        Inform(this, QStringLiteral("提示"), QStringLiteral("没有抓取任务，请新增抓取任务"));
        return;
    }
    // Finished tasks stay listed but are not crawled again.
    m_runRows.clear();
    // m_runRows and m_arrTasks grow together, so position i in each refers to the same task, and
    // m_runIndex indexes both.
    m_arrTasks.clear();
    for (int row = 0; row < tasks.rowCount(); ++row) {
        if (tasks.At(row).Runnable()) {
            m_runRows.push_back(row);
            m_arrTasks.push_back(tasks.At(row).address.toStdString());
        }
    }
    if (m_runRows.empty()) {
        Inform(this, QStringLiteral("提示"),
               QStringLiteral("所有任务都已完成。要再次抓取，请清空任务后重新添加"));
        return;
    }
    // Starting at -1 makes the first TaskStarted or TaskRefused select position 0.
    m_runIndex = -1;
    m_hThread = StartGrabRun(*this, m_pfnGrabThread);
    if (m_hThread == nullptr) {
        // Nothing runs: back to idle, and say so.
        Inform(this, QStringLiteral("错误"), QStringLiteral("无法启动抓取线程，请稍后重试"),
               QMessageBox::Critical);
        return;
    }
    // Rows turn Waiting only once the thread exists. On failure above, the rows keep their earlier
    // states.
    for (int row : m_runRows)
        tasks.Update(row, [](Task& t) {
            t.state = Task::State::Waiting;
            t.reason.clear();
        });
    startStop->setText(QStringLiteral("停止抓取"));
    status->Lines().Clear();
    // Startstop, open folder and close stay usable during the run.
    EnableInput(false);
    Tell(crawl::RunStarting{});
}

void MainWindow::GrabDone()
{
    // The crawl is finished once: a done message that arrives after closing
    // the window has finished it does nothing.
    if (m_hThread == nullptr)
        return;
    // The thread posts this as its last action; let it finish returning
    // before its record goes (events keep being handled meanwhile).
    HANDLE thread = m_hThread;
    PumpUntil([this, thread] { return m_hThread != thread || Ended(thread); });
    // The close or destroy path already ended the run while events were pumped.
    if (m_hThread != thread)
        return;
    m_hThread = nullptr;
    EndGrabRun(*this, thread);
    // A task the stop interrupted before it ended.
    for (int row : m_runRows)
        tasks.Update(row, [](Task& t) {
            if (t.state == Task::State::Running)
                t.state = Task::State::Stopped;
        });
    m_runRows.clear();
    m_runIndex = -1;
    startStop->setText(QStringLiteral("开始抓取"));
    progress->hide();
    progress->setValue(0);
    liveLine->hide();
    // Putting the banner back marks the window as idle again.
    SetStatusText(kBanner);
    Tell(crawl::RunStopped{});
    EnableInput(true);
}

void MainWindow::AddTask()
{
    const QString address = url->text();
    if (address.isEmpty()) {
        Inform(this, QStringLiteral("新增任务失败"),
               QStringLiteral("帖子地址不能为空，建议直接从浏览器地址栏粘贴"));
        return;
    }
    // When Append refuses the address, the box keeps the text so that it can be edited.
    if (!tasks.Append(address)) {
        Inform(this, QStringLiteral("新增任务失败"),
               QStringLiteral("这个地址已在任务列表中：%1").arg(address));
        return;
    }
    url->clear();
}

void MainWindow::AddAddresses(const QStringList& addresses)
{
    // Only the status line says so here, not a message box.
    if (Running()) {
        SetStatusText("抓取进行中，不能新增任务");
        return;
    }
    QStringList refused;
    for (const QString& address : addresses) {
        if (!tasks.Append(address))
            refused << address;
    }
    // Every refused address goes into one message, one per line.
    if (!refused.isEmpty())
        Inform(this, QStringLiteral("新增任务失败"),
               QStringLiteral("这些地址已在任务列表中，没有重复添加：\n%1")
                   .arg(refused.join(QLatin1Char('\n'))));
}

void MainWindow::PasteAddresses()
{
    AddAddresses(TaskList::AddressesIn(QApplication::clipboard()->text()));
}

void MainWindow::ClearTasks()
{
    // No running check is needed here, because EnableInput disables the clear button during a
    // crawl.
    tasks.Clear();
    m_arrTasks.clear();
}

int MainWindow::CurrentRow() const
{
    const QModelIndex current = taskView->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void MainWindow::RemoveSelected()
{
    // The running crawl's rows keep their places until it ends.
    if (Running())
        return;
    QModelIndexList rows = taskView->selectionModel()->selectedRows();
    // With no selection, the current row is removed instead.
    if (rows.isEmpty() && CurrentRow() >= 0)
        rows << tasks.index(CurrentRow(), 0);
    // Removing from the highest row down keeps the lower indexes valid. Example: for rows 1 and 3,
    // row 3 goes first and row 1 is still row 1.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    for (const QModelIndex& index : rows)
        tasks.Remove(index.row());
}

void MainWindow::TaskMenu(const QPoint& where)
{
    const QModelIndex index = taskView->indexAt(where);
    QMenu menu(this);
    if (index.isValid()) {
        const Task& t = tasks.At(index.row());
        // The paths are copied so that each action's lambda holds its own values when it runs.
        const QString folder = t.folder, indexPage = t.indexPage, book = t.book;
        QAction* a =
            menu.addAction(QStringLiteral("打开目录"), this, [folder] { OpenLocal(folder); });
        // Each open action is enabled only when its path is set and exists on disk.
        a->setEnabled(!folder.isEmpty() && QFileInfo::exists(folder));
        a = menu.addAction(QStringLiteral("打开目录页"), this,
                           [indexPage] { OpenLocal(indexPage); });
        a->setEnabled(!indexPage.isEmpty() && QFileInfo::exists(indexPage));
        a = menu.addAction(QStringLiteral("打开电子书"), this, [book] { OpenLocal(book); });
        a->setEnabled(!book.isEmpty() && QFileInfo::exists(book));
        menu.addSeparator();
        // Right-clicking an unselected row selects it, so that the remove action acts on that row.
        if (!taskView->selectionModel()->isRowSelected(index.row(), {}))
            taskView->selectRow(index.row());
    }
    menu.addAction(removeAction);
    menu.addAction(pasteAction);
    menu.exec(taskView->viewport()->mapToGlobal(where));
}

void MainWindow::OpenFolder()
{
    CGrabConfig config;
    // The settings are read afresh each time, so the folder follows the latest options.
    config.Load(locations::Front::Window);
    // The folder may not exist before the first crawl.
    std::string problem;
    if (!locations::PrepareSaveFolder(config.m_strSaveDir, problem)) {
        Inform(this, QStringLiteral("错误"), Q(problem), QMessageBox::Critical);
        return;
    }
    // Relative or untidy save paths are made absolute and cleaned before the desktop opens them.
    OpenLocal(QDir::cleanPath(QFileInfo(Q(config.m_strSaveDir)).absoluteFilePath()));
}

void MainWindow::OpenOptions()
{
    OptionsDialog dialog(this);
    // The held configuration is reloaded only when the dialog was accepted and a configuration
    // object is held.
    if (dialog.exec() == QDialog::Accepted && m_pConfig != nullptr)
        m_pConfig->Load();
}

void MainWindow::EnableInput(bool enable)
{
    // Startstop, openFolder and closeButton are left out, so the crawl can still be stopped and
    // the window closed.
    for (QWidget* w : {static_cast<QWidget*>(url), static_cast<QWidget*>(options),
                       static_cast<QWidget*>(addTask), static_cast<QWidget*>(clearTasks)})
        w->setEnabled(enable);
    removeAction->setEnabled(enable);
    pasteAction->setEnabled(enable);
    taskView->setAcceptDrops(enable);
}

void MainWindow::reject()
{
    // Close requests that arrive while events are pumped below are ignored.
    if (m_closing)
        return;
    if (m_hThread != nullptr) {
        const auto answer = Ask(this, Box{QMessageBox::Question, QStringLiteral("正在抓取"),
                                          QStringLiteral("抓取还在进行。要停止抓取并退出吗？"),
                                          QMessageBox::Yes | QMessageBox::No});
        // Declining keeps the window open and the crawl running.
        if (answer != QMessageBox::Yes)
            return;
    }
    if (m_hThread != nullptr) {
        // Ask the crawl to stop as the stop button does, then keep handling
        // events (the thread's waiting calls among them) until it is done.
        m_closing = true;
        if (!m_runStop.stop_requested()) {
            startStop->setText(QStringLiteral("正在停止"));
            StopGrabRun(*this);
            Tell(crawl::StopAsked{});
        }
        // The condition is checked again on each pass because GrabDone may clear m_hThread in the
        // meantime.
        PumpUntil([this] { return m_hThread == nullptr || Ended(m_hThread); });
        // A thread that ended without its last message is finished here.
        if (m_hThread != nullptr)
            GrabDone();
        // The flag is cleared once the run is finished, before the window goes.
        m_closing = false;
    }
    // Geometry and splitter positions are saved on every close, whether or not a crawl ran.
    SaveWindowState();
    QDialog::reject();
}

} // namespace gui
