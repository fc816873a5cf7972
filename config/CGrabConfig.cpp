/*
 * Loads, saves and applies the crawl's settings from one table, kKeys. Each row names a config.ini
 * section and key, its default text, the CGrabConfig member it fills and, when set, its
 * command-line option. Load, SaveToIni and ApplySettingOption dispatch on the row's member-pointer
 * type, so a bool, int, CString or std::string member is read, written and parsed each in its own
 * way. Load ends by deriving the folder the crawl saves into from save_dir, so that field holds a
 * value only after Load, or after ApplySettingOption sets save_dir.
 */
#include "config/CGrabConfig.h"

#include "platform/files/Files.h"
#include "platform/files/Profile.h"
#include "platform/files/UserFolders.h"
#include "platform/net/NetworkSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// These are validators for a row's .valid: ApplySettingOption refuses a value the network layer
// cannot parse as a byte rate or a proxy address.
bool IsByteRate(const std::string& value)
{
    return platform::net::ParseByteRate(value).has_value();
}

bool IsProxy(const std::string& value)
{
    return platform::net::IsProxyAddress(value);
}

// The one description of config.ini. Section and key names, defaults and
// their order are what earlier versions wrote; keep them.
const SettingKey kKeys[] = {
    {.section = "general",
     .key = "save_dir",
     .defaultValue = "",
     .member = &CGrabConfig::m_strSaveDirSetting,
     .longOption = "--output",
     .help = "保存到这个目录",
     .helpEn = "save into this folder",
     .shortOption = 'o'},
    {.section = "general",
     .key = "only_lz",
     .defaultValue = "0",
     .member = &CGrabConfig::m_bOnlyLz,
     .longOption = "--only-starter",
     .help = "只看楼主：只保存楼主的帖子",
     .helpEn = "keep only the thread starter's posts"},
    {"general", "dw_image", "1", &CGrabConfig::m_bDwImage, "--no-pictures", "不下载图片",
     "do not download pictures"},
    {"general", "only_text", "0", &CGrabConfig::m_bOnlyText, "--text", "保存为纯文本",
     "save as plain text"},
    {.section = "general",
     .key = "skip_without_lz",
     .defaultValue = "0",
     .member = &CGrabConfig::m_bSkipWithoutLz,
     .longOption = "--skip-without-starter",
     .help = "只看楼主，并删除楼主没有发言的页",
     .helpEn = "keep only the starter's posts and drop pages without any",
     .alsoSets = &CGrabConfig::m_bOnlyLz},
    {"general", "words_filter", "0", &CGrabConfig::m_bWordsFilter},
    {.section = "general",
     .key = "min_text",
     .defaultValue = "0",
     .member = &CGrabConfig::m_nMinText,
     .longOption = "--min-text",
     .help = "不保存不超过 N 个字的帖子",
     .helpEn = "drop posts of N characters or fewer",
     .alsoSets = &CGrabConfig::m_bWordsFilter},
    {"advanced", "create_dir", "0", &CGrabConfig::m_bCreateDir, "--folder-per-thread",
     "每个帖子保存到自己的目录", "save each thread into a folder of its own"},
    {"advanced", "local_style", "1", &CGrabConfig::m_bLocalStyle},
    {.section = "advanced",
     .key = "connections",
     .defaultValue = "4",
     .member = &CGrabConfig::m_nConnections,
     .longOption = "--connections",
     .help = "同时下载图片的连接数（1 为逐张下载）",
     .helpEn = "pictures downloaded at a time (1: one by one)",
     .shortOption = 'j'},
    {"advanced", "continue_saved", "0", &CGrabConfig::m_bContinueSaved},
    {"advanced", "epub", "0", &CGrabConfig::m_bEpub, "--epub",
     "每个帖子同时生成电子书（标题.epub）", "also write each thread as an e-book (TITLE.epub)"},
    {.section = "network",
     .key = "retries",
     .defaultValue = "3",
     .member = &CGrabConfig::m_nRetries,
     .longOption = "--retries",
     .help = "超时、连接失败和 HTTP 408/429/5xx 时最多重试 N 次（0 为不重试）",
     .helpEn = "retry time-outs, refused or reset connections and HTTP 408/429/5xx N times (0: "
               "never)"},
    {.section = "network",
     .key = "wait",
     .defaultValue = "0",
     .member = &CGrabConfig::m_nWait,
     .longOption = "--wait",
     .help = "同一网站的两次页面请求之间等 N 秒",
     .helpEn = "wait N seconds between page requests to one host"},
    {.section = "network",
     .key = "random_wait",
     .defaultValue = "0",
     .member = &CGrabConfig::m_bRandomWait,
     .longOption = "--random-wait",
     .help = "每次等待为 --wait 的 0.5 到 1.5 倍",
     .helpEn = "make each wait 0.5 to 1.5 times --wait"},
    {.section = "network",
     .key = "limit_rate",
     .defaultValue = "",
     .member = &CGrabConfig::m_limitRate,
     .longOption = "--limit-rate",
     .help = "每个下载每秒最多接收这么多字节（如 200k、1m）",
     .helpEn = "receive at most RATE bytes a second per download (e.g. 200k, 1m)",
     .argZh = "速度",
     .argEn = "RATE",
     .valid = &IsByteRate},
    {.section = "network",
     .key = "cookies",
     .defaultValue = "",
     .member = &CGrabConfig::m_cookiesFile,
     .longOption = "--cookies",
     .help = "随请求发送这个 cookies.txt（Netscape 格式）里相应网站的 Cookie",
     .helpEn = "send the cookies of a Netscape cookies.txt to the hosts they belong to",
     .argZh = "文件",
     .argEn = "FILE",
     .filePath = true},
    {.section = "network",
     .key = "proxy",
     .defaultValue = "",
     .member = &CGrabConfig::m_proxy,
     .longOption = "--proxy",
     .help = "通过这个代理（http、https、socks5、socks5h，可带用户名和密码）",
     .helpEn = "go through this proxy (http, https, socks5, socks5h; credentials allowed)",
     .argZh = "地址",
     .argEn = "URL",
     .valid = &IsProxy},
};

