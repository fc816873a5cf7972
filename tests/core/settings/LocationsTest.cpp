// Where settings, log and saved pages go: portable mode, the XDG base
// folders, the user's download folder, '~' and separators, and the save
// folder made on demand. Each case runs with a temporary HOME and XDG
// variables of its own.
#include "core/settings/AppLocations.h"
#include "platform/files/Files.h"
#include "platform/text/CodePage.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A user with a home folder and a program folder, both temporary.
struct Machine {
    // No config.ini sits in opt/skarrow, so the machine is not portable unless a case writes one.
    // Unsetting both XDG variables makes the paths fall back to HOME.
    Machine()
    {
        std::filesystem::create_directories(root / "home");
        std::filesystem::create_directories(root / "opt/skarrow");
        env.Set("HOME", Home());
        env.Set("XDG_CONFIG_HOME", std::nullopt);
        env.Set("XDG_STATE_HOME", std::nullopt);
        platform::SetModuleFileNameOverride((Root() + "/opt/skarrow/skarrow").c_str());
    }
    // The environment is restored by ScopedEnv. root is declared before env, so env is destroyed
    // first and the folder is removed last.
    ~Machine() { platform::SetModuleFileNameOverride(nullptr); }
    std::string Root() const { return root.text(); }
    std::string Home() const { return Root() + "/home"; }

    TempDir root;
    ScopedEnv env;
};

