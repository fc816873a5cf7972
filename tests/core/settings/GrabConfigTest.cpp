/*
 * Checks how paths are resolved against the program's folder and how CGrabConfig settings are
 * loaded, saved and bounded. The GrabConfigTest fixture fakes the program's location so that a
 * config.ini written beside it is the file that Load reads. It also sets HOME to a temporary
 * folder and unsets XDG_CONFIG_HOME. Fixture tests write that file, either through
 * WritePrivateProfileStringA or as raw bytes, before calling Load. Tests without the fixture work
 * only in memory, on SettingKeys() rows, OppositeOption, ApplySettingOption, ApplySettingOpposite
 * and the range helpers.
 */
#include "core/settings/CGrabConfig.h"
#include "platform/files/Files.h"
#include "platform/files/Profile.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

// Puts the program into a temporary folder for the test's lifetime.
class ProgramIn {
public:
    // Overrides the path the platform reports for the running program, so program-relative lookups
    // use exe's folder. The destructor passes nullptr to clear the override, so the object must
    // outlive every call that relies on it.
    explicit ProgramIn(const std::string& exe) { platform::SetModuleFileNameOverride(exe.c_str()); }
    ~ProgramIn() { platform::SetModuleFileNameOverride(nullptr); }
};

// The program sits at /a/b/skarrow, so relative input resolves from /a/b. Backslashes count as
// separators: "..\\x" climbs from /a/b to /a and gives /a/x. Empty input stays empty instead of
// becoming the folder. ".\\" keeps its trailing '/' ("/a/b/"), but the absolute "/x//y/" loses it
// and also loses the doubled separator. ".x" is an ordinary name, not a "./" prefix.
TEST(ResolveAppPath, ProgramRelativeRules)
{
    ProgramIn program("/a/b/skarrow");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {".\\config.ini", "/a/b/config.ini"},
        {"./config.ini", "/a/b/config.ini"},
        {".\\", "/a/b/"},
        {".//", "/a/b/"},
        {"page4.css", "/a/b/page4.css"},
        {"..\\x", "/a/x"},
        {"../../../../x", "/x"}, // never above the root
        {"/x//y/", "/x/y"},      // absolute stays, cleaned
        {"\\x", "/x"},
        {".x", "/a/b/.x"},
        {"./sub//f", "/a/b/sub/f"},
    };
    // Streaming c.in names the failing input in the message, since every case shares one EXPECT.
    for (const Case& c : cases)
        EXPECT_EQ(ResolveAppPath(c.in), c.out) << c.in;
}

