#include "app/CTolmDlg.h"

#include "app/FormatNow.h"
#include "app/ProgramInfo.h"
#include "config/AppLocations.h"
#include "config/CGrabConfig.h"
#include "config/CTolmConfigDlg.h"
#include "crawl/GrabRun.h"
#include "log/CLog.h"
#include "platform/files/Files.h"
#include "platform/ui/CDataExchange.h"
#include "platform/ui/CPaintDC.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/Shell.h"
#include "platform/ui/UiThread.h"
#include "res/ResourceIds.h"

namespace {

// Shown in the status text while no crawl runs.
constexpr const char* kBanner = "Skarrow —— Ombrel 论坛帖子离线保存工具";

} // namespace

CTolmDlg::CTolmDlg(CWnd* parent)
    : CDialog(IDD, parent), m_hIcon(AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr),
      m_pfnGrabThread(GrabThreadProc)
{
}

CTolmDlg::~CTolmDlg()
{
    // Normally the run is over before the dialog goes (closing waits for
    // it). A dialog taken down some other way still stops its crawl and waits
    // for it, handling the thread's waiting calls, before the members the
    // thread reads are freed.
    HANDLE thread = m_hThread;
    if (thread != nullptr) {
        StopGrabRun(*this);
        platform::ui::PumpMessagesUntil(
            [thread] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; });
        m_hThread = nullptr;
    }
    EndGrabRun(*this, thread);
}

void CTolmDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_URL, m_strUrl);
    DDX_Control(pDX, IDC_STATUS_LIST, m_listStatus);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_TASK_LIST, m_listTasks);
}

const MessageMap* CTolmDlg::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        MapMessage<&CTolmDlg::OnPaint>(WM_PAINT),
        MapMessage<&CTolmDlg::OnQueryDragIcon>(WM_QUERYDRAGICON),
        MapClicked<&CTolmDlg::OnStartStop>(IDOK),
        MapMessage<&CTolmDlg::OnGrabDone>(WM_GRAB_DONE),
        MapClicked<&CTolmDlg::OnOptions>(IDC_OPTIONS),
        MapClicked<&CTolmDlg::OnAddTask>(IDC_ADD_TASK),
        MapClicked<&CTolmDlg::OnOpenFolder>(IDC_OPEN_FOLDER),
        MapMessage<&CTolmDlg::OnDestroy>(WM_DESTROY),
        MapClicked<&CTolmDlg::OnClearTasks>(IDC_CLEAR_TASKS),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

BOOL CTolmDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    g_log.Open(locations::LogFile(), true);

    SetDlgItemText(IDC_STATUS_TEXT, kBanner);
    SetWindowText(kProgramTitle);

    m_progress.ShowWindow(SW_HIDE);
    m_progress.SetStep(1);

    for (int i = 0; i < m_arrStartTasks.GetSize(); ++i)
        m_listTasks.AddLine(m_arrStartTasks[i]);

    if (CWnd* url = GetDlgItem(IDC_URL))
        url->SetFocus();

    // The focus is in the address box already.
    return FALSE;
}