TEST(Locations, SettingsAndLogByEnvironment)
{
    struct Case {
        const char* label;
        bool portable;
        // '@' is replaced by the temporary root, which is not known until a Machine exists.
        const char* configHome; // nullptr: unset; "@" stands for the root
        const char* stateHome;
        const char* config; // expected, "@" = root
        const char* log;
    } cases[] = {
        {"defaults", false, nullptr, nullptr, "@/home/.config/skarrow/config.ini",
         "@/home/.local/state/skarrow/tolm.log"},
        {"XDG folders", false, "@/cfg/", "@/st//", "@/cfg/skarrow/config.ini",
         "@/st/skarrow/tolm.log"},
        {"relative XDG folders are ignored", false, "cfg", "", "@/home/.config/skarrow/config.ini",
         "@/home/.local/state/skarrow/tolm.log"},
        {"portable", true, "@/cfg", "@/st", "@/opt/skarrow/config.ini", "@/opt/skarrow/tolm.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh Machine per case keeps files and variables from leaking between cases.
        Machine m;
        auto at = [&](const char* p) {
            std::string s = p;
            // Only a leading '@' is expanded; any other text is used as given.
            return s[0] == '@' ? m.Root() + s.substr(1) : s;
        };
        m.env.Set("XDG_CONFIG_HOME",
                  c.configHome ? std::optional<std::string>(at(c.configHome)) : std::nullopt);
        m.env.Set("XDG_STATE_HOME",
                  c.stateHome ? std::optional<std::string>(at(c.stateHome)) : std::nullopt);
        // A config.ini beside the program switches to portable mode: the settings file and the log
        // both move into the program folder, and the XDG variables are ignored.
        if (c.portable)
            WriteFileBytes(m.root / "opt/skarrow/config.ini", "[general]\n");
        EXPECT_EQ(locations::IsPortable(), c.portable);
        EXPECT_EQ(std::string(locations::ConfigFile()), at(c.config));
        EXPECT_EQ(std::string(locations::LogFile()), at(c.log));
    }
}

TEST(Locations, DefaultSaveFolders)
{
    struct Case {
        const char* label;
        const char* userDirs; // ~/.config/user-dirs.dirs; nullptr = none
        const char* window;   // expected, relative to HOME
    } cases[] = {
        {"no user-dirs file", nullptr, "/Downloads/Skarrow"},
        {"$HOME form",
         "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/下载\"\n",
         "/下载/Skarrow"},
        {"${HOME} form, CR LF", "XDG_DOWNLOAD_DIR=\"${HOME}/Down loads\"\r\n",
         "/Down loads/Skarrow"},
        {"absolute", "XDG_DOWNLOAD_DIR=\"@/dl/\"\n", "@/dl/Skarrow"},
        {"home itself means none", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/Downloads/Skarrow"},
        {"relative is refused", "XDG_DOWNLOAD_DIR=\"dl\"\n", "/Downloads/Skarrow"},
        {"no download line", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/Downloads/Skarrow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Machine m;
        if (c.userDirs) {
            std::string text = c.userDirs;
            // An absolute folder can only be named once the temporary root exists.
            if (auto at = text.find('@'); at != std::string::npos)
                text.replace(at, 1, m.root.path().string());
            std::filesystem::create_directories(m.root / "home/.config");
            WriteFileBytes(m.root / "home/.config/user-dirs.dirs", text);
        }
        std::string expected = c.window;
        expected = expected[0] == '@' ? m.Root() + expected.substr(1) : m.Home() + expected;
        EXPECT_EQ(std::string(locations::DefaultSaveFolder(locations::Front::Window)), expected);
    }
    // The terminal front end saves into the current working directory. The test moves there and
    // then restores the previous one.
    Machine m;
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(m.root.path());
    EXPECT_EQ(std::string(locations::DefaultSaveFolder(locations::Front::Terminal)), m.Root());
    std::filesystem::current_path(before);
}

// SaveFolder expands '~' only when it stands alone or before a separator, and either slash counts
// as one. Doubled separators collapse and a trailing one is dropped, though "/" stays. "~user" and
// a '~' later in the path are left literal.
TEST(Locations, SaveFolderSettingAndSeparators)
{
    Machine m;
    struct Case {
        const char* setting;
        const char* folder; // "~" = HOME
    } cases[] = {
        {"", "~/Downloads/Skarrow"},   {"~", "~"}, {"~/存档", "~/存档"}, {"~\\存档\\", "~/存档"},
        {"~user/x", "~user/x"}, // another user's home is not guessed at
        {"/srv//a\\\\b/", "/srv/a/b"}, {"/", "/"}, {"a/~/b", "a/~/b"},
    };
    for (const Case& c : cases) {
        std::string expected = c.folder;
        // Builds the expected value with the same rule: a leading '~' that stands alone or
        // precedes '/' becomes HOME.
        if (expected.rfind("~", 0) == 0 && (expected.size() == 1 || expected[1] == '/'))
            expected = m.Home() + expected.substr(1);
        EXPECT_EQ(std::string(locations::SaveFolder(c.setting, locations::Front::Window)), expected)
            << c.setting;
    }
    // 乗 is 81 5C in GBK, its second byte the code of '\\'. A config.ini of an
    // older version reads into UTF-8 (ProfileTest), where no byte of it is.
    EXPECT_EQ(locations::CleanPath("乗\\x乗"), std::string("乗/x乗"));
}

TEST(Locations, SaveFolderMadeOrNamedInTheFailure)
{
    TempDir dir;
    std::string problem;
    std::string nested((dir.text() + "/a/b/c").c_str());
    // PrepareSaveFolder creates every missing level, and a second call on the existing folder
    // still succeeds.
    EXPECT_TRUE(locations::PrepareSaveFolder(nested, problem));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(locations::PrepareSaveFolder(nested, problem)) << "an existing folder is fine";

    WriteFileBytes(dir / "file", "x");
    std::string blocked((dir.text() + "/file/sub").c_str());
    // A file in the middle of the path blocks creation, and the message must contain the requested
    // folder.
    EXPECT_FALSE(locations::PrepareSaveFolder(blocked, problem));
    EXPECT_NE(problem.find(blocked), std::string::npos) << "the message names the folder";

    // A process running as root bypasses permission bits, so the read-only checks run only for
    // other users.
    if (::geteuid() != 0) {
        std::filesystem::create_directories(dir / "ro");
        std::filesystem::permissions(dir / "ro", std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
        std::string readOnly((dir.text() + "/ro").c_str());
        // An existing folder that cannot be written to is refused, and so is a new folder inside
        // it.
        EXPECT_FALSE(locations::PrepareSaveFolder(readOnly, problem));
        EXPECT_NE(problem.find(readOnly), std::string::npos);
        EXPECT_FALSE(locations::PrepareSaveFolder(readOnly + "/new", problem));
    }
}

} // namespace
