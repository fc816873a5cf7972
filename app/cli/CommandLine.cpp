#include "app/cli/CommandLine.h"

#include "app/ProgramInfo.h"
#include "app/cli/CCommandLineHost.h"
#include "core/crawl/GrabRun.h"
#include "core/crawl/ThreadRecord.h"
#include "core/log/CLog.h"
#include "core/settings/AppLocations.h"
#include "core/settings/CGrabConfig.h"
#include "platform/files/CWholeFile.h"
#include "platform/files/Files.h"
#include "platform/kernel/Console.h"
#include "platform/kernel/Threads.h"
#include "platform/net/BrowserCookies.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

// Every text here is UTF-8 and reaches the terminal converted to its
// character set.

constexpr int kExitOk = 0;
constexpr int kExitTaskFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitPicturesFailed = 3;
constexpr int kExitInterrupted = 130;

// What the arguments ask for. Addresses are in the terminal's character set.
struct Request {
    bool grab = false;
    bool help = false;
    bool version = false;
    bool update = false;
    bool quiet = false;
    int untilPage = 0; // 0: every page to the thread's last
    std::vector<std::string> addresses;
    std::vector<std::string> inputFiles;
    std::vector<CCommandLineHost::SettingOption> settings;
    std::string cookieBrowser; // --cookies-from-browser; empty: none
    // The browser's cookies, as Netscape lines, read before the run.
    std::vector<std::string> cookieLines;
};

// An option of the program itself; the options that set a setting come from
// the settings table (SettingKeys). Adding an option is adding a row.
struct ProgramOption {
    const char* longName;
    char shortName;    // 0 for none
    const char* argZh; // the argument's name in the usage text; nullptr: no argument
    const char* argEn;
    const char* helpZh;
    const char* helpEn;
    // Records the option (value is nullptr for an option without argument);
    // returns an error text, empty when all is well.
    std::string (*apply)(Request& request, const char* value);
};

const ProgramOption kProgramOptions[] = {
    {"--grab", 0, nullptr, nullptr, "不开窗口，依次抓取给出的帖子地址",
     "crawl the given thread addresses without a window",
     [](Request& r, const char*) {
         r.grab = true;
         return std::string();
     }},
    {"--update", 0, nullptr, nullptr,
     "把保存过的帖子从上次的最后一页继续抓取：不带地址时是保存文件夹里的全部帖子，"
     "给出文件夹时是其中记录的帖子，给出帖子地址时是该帖子（没有记录的地址照常从头抓取）",
     "continue saved threads from their last saved page: all those in the save folder, "
     "those recorded in the given folders, or the threads of the given addresses (an "
     "address without a record is crawled from the start)",
     [](Request& r, const char*) {
         r.update = true;
         return std::string();
     }},
    {"--input", 'i', "文件", "FILE",
     "从文件读取帖子地址，每行一个（- 为标准输入；跳过空行和 # 注释）",
     "read addresses from FILE, one per line (- for standard input; blank lines and # "
     "comments skipped)",
     [](Request& r, const char* value) {
         r.inputFiles.emplace_back(value);
         return std::string();
     }},
    {"--until-page", 0, "N", "N", "抓到第 N 页为止（从任务地址的那一页开始）",
     "end each thread's walk after page N (it starts at the task's page)",
     [](Request& r, const char* value) {
         char* end = nullptr;
         errno = 0;
         const long n = std::strtol(value, &end, 10);
         if (*value < '0' || *value > '9' || *end != '\0' || errno != 0 || n < 1 || n > INT_MAX)
             return std::string("选项 --until-page 的值应为 1 以上的整数: ") + value;
         r.untilPage = static_cast<int>(n);
         return std::string();
     }},
    {"--cookies-from-browser", 0, "浏览器", "BROWSER",
     "随请求发送浏览器默认配置里的 Cookie：firefox，或 chromium/chrome（只有未加密的 Cookie）",
     "send the cookies of the browser's default profile: firefox, or chromium/chrome "
     "(unencrypted cookies only)",
     [](Request& r, const char* value) {
         if (!platform::net::IsKnownBrowser(value))
             return std::string("不认识的浏览器 ") + platform::FromConsole(value) +
                    "（可用 firefox、chromium、chrome）";
         r.cookieBrowser = value;
         return std::string();
     }},
    {"--quiet", 'q', nullptr, nullptr, "不显示状态行，只显示错误和总结",
     "no status lines: only errors and the summary",
     [](Request& r, const char*) {
         r.quiet = true;
         return std::string();
     }},
    {"--help", 'h', nullptr, nullptr, "显示本说明", "show this help",
     [](Request& r, const char*) {
         r.help = true;
         return std::string();
     }},
    {"--version", 'V', nullptr, nullptr, "显示版本", "show the version",
     [](Request& r, const char*) {
         r.version = true;
         return std::string();
     }},
};