void CTolmDlg::OnPaint()
{
    if (IsIconic()) {
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        int cxIcon = GetSystemMetrics(SM_CXICON);
        int cyIcon = GetSystemMetrics(SM_CYICON);
        RECT rect;
        GetClientRect(&rect);
        int x = (rect.right - rect.left - cxIcon + 1) / 2;
        int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

HCURSOR CTolmDlg::OnQueryDragIcon()
{
    return m_hIcon;
}

void CTolmDlg::OnStartStop()
{
    if (m_hThread != nullptr) {
        if (m_runStop.stop_requested())
            return;
        SetDlgItemText(IDOK, "正在停止");
        StopGrabRun(*this);
        Tell(crawl::StopAsked{});
        return;
    }
    // The window is closing: no new crawl.
    if (m_bClosing)
        return;

    int count = CollectTasks();
    if (count <= 0) {
        MessageBox("没有抓取任务，请新增抓取任务", "提示", MB_ICONINFORMATION);
        return;
    }

    m_hThread = StartGrabRun(*this, m_pfnGrabThread);
    if (m_hThread == nullptr) {
        // Nothing runs: back to idle, and say so.
        MessageBox("无法启动抓取线程，请稍后重试", "错误", MB_ICONERROR);
        return;
    }

    SetDlgItemText(IDOK, "停止抓取");
    m_listStatus.ClearLines();
    EnableInput(FALSE);
    Tell(crawl::RunStarting{});
}

LRESULT CTolmDlg::OnGrabDone(WPARAM, LPARAM)
{
    // The crawl is finished once: a done message that arrives after closing
    // the window has already finished it does nothing (one RunStopped line).
    if (m_hThread == nullptr)
        return 0;
    // The thread posts this as its last action; let it finish returning
    // before its record goes (events keep being handled meanwhile). Closing
    // the window in that moment finishes the crawl from within this wait:
    // the handle is then closed already and only compared, never used.
    HANDLE thread = m_hThread;
    platform::ui::PumpMessagesUntil([this, thread] {
        return m_hThread != thread || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
    });
    if (m_hThread != thread)
        return 0;
    m_hThread = nullptr;
    EndGrabRun(*this, thread);
    SetDlgItemText(IDOK, "开始抓取");
    m_progress.ShowWindow(SW_HIDE);
    m_progress.SetPos(0);
    SetDlgItemText(IDC_STATUS_TEXT, kBanner);
    Tell(crawl::RunStopped{});
    EnableInput(TRUE);
    return 0;
}

void CTolmDlg::OnOptions()
{
    CTolmConfigDlg dlg(this);
    if (dlg.DoModal() == IDOK && m_pConfig != nullptr)
        m_pConfig->Load();
}

void CTolmDlg::OnAddTask()
{
    UpdateData(TRUE);
    if (m_strUrl.IsEmpty()) {
        MessageBox("帖子地址不能为空，建议直接从浏览器地址栏粘贴", "新增任务失败",
                   MB_ICONINFORMATION);
        return;
    }
    m_listTasks.AddLine(m_strUrl);
    m_strUrl = "";
    UpdateData(FALSE);
}

void CTolmDlg::OnOpenFolder()
{
    CGrabConfig config;
    config.Load(locations::Front::Window);
    // The folder may not exist before the first crawl.
    std::string problem;
    if (!locations::PrepareSaveFolder(config.m_strSaveDir, problem)) {
        MessageBox(problem.c_str(), "错误", MB_ICONERROR);
        return;
    }
    ShellExecuteA(nullptr, "open", config.m_strSaveDir.c_str(), nullptr, nullptr, SW_SHOW);
}

void CTolmDlg::OnDestroy()
{
    CDialog::OnDestroy();
}

void CTolmDlg::OnClearTasks()
{
    m_listTasks.ClearLines();
    m_arrTasks.clear();
}

void CTolmDlg::OnCancel()
{
    if (m_bClosing)
        return;
    if (m_hThread != nullptr) {
        // Ask the crawl to stop as the stop button does, then keep handling
        // events (the thread's waiting calls among them) until it is done.
        m_bClosing = true;
        if (!m_runStop.stop_requested()) {
            SetDlgItemText(IDOK, "正在停止");
            StopGrabRun(*this);
            Tell(crawl::StopAsked{});
        }
        platform::ui::PumpMessagesUntil([this] {
            return m_hThread == nullptr || WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0;
        });
        // A thread that ended without its last message is finished here.
        if (m_hThread != nullptr)
            OnGrabDone(0, 0);
        m_bClosing = false;
    }
    CDialog::OnCancel();
}

int CTolmDlg::CollectTasks()
{
    int count = m_listTasks.GetCount();
    m_arrTasks.clear();
    for (int i = 0; i < count; ++i) {
        CString text;
        m_listTasks.GetLine(i, text);
        m_arrTasks.push_back(text.str());
    }
    return count;
}

void CTolmDlg::EnableInput(BOOL enable)
{
    for (int id : {IDC_URL, IDC_OPTIONS, IDC_ADD_TASK, IDC_CLEAR_TASKS}) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(enable);
    }
}

void CTolmDlg::AddStatusLine(CTolmDlg* dlg, const char* text)
{
    if (dlg == nullptr)
        return;
    CString line = FormatNow();
    line += "    ";
    line += text ? text : "";
    dlg->m_listStatus.AddLine(line);
}

void CTolmDlg::AddStatus(const char* text)
{
    AddStatusLine(this, text);
}

void CTolmDlg::SetStatusText(const char* text)
{
    SetDlgItemText(IDC_STATUS_TEXT, text);
}

void CTolmDlg::ShowProgress(bool show)
{
    m_progress.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CTolmDlg::SetProgressPos(int pos)
{
    m_progress.SetPos(pos);
}

void CTolmDlg::SetProgressRange(int low, int high)
{
    // The bar's bounds are 16-bit values.
    m_progress.SetRange(static_cast<short>(low), static_cast<short>(high));
}

void CTolmDlg::PostGrabDone()
{
    PostMessage(WM_GRAB_DONE, 0, 0);
}