// GetParentFolder changes its argument in place. A trailing separator is ignored, so "/a/b/" and
// "/a/b" both give "/a", and the root cannot be cut below "/".
TEST(GetParentFolder, CutsOneLevel)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"/a/b/", "/a"}, {"/a/b", "/a"}, {"/a", "/"}, {"/", "/"}};
    for (const Case& c : cases) {
        std::string s(c.in);
        GetParentFolder(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

// Because config.ini sits beside the program, Load takes it as a portable install and never looks
// at the temporary home.
class GrabConfigTest : public testing::Test {
protected:
    // Portable: the test's config.ini sits beside the program. A home of
    // the test's own keeps the user's settings out of reach.
    GrabConfigTest() : m_program(m_dir.text() + "/skarrow")
    {
        // The empty file must exist, because its presence beside the program is what makes the
        // fixture portable.
        WriteFileBytes(m_dir / "config.ini", "");
        // Any lookup that falls back to HOME lands in the temporary folder; unsetting
        // XDG_CONFIG_HOME keeps an inherited value from redirecting the config path.
        m_env.Set("HOME", (m_dir / "home").string());
        m_env.Set("XDG_CONFIG_HOME", std::nullopt);
    }
    // The path Load reads, for tests that write keys through the profile API.
    std::string Ini() const { return m_dir.text() + "/config.ini"; }
    // Declared before m_program, whose initializer reads m_dir.text(). Members are built in
    // declaration order and destroyed in reverse: the environment is restored first, then the
    // override is cleared, then the folder is removed.
    TempDir m_dir;
    ProgramIn m_program;
    ScopedEnv m_env;
};

// When every key is missing, the stored save-folder setting stays empty while the effective
// m_strSaveDir becomes the window front end's default. dw_image and local_style default to on, the
// other flags to off, and min_text to 0.
TEST_F(GrabConfigTest, DefaultsFromAnEmptyFile)
{
    CGrabConfig c;
    c.Load();
    EXPECT_EQ(c.m_strSaveDirSetting, "");
    EXPECT_EQ(c.m_strSaveDir, locations::DefaultSaveFolder(locations::Front::Window));
    EXPECT_FALSE(c.m_bOnlyLz);
    EXPECT_TRUE(c.m_bDwImage);
    EXPECT_FALSE(c.m_bOnlyText);
    EXPECT_EQ(c.m_nMinText, 0);
    EXPECT_FALSE(c.m_bSkipWithoutLz);
    EXPECT_FALSE(c.m_bWordsFilter);
    EXPECT_FALSE(c.m_bCreateDir);
    EXPECT_TRUE(c.m_bLocalStyle);
}

// Every key is written through the profile API and then read back with one Load.
TEST_F(GrabConfigTest, EveryKeyReadsBackAsWritten)
{
    const std::string ini = Ini();
    // Written with backslashes by an old version: still understood.
    const char* saveDir = "\\srv\\抓取\\江南旧梦\\";
    struct Key {
        const char* section;
        const char* key;
        const char* value;
    } keys[] = {
        {"general", "save_dir", saveDir},    {"general", "only_lz", "1"},
        {"general", "dw_image", "0"},        {"general", "only_text", "1"},
        {"general", "skip_without_lz", "1"}, {"general", "words_filter", "1"},
        {"general", "min_text", "25"},       {"advanced", "create_dir", "1"},
        {"advanced", "local_style", "0"},    {"advanced", "connections", "2"},
        {"advanced", "local_style", "0"},    {"advanced", "continue_saved", "1"},
        {"advanced", "epub", "1"},
    };
    // ASSERT stops the test at the first failed write, so Load never runs on a partly written
    // file.
    for (const Key& k : keys)
        ASSERT_TRUE(WritePrivateProfileStringA(k.section, k.key, k.value, ini.c_str()));
    CGrabConfig c;
    c.Load();
    // "\\srv\\抓取\\江南旧梦\\" turns into "/srv/抓取/江南旧梦": each backslash becomes '/', the trailing one
    // is dropped, and the UTF-8 bytes of the names pass through untouched. Both the stored setting
    // and the effective folder receive the cleaned form.
    EXPECT_EQ(c.m_strSaveDir, "/srv/抓取/江南旧梦");
    EXPECT_EQ(c.m_strSaveDirSetting, "/srv/抓取/江南旧梦");
    EXPECT_TRUE(c.m_bOnlyLz);
    EXPECT_FALSE(c.m_bDwImage);
    EXPECT_TRUE(c.m_bOnlyText);
    EXPECT_TRUE(c.m_bSkipWithoutLz);
    EXPECT_TRUE(c.m_bWordsFilter);
    EXPECT_EQ(c.m_nMinText, 25);
    EXPECT_TRUE(c.m_bCreateDir);
    EXPECT_FALSE(c.m_bLocalStyle);
    EXPECT_EQ(c.m_nConnections, 2);
    EXPECT_TRUE(c.m_bContinueSaved);
    EXPECT_TRUE(c.m_bEpub);
}

TEST_F(GrabConfigTest, ValueEdgeCases)
{
    // Raw bytes give a key that is present but empty, a flag value other than 0 or 1, and a
    // negative number.
    WriteFileBytes(m_dir / "config.ini", "[general]\nsave_dir=\nonly_lz=2\nmin_text=-3\n");
    CGrabConfig c;
    c.Load();
    // Present but empty: the front end's default.
    EXPECT_EQ(c.m_strSaveDir, locations::DefaultSaveFolder(locations::Front::Window));
    // Loading the same file again for the terminal front end swaps only the default that the empty
    // save_dir falls back to.
    c.Load(locations::Front::Terminal);
    EXPECT_EQ(c.m_strSaveDir, locations::DefaultSaveFolder(locations::Front::Terminal));
    // Any nonzero value reads as true, so only_lz=2 turns the flag on.
    EXPECT_TRUE(c.m_bOnlyLz);
    // Load keeps -3 as written; ranges are applied later, where values are used (SettingInRange
    // below).
    EXPECT_EQ(c.m_nMinText, -3);
}

} // namespace

namespace {

TEST_F(GrabConfigTest, ASettingsFileThatCannotBeReadGivesTheDefaults)
{
    // Replacing config.ini with a folder keeps the path present but unreadable as a file. Load
    // must then fall back to the defaults instead of failing.
    std::filesystem::remove(m_dir / "config.ini");
    std::filesystem::create_directory(m_dir / "config.ini");
    CGrabConfig c;
    c.Load();
    EXPECT_EQ(c.m_strSaveDir, locations::DefaultSaveFolder(locations::Front::Window));
    EXPECT_TRUE(c.m_bDwImage);
    EXPECT_TRUE(c.m_bLocalStyle);
    EXPECT_FALSE(c.m_bOnlyLz);
}

// 150 three-byte characters plus "/data" make 455 bytes, and Load must return every one of them.
TEST_F(GrabConfigTest, ALongSaveFolderIsReadWhole)
{
    // 150 Chinese characters (450 bytes): beyond the platform's path limit,
    // and a cut at 259 bytes would fall inside a character.
    std::string folder = "/data";
    for (int i = 0; i < 150; ++i)
        folder += "长";
    ASSERT_TRUE(WritePrivateProfileStringA("general", "save_dir", folder.c_str(), Ini().c_str()));
    CGrabConfig c;
    c.Load();
    EXPECT_EQ(c.m_strSaveDir, folder);
}

// For each SettingKeys() row, the member is set away from its default. A flag whose default is "0"
// becomes true and any other flag becomes false, a number becomes 37, and text becomes "值 " plus
// the key. The config is then saved, loaded into a second object and compared.
TEST_F(GrabConfigTest, EveryKeyOfTheTableRoundTripsAwayFromItsDefault)
{
    // Each row's member set away from its default, written, read back.
    CGrabConfig written;
    written.m_strSaveDir = "D:\\抓取";
    for (const SettingKey& k : SettingKeys()) {
        // std::get_if picks the member-pointer type held by the row's variant, and
        // written.*(*flag) assigns through it.
        if (auto flag = std::get_if<bool CGrabConfig::*>(&k.member))
            written.*(*flag) = std::string(k.defaultValue) == "0";
        else if (auto number = std::get_if<int CGrabConfig::*>(&k.member))
            written.*(*number) = 37;
        else if (auto text = std::get_if<std::string CGrabConfig::*>(&k.member))
            written.*(*text) = std::string("值 ") + k.key;
    }
    // SaveToIni writes to the same program-relative config.ini that Load reads.
    ASSERT_TRUE(written.SaveToIni());
    CGrabConfig read;
    read.Load();
    const std::string file = ReadFileBytes(m_dir / "config.ini");
    std::set<std::string> seen;
    std::set<const void*> members;
    // Per row: the section/key pair is unique, "key=" appears in the file, no two rows share a
    // member, and the loaded value equals the written one.
    for (const SettingKey& k : SettingKeys()) {
        SCOPED_TRACE(k.key);
        EXPECT_TRUE(seen.insert(std::string(k.section) + "/" + k.key).second) << "listed twice";
        EXPECT_NE(file.find(std::string(k.key) + "="), std::string::npos);
        std::visit(
            [&](auto member) {
                // Member pointers of different types cannot be compared directly. Taking each
                // member's address inside the single written object puts them all in one set,
                // where a repeat reveals two rows bound to the same member.
                EXPECT_TRUE(members.insert(&(written.*member)).second) << "member listed twice";
                EXPECT_EQ(read.*member, written.*member);
            },
            k.member);
    }
    // The table is expected to hold exactly 18 distinct section/key pairs.
    EXPECT_EQ(seen.size(), 18u);
    // Sections in the order a new file lists them.
    EXPECT_LT(file.find("[general]"), file.find("[advanced]"));
    EXPECT_LT(file.find("[advanced]"), file.find("[network]"));
}

} // namespace

namespace {

// The command line's opposites come from the rows alone: the current rows,
// and rows such as a later version may add.
TEST(SettingOpposites, NamedOrGeneratedFromTheRow)
{
    // How OppositeOption derives an opposite. A named opposite wins. A flag defaulting to "0" gets
    // "--no-" prepended ("--epub" gives "--no-epub"), and a flag defaulting to "1" named
    // "--no-pictures" loses the prefix, giving "--pictures". A number with alsoSets gets "--no-";
    // other numbers, text rows without a named opposite and rows with no option get "".
    struct Case {
        const char* label;
        SettingKey row;
        const char* opposite; // "" for none
    } cases[] = {
        {"flag with a name of its own",
         {.section = "s",
          .key = "k",
          .defaultValue = "0",
          .member = &CGrabConfig::m_bOnlyText,
          .longOption = "--text",
          .opposite = "--html"},
         "--html"},
        {"flag turned on", {"s", "k", "0", &CGrabConfig::m_bEpub, "--epub"}, "--no-epub"},
        {"flag turned off",
         {"s", "k", "1", &CGrabConfig::m_bDwImage, "--no-pictures"},
         "--pictures"},
        {"number that turns a flag on",
         {.section = "s",
          .key = "k",
          .defaultValue = "0",
          .member = &CGrabConfig::m_nMinText,
          .longOption = "--min-text",
          .alsoSets = &CGrabConfig::m_bWordsFilter},
         "--no-min-text"},
        {"plain number", {"s", "k", "4", &CGrabConfig::m_nConnections, "--connections"}, ""},
        {"folder", {"s", "k", "", &CGrabConfig::m_strSaveDirSetting, "--output"}, ""},
        {"folder with a named opposite",
         {.section = "s",
          .key = "k",
          .defaultValue = "",
          .member = &CGrabConfig::m_strSaveDirSetting,
          .longOption = "--cookies",
          .opposite = "--no-cookies"},
         "--no-cookies"},
        {"no option", {"s", "k", "0", &CGrabConfig::m_bEpub}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(OppositeOption(c.row), c.opposite);
    }

    // Every row with an option: its opposite is a name of its own, and every
    // flag has one.
    std::set<std::string> names;
    // All option names and generated opposites share one set, so an opposite may not clash with
    // any row's option. Rows without a longOption are left out.
    for (const SettingKey& k : SettingKeys()) {
        if (k.longOption == nullptr)
            continue;
        SCOPED_TRACE(k.longOption);
        EXPECT_TRUE(names.insert(k.longOption).second);
        const std::string opposite = OppositeOption(k);
        if (std::holds_alternative<bool CGrabConfig::*>(k.member)) {
            EXPECT_FALSE(opposite.empty());
        }
        if (!opposite.empty()) {
            EXPECT_TRUE(names.insert(opposite).second) << opposite;
        }
    }
}

// The rows are looked up by key rather than by position, so reordering the table does not break
// the test.
TEST(SettingOpposites, UndoWhatTheOptionOrTheFileSet)
{
    const SettingKey* minText = nullptr;
    const SettingKey* pictures = nullptr;
    const SettingKey* skip = nullptr;
    for (const SettingKey& k : SettingKeys()) {
        const std::string key = k.key;
        if (key == "min_text")
            minText = &k;
        else if (key == "dw_image")
            pictures = &k;
        else if (key == "skip_without_lz")
            skip = &k;
    }
    ASSERT_TRUE(minText && pictures && skip);

    CGrabConfig config;
    config.m_bDwImage = false; // as config.ini may say
    // The opposite restores the row's default (dw_image is true) whatever the file had set, and
    // applying it twice changes nothing.
    ApplySettingOpposite(config, *pictures);
    EXPECT_TRUE(config.m_bDwImage);
    ApplySettingOpposite(config, *pictures); // twice is still the default
    EXPECT_TRUE(config.m_bDwImage);

    // A number row with alsoSets also turns its flag on when its value is applied.
    ASSERT_TRUE(ApplySettingOption(config, *minText, "20"));
    EXPECT_TRUE(config.m_bWordsFilter);
    // The opposite clears only the alsoSets flag and leaves the number at 20.
    ApplySettingOpposite(config, *minText);
    EXPECT_FALSE(config.m_bWordsFilter);
    EXPECT_EQ(config.m_nMinText, 20); // means nothing without its flag

    // Undoing the skip leaves only-the-starter as it was.
    ASSERT_TRUE(ApplySettingOption(config, *skip, nullptr));
    ApplySettingOpposite(config, *skip);
    EXPECT_FALSE(config.m_bSkipWithoutLz);
    EXPECT_TRUE(config.m_bOnlyLz);

    // A folder with a named opposite goes back to its default (none set).
    const SettingKey cookies{.section = "s",
                             .key = "k",
                             .defaultValue = "",
                             .member = &CGrabConfig::m_strSaveDirSetting,
                             .longOption = "--cookies",
                             .opposite = "--no-cookies"};
    // A text row with a named opposite resets to its default, here "".
    config.m_strSaveDirSetting = "/x";
    ApplySettingOpposite(config, cookies);
    EXPECT_TRUE(config.m_strSaveDirSetting.empty());
}

// The connections row accepts 1 to 16. It refuses values out of range, values that overflow int,
// trailing junk such as "4x", and empty text.
TEST(SettingRanges, NumbersOutsideTheRowsRangeAreRefused)
{
    const SettingKey* connections = nullptr;
    for (const SettingKey& k : SettingKeys())
        if (std::string(k.key) == "connections")
            connections = &k;
    ASSERT_NE(connections, nullptr);
    struct Case {
        const char* value;
        bool accepted;
    } cases[] = {{"0", false},           {"1", true},   {"16", true}, {"17", false}, {"-1", false},
                 {"99999999999", false}, {"4x", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CGrabConfig config;
        EXPECT_EQ(ApplySettingOption(config, *connections, c.value), c.accepted);
        // A refused value leaves the member at 4, the value of a fresh CGrabConfig; an accepted
        // one stores the parsed number.
        EXPECT_EQ(config.m_nConnections, c.accepted ? std::atoi(c.value) : 4);
    }
    EXPECT_TRUE(InSettingRange(*connections, 16));
    EXPECT_FALSE(InSettingRange(*connections, 0));
}

// What a hand-edited config.ini holds is brought into the row's range where
// the crawl uses it.
TEST(SettingRanges, ValuesAreUsedWithinTheRowsRange)
{
    // SettingInRange clamps to the row's bounds: connections 0 becomes 1 and 99 becomes 16,
    // retries -3 becomes 0 and 500 becomes 100, and wait 99999 becomes 3600. m_nUntilPage has no
    // row and is returned unchanged.
    struct Case {
        int CGrabConfig::*member;
        int held;
        int used;
    } cases[] = {{&CGrabConfig::m_nConnections, 0, 1},      {&CGrabConfig::m_nConnections, 99, 16},
                 {&CGrabConfig::m_nConnections, 7, 7},      {&CGrabConfig::m_nRetries, -3, 0},
                 {&CGrabConfig::m_nRetries, 500, 100},      {&CGrabConfig::m_nWait, 99999, 3600},
                 {&CGrabConfig::m_nUntilPage, 12345, 12345}}; // no row: as held
    for (const Case& c : cases) {
        CGrabConfig config;
        // The held value is written through the pointer-to-member, so one loop covers every field.
        config.*c.member = c.held;
        EXPECT_EQ(SettingInRange(config, c.member), c.used) << c.held;
    }
}

} // namespace
