/*
 * Describes config.ini in one table, kKeys, whose rows each tie a section and key, a default and
 * an optional command-line option to one CGrabConfig member through a pointer-to-member variant.
 * Load and SaveToIni walk the table in order and read or write a flag, number or text according to
 * the variant's alternative. ApplySettingOption and ApplySettingOpposite apply one row's option
 * for a single run on top of what Load read. KindOf, OppositeOption, InSettingRange and
 * SettingInRange derive a row's behaviour from the same fields. ResolveAppPath and GetParentFolder
 * place relative paths under the program's folder.
 */
#include "core/settings/CGrabConfig.h"

#include "platform/files/Files.h"
#include "platform/files/Profile.h"
#include "platform/files/UserFolders.h"
#include "platform/net/NetworkSettings.h"
#include "platform/text/Printf.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace {

// The valid check of limit_rate: a rate counts only when the network layer can parse it, so the
// command line refuses one that would not parse later.
bool IsByteRate(const std::string& value)
{
    return platform::net::ParseByteRate(value).has_value();
}

// The valid check of proxy: the command line refuses an address the network layer does not accept
// as a proxy.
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
     .shortOption = 'o',
     .folder = true},
    {.section = "general",
     .key = "only_lz",
     .defaultValue = "0",
     .member = &CGrabConfig::m_bOnlyLz,
     .longOption = "--only-starter",
     .help = "只看楼主：只保存楼主的帖子",
     .helpEn = "keep only the thread starter's posts",
     .opposite = "--all-posts",
     .oppositeHelp = "保存所有人的帖子",
     .oppositeHelpEn = "keep everyone's posts"},
    {.section = "general",
     .key = "dw_image",
     .defaultValue = "1",
     .member = &CGrabConfig::m_bDwImage,
     .longOption = "--no-pictures",
     .help = "不下载图片",
     .helpEn = "do not download pictures",
     .oppositeHelp = "下载图片",
     .oppositeHelpEn = "download pictures"},
    {.section = "general",
     .key = "only_text",
     .defaultValue = "0",
     .member = &CGrabConfig::m_bOnlyText,
     .longOption = "--text",
     .help = "保存为纯文本",
     .helpEn = "save as plain text",
     .opposite = "--html",
     .oppositeHelp = "保存为网页",
     .oppositeHelpEn = "save as web pages"},
    {.section = "general",
     .key = "skip_without_lz",
     .defaultValue = "0",
     .member = &CGrabConfig::m_bSkipWithoutLz,
     .longOption = "--skip-without-starter",
     .help = "只看楼主，并删除楼主没有发言的页",
     .helpEn = "keep only the starter's posts and drop pages without any",
     .alsoSets = &CGrabConfig::m_bOnlyLz,
     .oppositeHelp = "保留楼主没有发言的页",
     .oppositeHelpEn = "keep pages without the starter's posts"},
    {"general", "words_filter", "0", &CGrabConfig::m_bWordsFilter},
    {.section = "general",
     .key = "min_text",
     .defaultValue = "0",
     .member = &CGrabConfig::m_nMinText,
     .longOption = "--min-text",
     .help = "不保存不超过 N 个字的帖子",
     .helpEn = "drop posts of N characters or fewer",
     .alsoSets = &CGrabConfig::m_bWordsFilter,
     .oppositeHelp = "不按字数筛选帖子",
     .oppositeHelpEn = "keep posts of any length"},
    {.section = "advanced",
     .key = "create_dir",
     .defaultValue = "0",
     .member = &CGrabConfig::m_bCreateDir,
     .longOption = "--folder-per-thread",
     .help = "每个帖子保存到自己的目录",
     .helpEn = "save each thread into a folder of its own",
     .oppositeHelp = "所有帖子直接保存到保存目录",
     .oppositeHelpEn = "save every thread into the save folder itself"},
    {"advanced", "local_style", "1", &CGrabConfig::m_bLocalStyle},
    {.section = "advanced",
     .key = "connections",
     .defaultValue = "4",
     .member = &CGrabConfig::m_nConnections,
     .longOption = "--connections",
     .help = "同时下载图片的连接数（1 为逐张下载）",
     .helpEn = "pictures downloaded at a time (1: one by one)",
     .shortOption = 'j',
     .minValue = 1,
     .maxValue = 16},
    {"advanced", "continue_saved", "0", &CGrabConfig::m_bContinueSaved},
    {.section = "advanced",
     .key = "epub",
     .defaultValue = "0",
     .member = &CGrabConfig::m_bEpub,
     .longOption = "--epub",
     .help = "每个帖子同时生成电子书（标题.epub）",
     .helpEn = "also write each thread as an e-book (TITLE.epub)",
     .oppositeHelp = "不生成电子书",
     .oppositeHelpEn = "write no e-book"},
    {.section = "network",
     .key = "retries",
     .defaultValue = "3",
     .member = &CGrabConfig::m_nRetries,
     .longOption = "--retries",
     .help = "超时、连接失败和 HTTP 408/429/5xx 时最多重试 N 次（0 为不重试）",
     .helpEn = "retry time-outs, refused or reset connections and HTTP 408/429/5xx N times (0: "
               "never)",
     .minValue = 0,
     .maxValue = 100},
    {.section = "network",
     .key = "wait",
     .defaultValue = "0",
     .member = &CGrabConfig::m_nWait,
     .longOption = "--wait",
     .help = "同一网站的两次页面请求之间等 N 秒",
     .helpEn = "wait N seconds between page requests to one host",
     .minValue = 0,
     .maxValue = 3600},
    {.section = "network",
     .key = "random_wait",
     .defaultValue = "0",
     .member = &CGrabConfig::m_bRandomWait,
     .longOption = "--random-wait",
     .help = "每次等待为 --wait 的 0.5 到 1.5 倍",
     .helpEn = "make each wait 0.5 to 1.5 times --wait",
     .oppositeHelp = "每次正好等 --wait 秒",
     .oppositeHelpEn = "wait exactly --wait seconds"},
    {.section = "network",
     .key = "limit_rate",
     .defaultValue = "",
     .member = &CGrabConfig::m_limitRate,
     .longOption = "--limit-rate",
     .help = "每个下载每秒最多接收这么多字节（如 200k、1m）",
     .helpEn = "receive at most RATE bytes a second per download (e.g. 200k, 1m)",
     .argument = "速度",
     .argumentEn = "RATE",
     .valid = &IsByteRate},
    {.section = "network",
     .key = "cookies",
     .defaultValue = "",
     .member = &CGrabConfig::m_cookiesFile,
     .longOption = "--cookies",
     .help = "随请求发送这个 cookies.txt（Netscape 格式）里相应网站的 Cookie",
     .helpEn = "send the cookies of a Netscape cookies.txt to the hosts they belong to",
     .opposite = "--no-cookies",
     .oppositeHelp = "不发送 Cookie",
     .oppositeHelpEn = "send no cookies",
     .argument = "文件",
     .argumentEn = "FILE",
     .filePath = true},
    {.section = "network",
     .key = "proxy",
     .defaultValue = "",
     .member = &CGrabConfig::m_proxy,
     .longOption = "--proxy",
     .help = "通过这个代理（http、https、socks5、socks5h，可带用户名和密码）",
     .helpEn = "go through this proxy (http, https, socks5, socks5h; credentials allowed)",
     .argument = "地址",
     .argumentEn = "URL",
     .valid = &IsProxy},
};