// The default becomes a number for GetPrivateProfileIntA: "4" gives 4, and a null or non-numeric
// default gives 0.
int DefaultNumber(const SettingKey& k)
{
    return k.defaultValue != nullptr ? std::atoi(k.defaultValue) : 0;
}

// A text value read whole: folders on Linux may be far longer than the
// platform's path limit, and a cut value would name another folder (or end
// inside a character).
CString ReadWholeString(const char* section, const char* key, const char* defaultValue,
                        const char* path)
{
    // The buffer grows fourfold until the value fits. GetPrivateProfileStringA returns size - 1
    // when it had to cut, so n + 1 < size means the whole value was read. Example: a 300-byte
    // value first gets 259 of 260 bytes, fails the test, and is then read whole with 1040.
    for (DWORD size = MAX_PATH;; size *= 4) {
        CString value;
        DWORD n = GetPrivateProfileStringA(section, key, defaultValue,
                                           value.GetBuffer(static_cast<int>(size)), size, path);
        value.ReleaseBuffer(static_cast<int>(n));
        if (n + 1 < size)
            return value;
    }
}

} // namespace

std::span<const SettingKey> SettingKeys()
{
    return kKeys;
}

CString ConfigIniPath()
{
    return locations::ConfigFile();
}

void CGrabConfig::Load(locations::Front front)
{
    const CString path = ConfigIniPath();
    for (const SettingKey& k : kKeys) {
        // Each row's variant holds one pointer type, so one branch runs per key; a key missing
        // from the file takes the row's default text.
        if (auto flag = std::get_if<bool CGrabConfig::*>(&k.member)) {
            this->*(*flag) = GetPrivateProfileIntA(k.section, k.key, DefaultNumber(k), path) != 0;
        } else if (auto number = std::get_if<int CGrabConfig::*>(&k.member)) {
            this->*(*number) =
                static_cast<int>(GetPrivateProfileIntA(k.section, k.key, DefaultNumber(k), path));
        } else if (auto text = std::get_if<CString CGrabConfig::*>(&k.member)) {
            CString& value = this->*(*text);
            // An empty value is kept as is, meaning no folder is set.
            value = ReadWholeString(k.section, k.key, k.defaultValue, path);
            // A folder written with backslashes by an older version still works.
            if (!value.IsEmpty())
                value = locations::CleanPath(value);
        } else if (auto plain = std::get_if<std::string CGrabConfig::*>(&k.member)) {
            this->*(*plain) = ReadWholeString(k.section, k.key, k.defaultValue, path).str();
        }
    }
    // This must follow the loop because it needs save_dir. An empty setting gives the front end's
    // default folder; otherwise the setting is used with '~' expanded.
    m_strSaveDir = locations::SaveFolder(m_strSaveDirSetting, front);
}

