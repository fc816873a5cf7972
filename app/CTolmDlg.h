// The main window: task list, status list, status text, progress bar and the
// buttons that add and clear tasks, open the save folder, open the options
// dialog and start or stop a crawl. It is the crawl thread's front end: the
// thread tells its events, which the one message table shows on the
// CGrabHost window operations, each of which waits until the user-interface
// thread has carried it out; the thread ends with PostGrabDone.
#pragma once

#include "crawl/GrabHost.h"
#include "log/CXListBox.h"
#include "platform/kernel/Threads.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/CProgressCtrl.h"
#include "res/ResourceIds.h"

#include <memory>

class CTolmDlg : public CDialog, public CGrabHost {
public:
    enum { IDD = IDD_MAIN };

    explicit CTolmDlg(CWnd* parent = nullptr);
    ~CTolmDlg() override;

    // Adds FormatNow() + four blanks + text to dlg's status list; from the
    // user-interface thread or the crawl thread.
    static void AddStatusLine(CTolmDlg* dlg, const char* text);
    // Copies the task list into m_arrTasks; returns the number of tasks.
    int CollectTasks();
    // Enables or disables what changes tasks or settings (IDC_URL,
    // IDC_OPTIONS, IDC_ADD_TASK and IDC_CLEAR_TASKS).
    void EnableInput(BOOL enable);

    // The crawl thread's window operations.
    void AddStatus(const char* text) override;
    void SetStatusText(const char* text) override;
    void ShowProgress(bool show) override;
    void SetProgressPos(int pos) override;
    void SetProgressRange(int low, int high) override;
    void PostGrabDone() override;

    HICON m_hIcon;
    CString m_strUrl; // IDC_URL
    CXListBox m_listStatus;
    HANDLE m_hThread = nullptr; // the running crawl thread
    CProgressCtrl m_progress;
    CXListBox m_listTasks;
    // m_arrTasks and m_pConfig are CGrabHost's.

    // The crawl thread's start routine; tests put a stand-in here.
    LPTHREAD_START_ROUTINE m_pfnGrabThread;
    // Addresses given on the command line: the task list starts with them.
    CStringArray m_arrStartTasks;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    const MessageMap* GetMessageMap() const override;
    // Closing during a crawl stops the crawl and waits for it first.
    void OnCancel() override;

    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnStartStop();
    LRESULT OnGrabDone(WPARAM wParam, LPARAM lParam);
    void OnOptions();
    void OnAddTask();
    void OnOpenFolder();
    void OnDestroy();
    void OnClearTasks();

private:
    bool m_bClosing = false;
};
