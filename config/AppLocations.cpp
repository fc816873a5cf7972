/*
 * Works out where the program keeps its settings, its log and its saved threads. A config.ini
 * beside the program makes the install portable, and then the settings and log live in that
 * folder. Otherwise both go into the app's subfolder of the XDG base folders. The save folder is
 * the configured one with '~' expanded, or a default chosen by the front end: the current folder
 * for the terminal, or a subfolder of the user's download folder for the window. CleanPath
 * normalises paths to '/' with no doubled or trailing slash.
 */
#include "config/AppLocations.h"

#include "platform/files/Files.h"
#include "platform/files/UserFolders.h"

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
CString BaseFolder(const char* variable, const char* homeRelative)
{
    CString value = CleanPath(platform::EnvironmentValue(variable));
    if (!value.IsEmpty() && value[0] == '/')
        return value;
    // Example: with XDG_CONFIG_HOME unset or relative and home /home/u, ".config" gives
    // /home/u/.config.
    return CleanPath(platform::HomeFolder() + "/" + homeRelative);
}

CString Join(const CString& folder, const char* name)
{
    return CleanPath(folder + "/" + name);
}

// XDG_DOWNLOAD_DIR from user-dirs.dirs (a shell fragment written by
// xdg-user-dirs-update: XDG_DOWNLOAD_DIR="$HOME/Downloads"); empty when the
// file or the line is missing, or the entry names the home folder itself
// (which the user-dirs rules take as "no such folder").
CString UserDownloadFolder()
{
    std::string bytes;
    if (!platform::ReadSmallFile(Join(BaseFolder("XDG_CONFIG_HOME", ".config"), "user-dirs.dirs"),
                                 bytes))
        return CString();
    const std::string key = "XDG_DOWNLOAD_DIR=";
    std::size_t start = 0;
    // Only the first line that starts with the key, after blanks, counts. Its value is returned or
    // rejected right away, and later lines are never looked at.
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, key.size(), key) != 0)
            continue;
        std::string value = line.substr(first + key.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Shell escapes inside the quotes: \" \\ \$ \`.
        std::string unescaped;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // A backslash is dropped and the character after it is kept as is; a backslash at the
            // very end stays.
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unescaped += value[i];
        }
        CString path(unescaped);
        // Example: the usual "$HOME/Downloads" becomes /home/u/Downloads for home /home/u. Any
        // other variable stays as written.
        for (const char* home : {"$HOME", "${HOME}"}) {
            std::string h(home);
            if (path.Find(h.c_str()) == 0) {
                path = platform::HomeFolder() + path.Mid(static_cast<int>(h.size()));
                break;
            }
        }
        path = CleanPath(path);
        if (path.IsEmpty() || path[0] != '/' || path == CleanPath(platform::HomeFolder()))
            return CString();
        return path;
    }
    return CString();
}

} // namespace

CString CleanPath(CString path)
{
    path.Replace('\\', '/');
    // Replace returns how many it changed, so the loop repeats until none remain: "a///b" becomes
    // "a//b" and then "a/b". The root "/" keeps its slash because only a longer path loses a
    // trailing one.
    while (path.Replace("//", "/") > 0) {
    }
    if (path.GetLength() > 1 && path[path.GetLength() - 1] == '/')
        path = path.Left(path.GetLength() - 1);
    return path;
}

CString ExpandHome(const CString& path)
{
    if (path == "~")
        return platform::HomeFolder();
    // Only "~" alone or "~/…" is expanded; "~name" is returned unchanged.
    if (path.GetLength() >= 2 && path[0] == '~' && (path[1] == '/' || path[1] == '\\'))
        return platform::HomeFolder() + path.Mid(1);
    return path;
}

CString ProgramFolder()
{
    char module[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
    // The length is clamped to MAX_PATH, the most the buffer was offered. The result keeps its
    // trailing '/', so callers append a bare name; with no '/' at all it is "./".
    CString path = CleanPath(CString(module, static_cast<int>(n < MAX_PATH ? n : MAX_PATH)));
    int slash = path.ReverseFind('/');
    return slash >= 0 ? path.Left(slash + 1) : CString("./");
}

bool IsPortable()
{
    return platform::FileExists(ProgramFolder() + kConfigName);
}

CString ConfigFile()
{
    if (IsPortable())
        return ProgramFolder() + kConfigName;
    return Join(Join(BaseFolder("XDG_CONFIG_HOME", ".config"), kAppFolder), kConfigName);
}

CString LogFile()
{
    if (IsPortable())
        return ProgramFolder() + kLogName;
    return Join(Join(BaseFolder("XDG_STATE_HOME", ".local/state"), kAppFolder), kLogName);
}

CString DefaultSaveFolder(Front front)
{
    if (front == Front::Terminal) {
        // The terminal saves into the folder it was started from, or "." when that cannot be read.
        CString here = platform::CurrentFolder();
        return here.IsEmpty() ? CString(".") : CleanPath(here);
    }
    CString downloads = UserDownloadFolder();
    if (downloads.IsEmpty())
        downloads = Join(platform::HomeFolder(), "Downloads");
    return Join(downloads, kSaveSubFolder);
}

CString SaveFolder(const CString& configured, Front front)
{
    // The settings file trims blanks already.
    if (configured.IsEmpty())
        return DefaultSaveFolder(front);
    return CleanPath(ExpandHome(configured));
}

bool PrepareSaveFolder(const CString& folder, CString& problem)
{
    // The tree is created first, so a missing save folder is not an error. The writable test then
    // catches one that exists but cannot take files.
    if (!platform::CreateFolderTree(folder)) {
        problem.Format("无法创建保存目录：%s，抓取失败", folder.GetString());
        return false;
    }
    if (!platform::FolderIsWritable(folder)) {
        problem.Format("保存目录不可写：%s，抓取失败", folder.GetString());
        return false;
    }
    return true;
}

} // namespace locations