// Flags and numbers read their default through this: "1" gives 1, "" gives 0 because atoi finds no
// digits, and a null default gives 0.
int DefaultNumber(const SettingKey& k)
{
    return k.defaultValue != nullptr ? std::atoi(k.defaultValue) : 0;
}

// A text value read whole: folders on Linux may be far longer than the
// platform's path limit, and a cut value would name another folder (or end
// inside a character).
std::string ReadWholeString(const char* section, const char* key, const char* defaultValue,
                            const char* path)
{
    // The buffer starts at MAX_PATH and grows fourfold. The profile call fills at most size - 1
    // characters, so a length of size - 1 may be a cut value and the read is repeated. With size
    // 100, a 150-byte value returns 99; 99 + 1 is not below 100, so size 400 is tried and returns
    // 150.
    for (DWORD size = MAX_PATH;; size *= 4) {
        std::string value(size, '\0');
        const DWORD n =
            GetPrivateProfileStringA(section, key, defaultValue, value.data(), size, path);
        // The unused zero bytes after the value are dropped.
        value.resize(n);
        if (n + 1 < size)
            return value;
    }
}

} // namespace

// A view of the static table, valid for the whole run.
std::span<const SettingKey> SettingKeys()
{
    return kKeys;
}

std::string ConfigIniPath()
{
    return locations::ConfigFile();
}