// A number's accepted values, for the usage text and its refusal.
std::string RangeText(const SettingKey& key, bool zh)
{
    const std::string low = std::to_string(key.minValue);
    if (key.maxValue == INT_MAX)
        return zh ? low + " 或以上" : low + " or more";
    const std::string high = std::to_string(key.maxValue);
    return zh ? low + " 到 " + high : low + " to " + high;
}

// One row of the usage text and of the parser: a program option, a
// setting's option or its opposite.
struct Option {
    std::string longName;
    char shortName;
    const char* argZh; // nullptr: no argument
    const char* argEn;
    std::string helpZh;
    std::string helpEn;
    const ProgramOption* program = nullptr;
    const SettingKey* setting = nullptr;
    bool opposite = false; // undoes setting's option
};

std::vector<Option> AllOptions()
{
    std::vector<Option> all;
    for (const ProgramOption& p : kProgramOptions)
        all.push_back({p.longName, p.shortName, p.argZh, p.argEn, p.helpZh, p.helpEn, &p});
    for (const SettingKey& k : SettingKeys()) {
        if (k.longOption == nullptr)
            continue;
        const char* argZh = k.argument;
        const char* argEn = k.argumentEn != nullptr ? k.argumentEn : k.argument;
        if (argZh == nullptr && KindOf(k) == SettingKind::Number)
            argZh = argEn = "N";
        else if (argZh == nullptr && KindOf(k) == SettingKind::Folder)
            argZh = "目录", argEn = "DIR";
        else if (argZh == nullptr && KindOf(k) == SettingKind::Text)
            argZh = "文本", argEn = "TEXT";
        std::string helpZh = k.help != nullptr ? k.help : "";
        std::string helpEn = k.helpEn != nullptr ? k.helpEn : "";
        if (argZh != nullptr && std::holds_alternative<int CGrabConfig::*>(k.member) &&
            (k.minValue != 0 || k.maxValue != INT_MAX)) {
            helpZh += "，" + RangeText(k, true);
            helpEn += ", " + RangeText(k, false);
        }
        all.push_back({k.longOption, k.shortOption, argZh, argEn, helpZh, helpEn, nullptr, &k});
        const std::string opposite = OppositeOption(k);
        if (opposite.empty())
            continue;
        all.push_back(
            {opposite, 0, nullptr, nullptr,
             k.oppositeHelp != nullptr ? k.oppositeHelp : "撤销 " + std::string(k.longOption),
             k.oppositeHelpEn != nullptr ? k.oppositeHelpEn : "undo " + std::string(k.longOption),
             nullptr, &k, true});
    }
    return all;
}

// The language of the help: Chinese when the messages' locale is Chinese.
bool ChineseLocale()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return std::strncmp(value, "zh", 2) == 0;
    }
    return false;
}

// The columns text takes on a terminal, for the usage text's alignment: a
// character outside ASCII (the usage text's are Chinese) takes two.
int Columns(const std::string& text)
{
    int columns = 0;
    for (std::size_t pos = 0; pos < text.size();
         pos += static_cast<std::size_t>(codepage::CharLength(text, pos)))
        columns += static_cast<unsigned char>(text[pos]) < 0x80 ? 1 : 2;
    return columns;
}

