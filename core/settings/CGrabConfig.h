// The settings record of a crawl, loaded from config.ini (which one:
// core/settings/AppLocations), and the one table that describes every key of it.
#pragma once

#include "core/settings/AppLocations.h"
#include <string>
#include <vector>

#include <climits>
#include <span>
#include <string>
#include <variant>
#include <vector>

class CGrabHost;

class CGrabConfig {
public:
    // The folder this crawl saves into ('/'): the setting with '~'
    // expanded, or the front end's default when none is set.
    std::string m_strSaveDir;
    // save_dir as config.ini has it ('\\' turned into '/'); empty = not set.
    std::string m_strSaveDirSetting;
    bool m_bOnlyLz = false;
    bool m_bDwImage = true;
    bool m_bLocalStyle = true;
    bool m_bOnlyText = false;
    bool m_bCreateDir = false;
    bool m_bSkipWithoutLz = false;
    bool m_bWordsFilter = false;
    int m_nMinText = 0;
    // Pictures of a page downloaded at the same time (1 to 16; 1 fetches
    // them one by one, the crawl waiting for each).
    int m_nConnections = 4;
    // A task whose thread was saved before (it has a record) continues from
    // its last saved page instead of starting over.
    bool m_bContinueSaved = false;
    // Each thread is also written as one e-book beside its pages once its
    // task has ended.
    bool m_bEpub = false;
    // The walk of a thread ends after this page; 0: at the thread's last.
    // Set for one run by the command line, never stored.
    int m_nUntilPage = 0;
    // Folders searched for thread records besides the save folder (
    // '/'); set for one run by the command line's update.
    std::vector<std::string> m_recordFolders;
    // Cookies read from a browser's store for one run (Netscape cookies.txt
    // lines; the command line's --cookies-from-browser). Never saved.
    std::vector<std::string> m_cookieLines;

    // [network]: how every request of a run (pages and pictures) goes out.
    // A transient failure (time-out, refused, reset, HTTP 408/429/5xx) is
    // tried again this many times (0: never).
    int m_nRetries = 3;
    // Seconds between two page requests to one host (0: none); with
    // m_bRandomWait each gap is 0.5 to 1.5 times that.
    int m_nWait = 0;
    bool m_bRandomWait = false;
    // The highest receive speed of one transfer: bytes a second, "200k",
    // "1.5m" (empty or 0: no limit).
    std::string m_limitRate;
    // A Netscape cookies.txt sent (by the cookie rules) with the requests of
    // the hosts it names; empty: none. Never written back.
    std::string m_cookiesFile;
    // The proxy every request goes through (http://, https://, socks5://,
    // socks5h://, credentials allowed); empty: the environment's
    // http_proxy, https_proxy, all_proxy and no_proxy apply.
    std::string m_proxy;
    // The front end of the crawl this record belongs to (the main dialog or
    // the command line); set only on the record handed to the crawl thread.
    CGrabHost* m_pDlg = nullptr;

    // Fills the record from config.ini; missing file or keys give defaults.
    // front chooses the default save folder.
    void Load(locations::Front front = locations::Front::Window);
    // Writes every key of the record to config.ini, keeping the file's other
    // lines (and making its folder); false when a key could not be written.
    bool SaveToIni() const;
};

// One key of config.ini. The kind of setting follows from the member it
// fills: a flag (written "1" / "0"), a number (decimal), or a text: a
// folder when the row says so (at most MAX_PATH - 1 bytes are read), else
// kept as written.
struct SettingKey {
    using Member =
        std::variant<bool CGrabConfig::*, int CGrabConfig::*, std::string CGrabConfig::*>;

    const char* section;
    const char* key;
    // The value when the key is missing, as config.ini would hold it. An
    // empty folder means none is set: the front end's default applies.
    const char* defaultValue;
    Member member;
    // For the command line, which overrides the settings of one run from
    // the same rows: the long option ("--name", or nullptr for a key the
    // command line does not set), its one-letter form (0 for none) and its
    // line in the usage text, Chinese and English (ASCII). A flag's
    // option turns the flag away from its default; a number's or a folder's
    // option takes the value as its argument. alsoSets names a flag the
    // option also turns on, because this key means nothing without it.
    const char* longOption = nullptr;
    const char* help = nullptr;
    const char* helpEn = nullptr;
    char shortOption = 0;
    bool CGrabConfig::*alsoSets = nullptr;
    // The option that undoes this one for one run, whatever config.ini says
    // (see OppositeOption): its name when the generated one reads badly
    // ("--html" for "--text"), and its usage lines (generated when null).
    const char* opposite = nullptr;
    const char* oppositeHelp = nullptr;
    const char* oppositeHelpEn = nullptr;
    // A number's values the command line accepts, both included.
    int minValue = 0;
    int maxValue = INT_MAX;
    // The argument's name in the usage text, Chinese and English; null: "N"
    // for a number, "目录"/"DIR" for a folder, "文本"/"TEXT" for a text.
    const char* argument = nullptr;
    const char* argumentEn = nullptr;
    // A text member is a folder (its value cleaned as a path, '~' expanded,
    // an old '\\' read as '/'); otherwise a text kept as written.
    bool folder = false;
    // A text that names a file: the command line's is taken relative to the
    // current folder.
    bool filePath = false;
    // A text's check: false when value is no valid value; nullptr: any
    // text that is not empty.
    bool (*valid)(const std::string& value) = nullptr;
};

enum class SettingKind { Flag, Number, Folder, Text };
SettingKind KindOf(const SettingKey& key);

// The option that undoes key's option for one run; empty when it has none.
// A flag's opposite turns it back to its default: the row's own name, else
// "--no-X" for "--X" and "--X" for "--no-X". A number or folder whose option
// also turns a flag on has "--no-X", which turns that flag off; any other
// number or folder has an opposite only when its row names one, which sets
// the value back to its default.
std::string OppositeOption(const SettingKey& key);
// Sets key's member of config as its opposite option asks (see above).
void ApplySettingOpposite(CGrabConfig& config, const SettingKey& key);
// True when value is in key's range (numbers; anything else always is).
bool InSettingRange(const SettingKey& key, long long value);
// The number config holds for member, brought into its row's range (a
// config.ini edited by hand may hold anything).
int SettingInRange(const CGrabConfig& config, int CGrabConfig::*member);

// Sets key's member of config as its command-line option asks: a flag away
// from its default, a number from value (decimal, within the row's range), a folder from
// value ('\\' taken as '/'); and the flag of alsoSets. False, with config
// unchanged, when value is no valid value for the key.
bool ApplySettingOption(CGrabConfig& config, const SettingKey& key, const char* value);

// Every key of config.ini, in the order SaveToIni writes them (a new file
// lists them in this order). Load, SaveToIni and the tests go by this table
// alone.
std::span<const SettingKey> SettingKeys();

// The config.ini in use ('/'): see core/settings/AppLocations.
std::string ConfigIniPath();

// A relative path turned into one under the program's own folder (
// '/'); empty stays empty, an absolute path stays unchanged.
std::string ResolveAppPath(std::string path);
// Shortens path in place to its parent folder.
void GetParentFolder(std::string& path);
