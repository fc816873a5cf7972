/*
 * Handles the terminal entry: RunCommandLine sorts the arguments into flags and addresses, then
 * prints help or the version, or runs a crawl without a window. Update turns the saved thread
 * records into tasks plus a settings change and hands both to Grab. Grab fills a CCommandLineHost,
 * starts the crawl thread and waits on console events until the host reports done, turning Ctrl-C
 * into a stop request.
 */
#include "app/CommandLine.h"

#include "app/CCommandLineHost.h"
#include "app/ProgramInfo.h"
#include "config/AppLocations.h"
#include "config/CGrabConfig.h"
#include "crawl/CCrawlEngine.h"
#include "crawl/GrabRun.h"
#include "crawl/ThreadRecord.h"
#include "log/CLog.h"
#include "platform/files/Files.h"
#include "platform/kernel/Console.h"
#include "platform/kernel/Threads.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Every text here is ANSI (GBK) and reaches the terminal converted.
constexpr const char* kUsage =
    "用法: skarrow [--grab 帖子地址...] [--update [文件夹|帖子地址...]] [--help] [--version]\n"
    "  不带参数            打开主窗口\n"
    "  --grab 帖子地址...  不开窗口，依次抓取这些帖子，保存到设置的目录（未设置时为当前目录）\n"
    "  skarrow 帖子地址... 打开主窗口，任务列表里已有这些地址\n"
    "  --update [文件夹|帖子地址...]\n"
    "                      不开窗口，把保存过的帖子从上次的最后一页继续抓取：\n"
    "                      不带参数时是保存文件夹里的全部帖子，文件夹是其中记录的帖子，\n"
    "                      帖子地址是该帖子（没有记录的地址照常从头抓取）\n"
    "  --help              显示本说明\n"
    "  --version           显示版本\n"
    "设置: ~/.config/skarrow/config.ini（程序旁有 config.ini 时用程序旁的）\n"
    "日志: ~/.local/state/skarrow/tolm.log（便携模式下在程序旁）\n"
    "Ctrl-C 停止抓取（与“停止抓取”按钮相同），再按一次立即退出。\n"
    "退出码: 0 所有任务成功, 1 有任务失败, 2 用法错误, 130 强行中止\n";

// 130 is what a shell reports for a process ended by SIGINT (128 + 2).
constexpr int kExitOk = 0;
constexpr int kExitTaskFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// Flushed at once so the text shows before the process moves on or exits.
void Print(std::FILE* out, const char* ansi)
{
    std::string shown = platform::AnsiToConsole(ansi);
    std::fputs(shown.c_str(), out);
    std::fflush(out);
}

// Returns kExitUsage so that callers can return its result directly.
int UsageError(const CString& message)
{
    Print(stderr, ("skarrow: " + message + "\n用 skarrow --help 查看用法\n").GetString());
    return kExitUsage;
}

// Runs the tasks on the crawl thread and waits for it, answering Ctrl-C
// like the stop button.
int Grab(const std::vector<std::string>& addresses,
         std::function<void(CGrabConfig&)> adjustSettings = {})
{
    // Done before the log, the engine and the crawl thread exist, so a failure here leaves nothing
    // to undo.
    if (!platform::BlockConsoleSignals()) {
        Print(stderr, "skarrow: 无法接管 Ctrl-C，未开始抓取\n");
        return kExitTaskFailed;
    }
    g_log.Open(locations::LogFile(), TRUE);

    CCrawlEngine engine;
    if (!engine.Ready()) {
        Print(stderr, "skarrow: 初始化失败，请重启本程序\n");
        return kExitTaskFailed;
    }

    CCommandLineHost host;
    for (const std::string& address : addresses)
        host.m_arrTasks.Add(platform::ConsoleToAnsi(address));
    host.m_pFactory = engine.Factory();
    // Empty for --grab; Update uses it to switch the run's settings to continuing saved threads.
    host.m_adjustSettings = std::move(adjustSettings);

    host.AddStatus("启动抓取线程");
    HANDLE thread = StartGrabRun(host);
    if (thread == nullptr) {
        Print(stderr, "skarrow: 无法启动抓取线程\n");
        return kExitTaskFailed;
    }

    bool stopRequested = false;
    // Loops until PostGrabDone sets Done. The first Ctrl-C sets g_stopGrab and lets the crawl wind
    // down; the second exits with 130 without waiting.
    while (!host.Done()) {
        platform::ConsoleEvent event = platform::WaitForConsoleEvent();
        if (event == platform::ConsoleEvent::Interrupt) {
            if (stopRequested)
                ::_exit(kExitInterrupted); // the second Ctrl-C ends at once
            stopRequested = true;
            host.AddStatus("用户停止抓取，正在停止...");
            g_stopGrab = true;
        } else if (event == platform::ConsoleEvent::Failed) {
            break; // nothing to wait on but the thread itself
        }
    }
    // Done can be set before the thread has finished returning, and the Failed break leaves it
    // running, so both paths wait here before EndGrabRun.
    WaitForSingleObject(thread, INFINITE);
    EndGrabRun(host, thread);

    host.AddStatus("抓取线程停止");
    // Reset so that a later run in the same process does not start out stopped.
    g_stopGrab = false;
    // A run stopped by Ctrl-C still exits 0 when no task failed.
    return host.AnyTaskFailed() ? kExitTaskFailed : kExitOk;
}