// Each row's member type decides the read. A flag is true for any nonzero integer. A number is
// stored as read, without clamping; SettingInRange brings it into range. A text is read whole.
void CGrabConfig::Load(locations::Front front)
{
    const std::string path = ConfigIniPath();
    for (const SettingKey& k : kKeys) {
        if (auto flag = std::get_if<bool CGrabConfig::*>(&k.member)) {
            this->*(*flag) =
                GetPrivateProfileIntA(k.section, k.key, DefaultNumber(k), path.c_str()) != 0;
        } else if (auto number = std::get_if<int CGrabConfig::*>(&k.member)) {
            this->*(*number) = static_cast<int>(
                GetPrivateProfileIntA(k.section, k.key, DefaultNumber(k), path.c_str()));
        } else if (auto text = std::get_if<std::string CGrabConfig::*>(&k.member)) {
            std::string& value = this->*(*text);
            value = ReadWholeString(k.section, k.key, k.defaultValue, path.c_str());
            // A folder written with backslashes by an older version still works.
            if (KindOf(k) == SettingKind::Folder && !value.empty())
                value = locations::CleanPath(value);
        }
    }
    // The save folder is derived after every key, save_dir included, has been read. An empty
    // save_dir takes front's default.
    m_strSaveDir = locations::SaveFolder(m_strSaveDirSetting, front);
}

bool CGrabConfig::SaveToIni() const
{
    const std::string path = ConfigIniPath();
    // The file's folder (~/.config/skarrow) may not exist yet.
    if (const std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0)
        platform::CreateFolderTree(path.substr(0, slash));
    // written starts true and turns false once any key fails. The write call comes before the &&
    // so every remaining key is still written after a failure.
    bool written = true;
    for (const SettingKey& k : kKeys) {
        // number owns the text of a formatted integer or a cleaned folder, so value's pointer
        // stays valid until this row's write.
        std::string number;
        const char* value = "";
        if (auto flag = std::get_if<bool CGrabConfig::*>(&k.member)) {
            value = this->*(*flag) ? "1" : "0";
        } else if (auto count = std::get_if<int CGrabConfig::*>(&k.member)) {
            number = text::Printf("%d", this->*(*count));
            value = number.c_str();
        } else if (auto text = std::get_if<std::string CGrabConfig::*>(&k.member)) {
            const std::string& written = this->*(*text);
            if (KindOf(k) == SettingKind::Folder) {
                // An empty folder is written empty so that the next Load again takes the front
                // end's default.
                number = written.empty() ? written : locations::CleanPath(written);
                value = number.c_str();
            } else {
                value = written.c_str();
            }
        }
        written = WritePrivateProfileStringA(k.section, k.key, value, path.c_str()) && written;
    }
    return written;
}

bool ApplySettingOption(CGrabConfig& config, const SettingKey& key, const char* value)
{
    if (auto flag = std::get_if<bool CGrabConfig::*>(&key.member)) {
        // A flag ignores value and goes to the opposite of its default: dw_image, default "1",
        // becomes false under --no-pictures.
        config.*(*flag) = !(key.defaultValue != nullptr && std::atoi(key.defaultValue) != 0);
    } else if (auto number = std::get_if<int CGrabConfig::*>(&key.member)) {
        // A number must start with a digit, so signs, blanks and empty values are refused before
        // strtol. The whole string must then be consumed, without overflow, and within the row's
        // range; "--connections 20" fails the 1 to 16 range and config stays as it was.
        if (value == nullptr || *value < '0' || *value > '9')
            return false;
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(value, &end, 10);
        if (*end != '\0' || errno != 0 || n > INT_MAX || !InSettingRange(key, n))
            return false;
        config.*(*number) = static_cast<int>(n);
    } else if (auto text = std::get_if<std::string CGrabConfig::*>(&key.member)) {
        // A row with a check lets the check decide; without one, only empty text is refused.
        if (value == nullptr || (key.valid != nullptr ? !key.valid(value) : *value == '\0'))
            return false;
        config.*(*text) = value;
        // The folder the crawl uses follows the setting (value is a full path).
        if (*text == &CGrabConfig::m_strSaveDirSetting)
            config.m_strSaveDir = locations::CleanPath(value);
    }
    // alsoSets is reached only after the value was accepted: skip_without_lz also turns on
    // only_lz, and min_text turns on words_filter.
    if (key.alsoSets != nullptr)
        config.*(key.alsoSets) = true;
    return true;
}

