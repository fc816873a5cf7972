/*
 * Decides where the settings file, the log and saved threads go. ConfigFile and LogFile first ask
 * IsPortable, which looks for config.ini in the program's folder. Otherwise they build paths under
 * the XDG base folders that BaseFolder reads. SaveFolder and DefaultSaveFolder pick the crawl's
 * folder; the window's default comes from the download entry that UserDownloadFolder parses out of
 * user-dirs.dirs. Every built path passes through CleanPath, so callers join and compare
 * '/'-separated strings with no doubled or trailing separators. PrepareSaveFolder is the last step
 * before a crawl writes: it creates the chosen folder and checks it.
 */
#include "core/settings/AppLocations.h"

#include "platform/files/Files.h"
#include "platform/files/UserFolders.h"
#include "platform/text/Printf.h"

#include <algorithm>
#include <string>

namespace locations {

namespace {

constexpr const char* kAppFolder = "skarrow";
constexpr const char* kConfigName = "config.ini";
constexpr const char* kLogName = "tolm.log";
constexpr const char* kSaveSubFolder = "Skarrow";

// An XDG base folder: the variable when it holds an absolute path (a
// relative one is ignored, as the base-directory rules say), else the
// fallback under the home folder.
std::string BaseFolder(const char* variable, const char* homeRelative)
{
    // CleanPath runs first, so a value like "/data//x/" is tested and returned as "/data/x"; an
    // empty value takes the fallback under the home folder.
    std::string value = CleanPath(platform::EnvironmentValue(variable));
    if (!value.empty() && value[0] == '/')
        return value;
    return CleanPath(platform::HomeFolder() + "/" + homeRelative);
}

std::string Join(const std::string& folder, const char* name)
{
    return CleanPath(folder + "/" + name);
}

// XDG_DOWNLOAD_DIR from user-dirs.dirs (a shell fragment written by
// xdg-user-dirs-update: XDG_DOWNLOAD_DIR="$HOME/Downloads"); empty when the
// file or the line is missing, or the entry names the home folder itself
// (which the user-dirs rules take as "no such folder").
std::string UserDownloadFolder()
{
    std::string bytes;
    if (!platform::ReadSmallFile(Join(BaseFolder("XDG_CONFIG_HOME", ".config"), "user-dirs.dirs"),
                                 bytes))
        return std::string();
    const std::string key = "XDG_DOWNLOAD_DIR=";
    std::size_t start = 0;
    while (start < bytes.size()) {
        // Lines are split on LF. A last line without LF ends at the file's end, and start then
        // moves past the end so the loop stops.
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        // Leading blanks and tabs are skipped before the key is matched. Blank lines and lines
        // naming other keys are passed over, and the first matching line decides the result.
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, key.size(), key) != 0)
            continue;
        std::string value = line.substr(first + key.size());
        // A trailing CR (from CR LF line ends) and trailing spaces go before the quotes are looked
        // for, so a quoted value followed by CR still loses its quotes.
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Shell escapes inside the quotes: \" \\ \$ \`.
        std::string unescaped;
        // Each backslash is dropped and the character after it is kept as it is. A backslash that
        // ends the value is kept.
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unescaped += value[i];
        }
        std::string path(unescaped);
        // Only a leading $HOME or ${HOME} is replaced, so "$HOME/Downloads" becomes the home
        // folder plus "/Downloads". Any other variable stays literal.
        for (const char* home : {"$HOME", "${HOME}"}) {
            std::string h(home);
            if (path.starts_with(h)) {
                path = platform::HomeFolder() + path.substr(h.size());
                break;
            }
        }
        path = CleanPath(path);
        // A relative result, or one equal to the cleaned home folder, counts as no download
        // folder.
        if (path.empty() || path[0] != '/' || path == CleanPath(platform::HomeFolder()))
            return std::string();
        return path;
    }
    return std::string();
}

} // namespace

// Works on its own copy. For x, two backslashes, y and a slash, the replace gives "x//y/", the
// loop erases one '/' of each pair until none is left ("x/y/"), and the last step cuts the
// trailing '/' ("x/y"). A lone "/" keeps its slash.
std::string CleanPath(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    for (std::size_t twice; (twice = path.find("//")) != std::string::npos;)
        path.erase(twice, 1);
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Only a bare "~" or a leading "~" followed by a separator expands; "~other/x" and "a/~" stay as
// given. A backslash after the "~" is accepted so an old config.ini path expands before CleanPath
// turns its separators.
std::string ExpandHome(const std::string& path)
{
    if (path == "~")
        return platform::HomeFolder();
    if (path.size() >= 2 && path[0] == '~' && (path[1] == '/' || path[1] == '\\'))
        return platform::HomeFolder() + path.substr(1);
    return path;
}

std::string ProgramFolder()
{
    // The buffer holds MAX_PATH characters plus a terminator, and n is capped at MAX_PATH so the
    // string never reaches past it.
    char module[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string path = CleanPath(std::string(module, n < MAX_PATH ? n : MAX_PATH));
    // Everything after the last '/' (the program's own file name) is cut and the slash is kept, so
    // callers append a name directly. With no '/' at all the result is "./".
    const std::size_t slash = path.rfind('/');
    return slash != std::string::npos ? path.substr(0, slash + 1) : std::string("./");
}

bool IsPortable()
{
    // The check runs on every call, so adding or removing the file beside the program changes
    // ConfigFile and LogFile on their next call.
    return platform::FileExists(ProgramFolder() + kConfigName);
}

std::string ConfigFile()
{
    if (IsPortable())
        return ProgramFolder() + kConfigName;
    // With XDG_CONFIG_HOME unset this gives the home folder plus "/.config/skarrow/config.ini".
    return Join(Join(BaseFolder("XDG_CONFIG_HOME", ".config"), kAppFolder), kConfigName);
}

std::string LogFile()
{
    if (IsPortable())
        return ProgramFolder() + kLogName;
    // The log goes under the state base folder, not the config one; with XDG_STATE_HOME unset it
    // lands in ".local/state/skarrow" under the home folder.
    return Join(Join(BaseFolder("XDG_STATE_HOME", ".local/state"), kAppFolder), kLogName);
}

std::string DefaultSaveFolder(Front front)
{
    if (front == Front::Terminal) {
        std::string here = platform::CurrentFolder();
        // When the current folder cannot be read as a non-empty string, "." is used.
        return here.empty() ? std::string(".") : CleanPath(here);
    }
    std::string downloads = UserDownloadFolder();
    // When no usable user-dirs entry exists, ~/Downloads is used. Either way saves go into its
    // Skarrow subfolder, which PrepareSaveFolder creates later.
    if (downloads.empty())
        downloads = Join(platform::HomeFolder(), "Downloads");
    return Join(downloads, kSaveSubFolder);
}

std::string SaveFolder(const std::string& configured, Front front)
{
    // The settings file trims blanks already.
    if (configured.empty())
        return DefaultSaveFolder(front);
    // '~' is expanded before cleaning, so "~/x//y/" gives the home folder plus "/x/y".
    return CleanPath(ExpandHome(configured));
}

bool PrepareSaveFolder(const std::string& folder, std::string& problem)
{
    // Creation comes first so the writability check has a folder to test. Each failure fills
    // problem with a status line naming the folder and stops there.
    if (!platform::CreateFolderTree(folder)) {
        problem = text::Printf("无法创建保存目录：%s，抓取失败", folder.c_str());
        return false;
    }
    if (!platform::FolderIsWritable(folder)) {
        problem = text::Printf("保存目录不可写：%s，抓取失败", folder.c_str());
        return false;
    }
    return true;
}

} // namespace locations