// Continues saved threads: those recorded in the save folder, in the given
// folders, or the threads of the given addresses.
int Update(const std::vector<std::string>& args)
{
    CGrabConfig settings;
    settings.Load(locations::Front::Terminal);
    std::vector<std::string> ansiArgs;
    for (const std::string& arg : args)
        ansiArgs.push_back(platform::ConsoleToAnsi(arg));
    const std::string saveDir =
        locations::SaveFolder(settings.m_strSaveDir, locations::Front::Terminal).str();
    std::vector<std::string> tasks;
    std::vector<std::string> folders;
    std::string error;
    // On success, tasks holds ANSI addresses and folders the recorded thread folders; on failure,
    // error holds the ANSI reason.
    if (!threadrecord::UpdateTasks(saveDir, ansiArgs, tasks, folders, error)) {
        Print(stderr, ("skarrow: " + error + "\n").c_str());
        return kExitTaskFailed;
    }
    // The tasks are ANSI already; Grab takes them as the terminal gave them.
    std::vector<std::string> shown;
    for (const std::string& task : tasks)
        shown.push_back(platform::AnsiToConsole(task.c_str()));
    // The lambda keeps its own copy of folders, since it is stored in the host and called later.
    return Grab(shown, [folders](CGrabConfig& config) {
        config.m_bContinueSaved = true;
        config.m_recordFolders = folders;
    });
}

} // namespace

bool IsCommandLineInvocation(int argc, char** argv)
{
    // Only a first argument starting with '-' selects the terminal: "skarrow --grab a" runs here,
    // while "skarrow a --grab" opens the window.
    return argc > 1 && argv[1] != nullptr && argv[1][0] == '-';
}

int RunCommandLine(int argc, char** argv)
{
    bool grab = false;
    bool update = false;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    std::vector<std::string> addresses;
    // Options may stand anywhere; "--" ends them, so later arguments starting with '-' count as
    // addresses. A lone "-" is an address too, since an option needs more than one character.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--grab")
                grab = true;
            else if (arg == "--update")
                update = true;
            else if (arg == "--help" || arg == "-h")
                help = true;
            else if (arg == "--version" || arg == "-V")
                version = true;
            else
                return UsageError("未知选项 " + CString(platform::ConsoleToAnsi(arg)));
        } else {
            addresses.push_back(arg);
        }
    }
    // Help comes before the version, and both come before any check of how the other flags
    // combine.
    if (help) {
        Print(stdout, kUsage);
        return kExitOk;
    }
    if (version) {
        Print(stdout, (CString(kProgramTitle) + "\n").GetString());
        return kExitOk;
    }
    if (update) {
        if (grab)
            return UsageError("--grab 和 --update 不能一起用");
        return Update(addresses);
    }
    // Reached, for example, by "skarrow -- address", which has addresses but neither --grab nor
    // --update.
    if (!grab)
        return UsageError("帖子地址只能跟在 --grab 后面");
    if (addresses.empty())
        return UsageError("--grab 后面至少要有一个帖子地址");
    return Grab(addresses);
}