SettingKind KindOf(const SettingKey& key)
{
    // Flag and number rows are classified by their member alone; the folder field matters only for
    // a text row.
    if (std::holds_alternative<bool CGrabConfig::*>(key.member))
        return SettingKind::Flag;
    if (std::holds_alternative<int CGrabConfig::*>(key.member))
        return SettingKind::Number;
    return key.folder ? SettingKind::Folder : SettingKind::Text;
}

// Examples: "--only-starter" names "--all-posts"; "--min-text" (a number with alsoSets) gets
// "--no-min-text"; the flag "--no-pictures" loses its prefix and gets "--pictures";
// "--connections" (a number with no alsoSets and no named opposite) has none.
std::string OppositeOption(const SettingKey& key)
{
    if (key.longOption == nullptr)
        return std::string();
    if (key.opposite != nullptr)
        return key.opposite;
    if (!std::holds_alternative<bool CGrabConfig::*>(key.member) && key.alsoSets == nullptr)
        return std::string(); // the value given says what this run uses
    const std::string name = key.longOption;
    constexpr std::string_view kNo = "--no-";
    if (std::holds_alternative<bool CGrabConfig::*>(key.member) && name.rfind(kNo, 0) == 0)
        return "--" + name.substr(kNo.size());
    return "--no-" + name.substr(2);
}

void ApplySettingOpposite(CGrabConfig& config, const SettingKey& key)
{
    // The order of checks matters. A flag goes back to its default; any other row with alsoSets
    // only clears that flag, so min_text keeps its number and words_filter goes off; other numbers
    // and texts take the row's default, so --no-cookies empties the cookies file.
    if (auto flag = std::get_if<bool CGrabConfig::*>(&key.member)) {
        config.*(*flag) = DefaultNumber(key) != 0;
    } else if (key.alsoSets != nullptr) {
        // The value means nothing without its flag: the flag goes off and
        // the value stays as config.ini has it.
        config.*(key.alsoSets) = false;
    } else if (auto number = std::get_if<int CGrabConfig::*>(&key.member)) {
        config.*(*number) = DefaultNumber(key);
    } else if (auto text = std::get_if<std::string CGrabConfig::*>(&key.member)) {
        config.*(*text) = key.defaultValue != nullptr ? key.defaultValue : "";
    }
}

bool InSettingRange(const SettingKey& key, long long value)
{
    // The value is a long long so a parsed value beyond int can be tested before it is narrowed.
    if (!std::holds_alternative<int CGrabConfig::*>(key.member))
        return true;
    return value >= key.minValue && value <= key.maxValue;
}

int SettingInRange(const CGrabConfig& config, int CGrabConfig::*member)
{
    // The row is found by comparing variants. A member with no row, such as m_nUntilPage, is
    // returned unchanged; an m_nConnections of 40 from a hand-edited file gives 16.
    for (const SettingKey& k : kKeys) {
        if (k.member == SettingKey::Member(member))
            return std::clamp(config.*member, k.minValue, k.maxValue);
    }
    return config.*member;
}

void GetParentFolder(std::string& path)
{
    // "/a/b/" first drops its trailing '/', then is cut at the last '/', giving "/a". A path with
    // no '/' stays unchanged, and "/" stays "/".
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // Never above the root: "/a" becomes "/" (the root's own '/').
    const std::size_t cut = path.rfind('/');
    if (cut != std::string::npos)
        path.resize(cut > 0 ? cut : 1);
}

std::string ResolveAppPath(std::string path)
{
    if (path.empty())
        return path;
    // Backslashes are turned first so that a path starting with two dots and a backslash climbs
    // like "../".
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path[0] == '/')
        return locations::CleanPath(path);

    // The program's folder, ending in '/'.
    std::string base = locations::ProgramFolder();
    // Each leading "../" climbs the program folder one level; "./" and stray '/' are dropped. With
    // the program folder "/opt/app/", "../data/x" makes base "/opt" and path "data/x", which gives
    // "/opt/data/x".
    while (true) {
        if (path.starts_with("../")) {
            path.erase(0, 3);
            GetParentFolder(base);
        } else if (path.starts_with("./")) {
            path.erase(0, 2);
        } else if (path.starts_with('/')) {
            path.erase(0, 1);
        } else {
            break;
        }
    }
    // A trailing '/' says "folder" and stays.
    std::string joined = locations::CleanPath(base + "/" + path);
    // Only when nothing but "./", "../" or '/' parts was given; with the program folder
    // "/opt/app/", "../" gives "/opt/". The root is already "/" and gets nothing added.
    if (path.empty() && joined != "/")
        joined += "/";
    return joined;
}
