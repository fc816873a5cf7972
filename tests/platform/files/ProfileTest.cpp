/*
 * Tests the ini profile calls as the platform layer gives them. Section and key names match in any
 * case, the first of duplicate keys wins, blanks and surrounding quotes are stripped from values,
 * and numbers read a signed run of leading digits; a missing file or key gives the default, while
 * an empty value gives an empty string. A write rewrites the whole file as UTF-8 with LF,
 * replacing the key in place or adding it at the end of its section and keeping all other lines.
 * Old GB18030 files read the same and are converted on the next write, and a path that is a folder
 * reads as defaults and refuses writes.
 */
#include "platform/files/Profile.h"
#include "support/GbkText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The 64-byte buffer cuts any longer value; the cases here are all shorter.
std::string Read(const char* section, const char* key, const char* def, const std::string& path)
{
    char buf[64] = {};
    GetPrivateProfileStringA(section, key, def, buf, sizeof buf, path.c_str());
    return buf;
}

TEST(Profile, ReadingFollowsThePlatformRules)
{
    TempDir dir;
    WriteFileBytes(dir / "c.ini", "; comment\r\n"
                                  "[General]\r\n"
                                  "  Save_Dir =  \"D:\\out\"  \r\n"
                                  "only_lz=1\r\n"
                                  "only_lz=0\r\n"
                                  "min_text=-12abc\r\n"
                                  "words=abc\r\n"
                                  "empty=\r\n"
                                  "[advanced]\n"
                                  "create_dir = 2\n");
    std::string path = dir.text() + "\\c.ini";
    EXPECT_EQ(Read("general", "save_dir", "x", path), "D:\\out"); // case, blanks, quotes
    EXPECT_EQ(GetPrivateProfileIntA("general", "only_lz", 5, path.c_str()), 1u); // first key wins
    // "-12abc" reads as -12: the sign and digits up to the first non-digit. The int cast is needed
    // because the call returns an unsigned value.
    EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("general", "min_text", 0, path.c_str())), -12);
    // A present key with no digits gives 0, not the default.
    EXPECT_EQ(GetPrivateProfileIntA("general", "words", 7, path.c_str()), 0u); // present, no digits
    EXPECT_EQ(GetPrivateProfileIntA("general", "missing", 7, path.c_str()), 7u);
    EXPECT_EQ(Read("general", "empty", "dflt", path), "");
    EXPECT_EQ(Read("general", "missing", "dflt", path), "dflt");
    // This section's lines end in LF only while the ones above use CR LF, and both are read.
    EXPECT_EQ(GetPrivateProfileIntA("ADVANCED", "create_dir", 0, path.c_str()), 2u);
    EXPECT_EQ(Read("general", "x", "d", dir.text() + "\\none.ini"), "d"); // missing file
}

TEST(Profile, ReadIsCutToTheBuffer)
{
    TempDir dir;
    WriteFileBytes(dir / "c.ini", "[s]\nk=" + std::string(300, 'x') + "\n");
    char buf[260];
    // A 300-character value in a 260-byte buffer keeps 259 characters plus the terminator, and the
    // call returns 259.
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buf, 260, (dir.text() + "\\c.ini").c_str()),
              259u);
    EXPECT_EQ(std::string(buf).size(), 259u);
}

TEST(Profile, WritingKeepsEveryOtherLine)
{
    TempDir dir;
    std::string path = dir.text() + "\\c.ini";
    EXPECT_TRUE(WritePrivateProfileStringA("general", "save_dir", "D:\\保存", path.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("general", "only_lz", "1", path.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("advanced", "create_dir", "0", path.c_str()));
    // UTF-8 with LF.
    EXPECT_EQ(ReadFileBytes(dir / "c.ini"), "[general]\nsave_dir=D:\\保存\nonly_lz=1\n\n"
                                            "[advanced]\ncreate_dir=0\n");

    WriteFileBytes(dir / "c.ini",
                   "# mine\n[General]\nONLY_LZ = 0 ; note\nother=keep\n\n[x]\ny=1\n");
    EXPECT_TRUE(WritePrivateProfileStringA("general", "only_lz", "1", path.c_str()));
    EXPECT_TRUE(WritePrivateProfileStringA("general", "min_text", "5", path.c_str()));
    // The found key is rewritten as written, lowercase and without its trailing comment. The new
    // key goes after the section's last key and before the blank line, and the comment line and
    // other sections stay.
    EXPECT_EQ(ReadFileBytes(dir / "c.ini"),
              "# mine\n[General]\nonly_lz=1\nother=keep\nmin_text=5\n\n[x]\ny=1\n");
    EXPECT_EQ(Read("general", "save_dir", "none", path), "none");
}

TEST(Profile, OldGbkFilesReadAndRewrittenAsUtf8WithLf)
{
    TempDir dir;
    std::string path = dir.text() + "/c.ini";
    // Older versions wrote GBK (as GB18030): characters outside GBK, in
    // four-byte forms, survive, and 乗 (81 5C) reads as itself.
    const std::string folder = "/存档/乗😀𠀀";
    struct Case {
        const char* label;
        std::string file; // bytes on disk
    } cases[] = {
        {"GB18030 with CR LF", Gbk("[general]\r\nsave_dir=" + folder + "\r\nonly_lz=1\r\n")},
        {"UTF-8 with LF", "[general]\nsave_dir=" + folder + "\nonly_lz=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFileBytes(dir / "c.ini", c.file);
        // Both encodings give the same folder text, including the characters in four-byte forms.
        EXPECT_EQ(Read("general", "save_dir", "", path), folder);
        EXPECT_TRUE(WritePrivateProfileStringA("general", "only_lz", "0", path.c_str()));
        EXPECT_EQ(ReadFileBytes(dir / "c.ini"), "[general]\nsave_dir=" + folder + "\nonly_lz=0\n");
    }
}

} // namespace

namespace {

TEST(Profile, ASettingsPathThatIsNoFileReadsAsDefaultsAndRefusesWrites)
{
    TempDir dir;
    // A folder takes the settings file's name.
    std::filesystem::create_directory(dir / "config.ini");
    const std::string path = dir.text() + "\\config.ini";
    EXPECT_EQ(Read("general", "save_dir", "default", path), "default");
    EXPECT_EQ(GetPrivateProfileIntA("general", "dw_image", 1, path.c_str()), 1u);
    EXPECT_FALSE(WritePrivateProfileStringA("general", "only_lz", "1", path.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "config.ini"));
}

} // namespace