std::string UsageText()
{
    const bool zh = ChineseLocale();
    std::string text =
        zh ? "用法: skarrow --grab [选项] 帖子地址...\n"
             "      skarrow -i 文件 [选项]\n"
             "      skarrow --update [选项] [文件夹|帖子地址...]\n"
             "      skarrow [帖子地址...]   打开主窗口（地址加入任务列表）\n"
             "选项（只对本次运行有效，不改 config.ini；开关和文件选项有撤销它的反选项）:\n"
           : "Usage: skarrow --grab [OPTION]... ADDRESS...\n"
             "       skarrow -i FILE [OPTION]...\n"
             "       skarrow --update [OPTION]... [FOLDER|ADDRESS...]\n"
             "       skarrow [ADDRESS...]   open the window (addresses become tasks)\n"
             "Options (for this run only; config.ini is left as it is; an on/off or file "
             "option has an opposite that undoes it):\n";
    constexpr int kColumn = 28;
    for (const Option& o : AllOptions()) {
        std::string left = "  ";
        if (o.shortName != 0)
            left += std::string("-") + std::string(&o.shortName, 1) + ", ";
        else
            left += "    ";
        left += o.longName;
        if (const char* arg = zh ? o.argZh : o.argEn)
            left += std::string(" ") + arg;
        text += left;
        const int width = Columns(left);
        if (width + 2 > kColumn)
            text += "\n" + std::string(kColumn, ' ');
        else
            text += std::string(static_cast<std::size_t>(kColumn - width), ' ');
        text += std::string(zh ? o.helpZh : o.helpEn) + "\n";
    }
    text += zh ? "设置: ~/.config/skarrow/config.ini（程序旁有 config.ini 时用程序旁的）\n"
                 "日志: ~/.local/state/skarrow/tolm.log（便携模式下在程序旁）\n"
                 "未设置保存目录时保存到当前目录。\n"
                 "Ctrl-C 停止抓取（与“停止抓取”按钮相同），再按一次立即退出。\n"
                 "退出码:\n"
                 "  0    所有任务都已保存，图片齐全\n"
                 "  1    有任务失败，或抓取在所有任务完成前被停止\n"
                 "  2    用法错误\n"
                 "  3    所有任务都已保存，但有图片下载失败\n"
                 "  130  再按一次 Ctrl-C 强行中止\n"
               : "Settings: ~/.config/skarrow/config.ini (config.ini beside the program when "
                 "there is one)\n"
                 "Log: ~/.local/state/skarrow/tolm.log (beside the program when portable)\n"
                 "With no save folder set, pages are saved into the current folder.\n"
                 "Ctrl-C stops the crawl (like the stop button); a second Ctrl-C ends at once.\n"
                 "Exit status:\n"
                 "  0    every task saved with all its pictures\n"
                 "  1    a task failed, or the run was stopped before every task ran\n"
                 "  2    usage error\n"
                 "  3    every task saved, but some pictures failed\n"
                 "  130  ended by a second Ctrl-C\n";
    return text;
}

void Print(std::FILE* out, const char* text)
{
    std::string shown = platform::ToConsole(text);
    std::fputs(shown.c_str(), out);
    std::fflush(out);
}

// Bad usage: one line on standard error, with the way to the help.
int UsageError(const std::string& message)
{
    Print(stderr, ("skarrow: " + message + "（用 skarrow --help 查看用法）\n").c_str());
    return kExitUsage;
}

std::string Shown(const std::string& consoleText)
{
    return std::string(platform::FromConsole(consoleText));
}

// Records one option with its value; an error text when it is not valid.
std::string ApplyOption(Request& request, const Option& option, const char* value)
{
    if (option.program != nullptr)
        return option.program->apply(request, value);
    if (option.opposite) {
        request.settings.push_back({option.setting, std::string(), true});
        return std::string();
    }
    std::string setting = value != nullptr ? value : "";
    if (value != nullptr &&
        (KindOf(*option.setting) == SettingKind::Folder || option.setting->filePath)) {
        // A folder named on the command line is relative to the current
        // folder, as the user typed it.
        std::error_code ec;
        std::filesystem::path full =
            *value != '\0' ? std::filesystem::absolute(value, ec) : std::filesystem::path();
        setting = full.string();
    }
    CGrabConfig scratch;
    if (!ApplySettingOption(scratch, *option.setting, setting.c_str())) {
        std::string error =
            std::string("选项 ") + option.longName + " 的值无效: " + Shown(value ? value : "");
        // A number outside its range is told the range.
        if (std::holds_alternative<int CGrabConfig::*>(option.setting->member))
            error += "（应为 " + RangeText(*option.setting, true) + " 的整数）";
        return error;
    }
    request.settings.push_back({option.setting, setting});
    return std::string();
}

