// The main window: the address box, the task list (a row per task with its
// state), the status list, the status text, the progress bar and the
// buttons that add and clear tasks, open the save folder, open the options
// dialog and start or stop a crawl. It is the crawl thread's front end: each
// event the thread tells is handled on the window's thread before the
// thread goes on (download progress alone is passed on without waiting);
// the thread ends with PostGrabDone.
#pragma once

#include "app/gui/StatusList.h"
#include "app/gui/TaskList.h"
#include "core/crawl/GrabHost.h"
#include "platform/kernel/Threads.h"

#include <QDialog>

#include <functional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace gui {

class MainWindow : public QDialog, public CGrabHost {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Adds addresses as tasks; those listed already are refused, and a box
    // says which. Refused (with a word in the status text) while a crawl
    // runs.
    void AddAddresses(const QStringList& addresses);
    bool Running() const { return m_hThread != nullptr; }
    // Where the window keeps its size and position.
    static QString StateFile();

    // The crawl thread's window operations.
    void OnEvent(const crawl::CrawlEvent& event, const crawl::CrawlMessage& message) override;
    void AddStatus(const char* text) override;
    void AddError(const char* text) override;
    void AddSummary(const char* text) override;
    void SetStatusText(const char* text) override;
    void ShowProgress(bool show) override;
    void SetProgressPos(int pos) override;
    void SetProgressRange(int low, int high) override;
    void PostGrabDone() override;

    // Closing (Esc, the close box, "关闭") during a crawl asks first, then
    // stops the crawl and waits for it.
    void reject() override;

    // The controls, named as they read.
    QLineEdit* url;
    QPushButton* addTask;
    QTableView* taskView;
    TaskList tasks;
    StatusList* status;
    QLabel* liveLine;
    QLabel* statusText;
    QProgressBar* progress;
    QPushButton* startStop;
    QPushButton* openFolder;
    QPushButton* options;
    QPushButton* clearTasks;
    QPushButton* closeButton;
    QAction* removeAction;
    QAction* pasteAction;

    // The crawl thread's start routine; tests put a stand-in here.
    LPTHREAD_START_ROUTINE m_pfnGrabThread;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartStop();
    void AddTask();
    void ClearTasks();
    void RemoveSelected();
    void PasteAddresses();
    void OpenFolder();
    void OpenOptions();
    void GrabDone();
    void EnableInput(bool enable);
    void Follow(const crawl::CrawlEvent& event, const crawl::CrawlMessage& message);
    void TaskMenu(const QPoint& where);
    void SaveWindowState();
    int CurrentRow() const;
    void AddLine(const char* text, StatusLines::Kind kind);
    // Runs work on the window's thread and returns once it has run: at once
    // there, else waiting for the window to get to it.
    void OnWindowThread(const std::function<void()>& work);

    HANDLE m_hThread = nullptr; // the running crawl thread
    // The rows the running crawl works on, in the crawl's order, and which
    // of them it is at (-1: none yet).
    std::vector<int> m_runRows;
    int m_runIndex = -1;
    bool m_closing = false;
};

} // namespace gui
