// The settings record of a crawl, loaded from config.ini (which one:
// config/AppLocations), and the one table that describes every key of it.
#pragma once

#include "config/AppLocations.h"
#include "platform/text/CString.h"

#include <span>
#include <string>
#include <variant>
#include <vector>

class CGrabHost;

class CGrabConfig {
public:
    // The folder this crawl saves into ('/'): the setting with '~'
    // expanded, or the front end's default when none is set.
    CString m_strSaveDir;
    // save_dir as config.ini has it ('\\' turned into '/'); empty = not set.
    CString m_strSaveDirSetting;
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
    // The cookie file sent with every request (a file-system path; empty:
    // none) and the proxy address (empty: none).
    std::string m_cookiesFile;
    std::string m_proxy;
    // Folders searched for thread records besides the save folder (
    // '/'); set for one run by the command line's update.
    std::vector<std::string> m_recordFolders;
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
// fills: a flag (written "1" / "0"), a number (decimal) or a folder (text,
// at most MAX_PATH - 1 bytes are read).
struct SettingKey {
    using Member = std::variant<bool CGrabConfig::*, int CGrabConfig::*, CString CGrabConfig::*>;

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
};

// Sets key's member of config as its command-line option asks: a flag away
// from its default, a number from value (decimal, 0 or more), a folder from
// value ('\\' taken as '/'); and the flag of alsoSets. False, with config
// unchanged, when value is no valid value for the key.
bool ApplySettingOption(CGrabConfig& config, const SettingKey& key, const char* value);

// Every key of config.ini, in the order SaveToIni writes them (a new file
// lists them in this order). Load, SaveToIni and the tests go by this table
// alone.
std::span<const SettingKey> SettingKeys();

// The config.ini in use ('/'): see config/AppLocations.
CString ConfigIniPath();

// A relative path turned into one under the program's own folder (
// '/'); empty stays empty, an absolute path stays unchanged.
CString ResolveAppPath(CString path);
// Shortens path in place to its parent folder.
void GetParentFolder(CString& path);