// Reads the arguments into request; an error text on bad usage.
std::string Parse(int argc, char** argv, Request& request)
{
    const std::vector<Option> options = AllOptions();
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            request.addresses.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg[1] == '-') {
            // --name, --name=value or --name value
            const size_t eq = arg.find('=');
            const std::string name = arg.substr(0, eq);
            const Option* found = nullptr;
            for (const Option& o : options)
                if (name == o.longName)
                    found = &o;
            if (found == nullptr)
                return "未知选项 " + Shown(name);
            std::string value;
            if (found->argZh == nullptr) {
                if (eq != std::string::npos)
                    return "选项 " + Shown(name) + " 不带参数";
            } else if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return "选项 " + Shown(name) + " 需要一个参数";
            }
            std::string error =
                ApplyOption(request, *found, found->argZh != nullptr ? value.c_str() : nullptr);
            if (!error.empty())
                return error;
            continue;
        }
        // -x, -xVALUE, -x VALUE; letters without arguments may be grouped (-qV).
        for (size_t j = 1; j < arg.size(); ++j) {
            const Option* found = nullptr;
            for (const Option& o : options)
                if (o.shortName != 0 && o.shortName == arg[j])
                    found = &o;
            if (found == nullptr)
                return "未知选项 -" + Shown(arg.substr(j, 1));
            std::string value;
            const bool takesValue = found->argZh != nullptr;
            if (takesValue) {
                if (j + 1 < arg.size())
                    value = arg.substr(j + 1);
                else if (i + 1 < argc)
                    value = argv[++i];
                else
                    return std::string("选项 -") + std::string(&found->shortName, 1) +
                           " 需要一个参数";
            }
            std::string error = ApplyOption(request, *found, takesValue ? value.c_str() : nullptr);
            if (!error.empty())
                return error;
            if (takesValue)
                break;
        }
    }
    return std::string();
}

// Adds the addresses listed in file ("-": standard input): one a line,
// surrounding blanks ignored, blank lines and "#" comments skipped. False
// when the file cannot be read.
bool ReadAddressFile(const std::string& file, std::vector<std::string>& addresses)
{
    std::ifstream opened;
    std::istream* in = &std::cin;
    if (file != "-") {
        opened.open(file, std::ios::binary);
        if (!opened)
            return false;
        in = &opened;
    }
    std::string line;
    while (std::getline(*in, line)) {
        const size_t first = line.find_first_not_of(" \t\r\f\v");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const size_t last = line.find_last_not_of(" \t\r\f\v");
        addresses.push_back(line.substr(first, last - first + 1));
    }
    return !in->bad();
}

// The command line's choices for one setting, in the order given.
void ApplyChoices(CGrabConfig& config, const std::vector<CCommandLineHost::SettingOption>& choices)
{
    for (const CCommandLineHost::SettingOption& option : choices) {
        if (option.opposite)
            ApplySettingOpposite(config, *option.key);
        else
            ApplySettingOption(config, *option.key, option.value.c_str());
    }
}

// Runs the tasks on the crawl thread and waits for it, answering Ctrl-C
// like the stop button.
int Grab(const Request& request, std::function<void(CGrabConfig&)> adjustSettings = {})
{
    if (!platform::BlockConsoleSignals()) {
        Print(stderr, "skarrow: 无法接管 Ctrl-C，未开始抓取\n");
        return kExitTaskFailed;
    }
    g_log.Open(locations::LogFile(), true);

    CCommandLineHost host;
    for (const std::string& address : request.addresses)
        host.m_arrTasks.push_back(platform::FromConsole(address));
    host.m_quiet = request.quiet;
    // The command line's setting options, in their order, then the caller's.
    host.m_adjustSettings = [settings = request.settings, untilPage = request.untilPage,
                             cookieLines = request.cookieLines,
                             adjust = std::move(adjustSettings)](CGrabConfig& config) {
        ApplyChoices(config, settings);
        config.m_nUntilPage = untilPage;
        config.m_cookieLines = cookieLines;
        if (adjust)
            adjust(config);
    };

    host.Tell(crawl::RunStarting{});
    HANDLE thread = StartGrabRun(host);
    if (thread == nullptr) {
        Print(stderr, "skarrow: 无法启动抓取线程\n");
        return kExitTaskFailed;
    }

    bool stopRequested = false;
    while (!host.Done()) {
        platform::ConsoleEvent event = platform::WaitForConsoleEvent();
        if (event == platform::ConsoleEvent::Interrupt) {
            if (stopRequested)
                ::_exit(kExitInterrupted); // the second Ctrl-C ends at once
            stopRequested = true;
            host.Tell(crawl::StopAsked{});
            StopGrabRun(host);
        } else if (event == platform::ConsoleEvent::Failed) {
            break; // nothing to wait on but the thread itself
        }
    }
    WaitForSingleObject(thread, INFINITE);
    EndGrabRun(host, thread);

    host.Tell(crawl::RunStopped{});
    const crawl::CrawlTally& tally = host.Tally();
    if (tally.threadsFailed > 0 || tally.stopped || host.AnyTaskFailed())
        return kExitTaskFailed;
    return tally.picturesFailed > 0 ? kExitPicturesFailed : kExitOk;
}