bool CGrabConfig::SaveToIni() const
{
    const CString path = ConfigIniPath();
    // The file's folder (~/.config/skarrow) may not exist yet.
    if (int slash = path.ReverseFind('/'); slash > 0)
        platform::CreateFolderTree(path.Left(slash));
    bool written = true;
    for (const SettingKey& k : kKeys) {
        // number owns the formatted text of an int or folder, so value, which may point into it,
        // stays valid until the write in the same pass.
        CString number;
        const char* value = "";
        if (auto flag = std::get_if<bool CGrabConfig::*>(&k.member)) {
            value = this->*(*flag) ? "1" : "0";
        } else if (auto count = std::get_if<int CGrabConfig::*>(&k.member)) {
            number.Format("%d", this->*(*count));
            value = number.GetString();
        } else if (auto text = std::get_if<CString CGrabConfig::*>(&k.member)) {
            const CString& folder = this->*(*text);
            // A set folder is written normalised, so backslashes or a trailing '/' come back out
            // in the form Load gives.
            number = folder.IsEmpty() ? folder : locations::CleanPath(folder);
            value = number.GetString();
        } else if (auto plain = std::get_if<std::string CGrabConfig::*>(&k.member)) {
            value = (this->*(*plain)).c_str();
        }
        // The call comes before && written, so every key is still written after one fails, and the
        // result is false if any failed.
        written = WritePrivateProfileStringA(k.section, k.key, value, path) && written;
    }
    return written;
}

bool ApplySettingOption(CGrabConfig& config, const SettingKey& key, const char* value)
{
    if (auto flag = std::get_if<bool CGrabConfig::*>(&key.member)) {
        // A flag's option ignores value and sets the flag opposite to its row default.
        // "--no-pictures" turns dw_image (default "1") off, and "--text" turns only_text (default
        // "0") on.
        config.*(*flag) = !(key.defaultValue != nullptr && std::atoi(key.defaultValue) != 0);
    } else if (auto number = std::get_if<int CGrabConfig::*>(&key.member)) {
        // The first character must be a digit, which rules out signs and blanks, and strtol must
        // use the whole string without overflow. "12" gives 12, while "-1", " 5", "12x" and a
        // value past INT_MAX are refused.
        if (value == nullptr || *value < '0' || *value > '9')
            return false;
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(value, &end, 10);
        if (*end != '\0' || errno != 0 || n > INT_MAX)
            return false;
        config.*(*number) = static_cast<int>(n);
    } else if (auto text = std::get_if<CString CGrabConfig::*>(&key.member)) {
        if (value == nullptr || *value == '\0')
            return false;
        config.*(*text) = value;
        // The folder the crawl uses follows the setting (value is a full path).
        if (*text == &CGrabConfig::m_strSaveDirSetting)
            config.m_strSaveDir = locations::CleanPath(value);
    } else if (auto plain = std::get_if<std::string CGrabConfig::*>(&key.member)) {
        if (value == nullptr)
            return false;
        // A row with a validator lets it alone decide. A row without one refuses only an empty
        // value, so --cookies takes any non-empty path.
        if (key.valid != nullptr ? !key.valid(value) : *value == '\0')
            return false;
        config.*(*plain) = value;
    }
    // This is reached only after the value was accepted, so a refused option changes nothing.
    // Example: "--min-text 10" sets m_nMinText and also turns m_bWordsFilter on.
    if (key.alsoSets != nullptr)
        config.*(key.alsoSets) = true;
    return true;
}

void GetParentFolder(CString& path)
{
    int len = path.GetLength();
    // A single trailing '/' is dropped first, so "/a/b/" yields "/a" rather than "/a/b"; a path
    // with no '/' is left unchanged.
    if (len > 1 && path.ReverseFind('/') == len - 1)
        path = path.Left(len - 1);
    // Never above the root: "/a" becomes "/" (the root's own '/').
    int cut = path.ReverseFind('/');
    if (cut >= 0)
        path = path.Left(cut > 0 ? cut : 1);
}

CString ResolveAppPath(CString path)
{
    if (path.IsEmpty())
        return path;
    path.Replace('\\', '/');
    if (path[0] == '/')
        return locations::CleanPath(path);

    // The program's folder, ending in '/'.
    CString base = locations::ProgramFolder();
    // Leading "../", "./" and '/' are consumed in any order, and each "../" moves base up one
    // folder. Example: base "/opt/app/" and "../data/x" give base "/opt" and path "data/x", joined
    // as "/opt/data/x".
    while (true) {
        if (path.Find("../") == 0) {
            path = path.Mid(3);
            GetParentFolder(base);
        } else if (path.Find("./") == 0) {
            path = path.Mid(2);
        } else if (path.Find('/') == 0) {
            path = path.Mid(1);
        } else {
            break;
        }
    }
    // A trailing '/' says "folder" and stays.
    CString joined = locations::CleanPath(base + "/" + path);
    // When the prefixes used up the whole path, as with "./" or "../", CleanPath has dropped the
    // trailing '/'. It is put back so the result still names a folder, while the root stays "/".
    if (path.IsEmpty() && joined != "/")
        joined += "/";
    return joined;
}