// Continues saved threads: those recorded in the save folder, in the given
// folders, or the threads of the given addresses.
int Update(const Request& request)
{
    const std::vector<std::string>& args = request.addresses;
    CGrabConfig settings;
    settings.Load(locations::Front::Terminal);
    // The save folder of --output counts as the one configured.
    ApplyChoices(settings, request.settings);
    std::vector<std::string> textArgs;
    for (const std::string& arg : args)
        textArgs.push_back(platform::FromConsole(arg));
    const std::string saveDir =
        locations::SaveFolder(settings.m_strSaveDir, locations::Front::Terminal);
    std::vector<std::string> tasks;
    std::vector<std::string> folders;
    std::vector<std::string> problems;
    std::string error;
    if (!threadrecord::UpdateTasks(saveDir, textArgs, tasks, folders, problems, error)) {
        Print(stderr, ("skarrow: " + error + "\n").c_str());
        return kExitTaskFailed;
    }
    // A record that cannot be used is named with the reason; the others are
    // still updated, and the run fails.
    for (const std::string& problem : problems)
        Print(stderr, ("skarrow: " + problem + "\n").c_str());
    const int failed = problems.empty() ? kExitOk : kExitTaskFailed;
    if (tasks.empty())
        return failed;
    // The tasks are the program's text; Grab takes them as the terminal
    // gives them.
    Request run = request;
    run.addresses.clear();
    for (const std::string& task : tasks)
        run.addresses.push_back(platform::ToConsole(task.c_str()));
    const int status = Grab(run, [folders](CGrabConfig& config) {
        config.m_bContinueSaved = true;
        config.m_recordFolders = folders;
    });
    return status == kExitOk || status == kExitPicturesFailed ? std::max(status, failed) : status;
}

} // namespace

bool IsCommandLineInvocation(int argc, char** argv)
{
    return argc > 1 && argv[1] != nullptr && argv[1][0] == '-';
}

int RunCommandLine(int argc, char** argv)
{
    Request request;
    if (std::string error = Parse(argc, argv, request); !error.empty())
        return UsageError(error);
    if (request.help) {
        Print(stdout, UsageText().c_str());
        return kExitOk;
    }
    if (request.version) {
        Print(stdout, (std::string(kProgramTitle) + "\n").c_str());
        return kExitOk;
    }
    if (request.update) {
        if (request.grab)
            return UsageError("--grab 和 --update 不能一起用");
    } else if (!request.grab && request.inputFiles.empty()) {
        return UsageError(request.addresses.empty() ? "没有要做的事：抓取请用 --grab 帖子地址..."
                                                    : "帖子地址只能跟在 --grab 后面");
    }
    for (const std::string& file : request.inputFiles) {
        if (!ReadAddressFile(file, request.addresses))
            return UsageError("无法读取地址文件 " + Shown(file));
    }
    if (request.addresses.empty() && !request.update)
        return UsageError("没有帖子地址：--grab 后面或 -i 的文件里至少要有一个");
    // Cookies that cannot be read are bad usage: the run would go out
    // without the login the user asked for.
    for (const CCommandLineHost::SettingOption& option : request.settings) {
        if (option.key->member != SettingKey::Member(&CGrabConfig::m_cookiesFile))
            continue;
        if (std::string problem; !platform::net::CheckCookieFile(option.value, &problem))
            return UsageError(problem);
    }
    if (!request.cookieBrowser.empty()) {
        std::string problem;
        if (!platform::net::ReadBrowserCookies(request.cookieBrowser, request.cookieLines,
                                               &problem))
            return UsageError(problem);
    }
    // A save folder named on the command line is made when missing.
    for (const CCommandLineHost::SettingOption& option : request.settings) {
        if (option.opposite ||
            option.key->member != SettingKey::Member(&CGrabConfig::m_strSaveDirSetting))
            continue;
        std::error_code ec;
        const std::string folder = platform::ToPosixPath(option.value.c_str());
        if (!std::filesystem::create_directories(folder, ec) && ec) {
            Print(stderr, ("skarrow: 无法创建目录 " + std::string(option.value) + "（" +
                           platform::DescribeFileError(ec.value()) + "）\n")
                              .c_str());
            return kExitTaskFailed;
        }
    }
    // A closed standard output must not end the crawl: writes to it fail
    // with EPIPE instead and the status lines are dropped.
    std::signal(SIGPIPE, SIG_IGN);
    return request.update ? Update(request) : Grab(request);
}
