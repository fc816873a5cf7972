/*
 * Tests CLog's file output through real files in a temporary folder. Open decides about an
 * existing file: at 819200 bytes or fewer, new lines are appended; above that, the file is started
 * afresh. Every written line carries a date-time stamp and a tab. CR LF becomes LF, and Write
 * applies format arguments while WriteText passes percent signs through. An unwritable folder
 * leaves only the debugger output, and neither the file nor its folders exist until the first line
 * is written.
 */
#include "core/log/CLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Strips the "YYYY-MM-DD HH:MM:SS\t" stamps, checking their form.
std::string Unstamped(const std::string& file)
{
    static const std::regex stamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\t)");
    std::string out = std::regex_replace(file, stamp, "");
    // Replacing each stamp with a mark must leave no tab, so every tab in the file belongs to a
    // stamp.
    EXPECT_EQ(std::regex_replace(file, stamp, "#").find('\t'), std::string::npos);
    return out;
}

TEST(Log, SizeRuleAtOpen)
{
    struct Case {
        std::size_t size;
        bool kept;
    } cases[] = {{819200, true}, {819201, false}};
    for (const Case& c : cases) {
        TempDir dir;
        WriteFileBytes(dir / "tolm.log", std::string(c.size, 'x'));
        CLog log;
        log.Open(dir.path() / "tolm.log", true);
        log.Write("new\n");
        log.Close();
        std::string bytes = ReadFileBytes(dir / "tolm.log");
        // The new line adds the 19 stamp characters, a tab and the four bytes of "new\n".
        EXPECT_EQ(bytes.size(), (c.kept ? c.size : 0) + 19 + 1 + 4) << c.size;
        EXPECT_EQ(bytes.substr(bytes.size() - 4), "new\n");
    }
}

TEST(Log, Utf8LineEndsStampsAndPercentSigns)
{
    TempDir dir;
    CLog log;
    log.Open(dir.path() / "tolm.log", true);
    log.Write("a\nb\n");
    log.Write("c\r\n");
    // A lone CR inside a line stays; only CR LF is folded to LF.
    log.Write("d\re\n");
    log.Write("不支持的元素类型，%d\n", 7);
    log.WriteText("%E9%9B%A8 100%\n");
    // Characters outside the BMP reach the file too.
    log.WriteText("雨😀𠀀\n");
    log.Close();
    EXPECT_EQ(Unstamped(ReadFileBytes(dir / "tolm.log")),
              "a\nb\nc\nd\re\n不支持的元素类型，7\n%E9%9B%A8 100%\n雨😀𠀀\n");
}

TEST(Log, LogStringWritesThroughTheGlobalLog)
{
    TempDir dir;
    g_log.Open(dir.path() / "tolm.log", false);
    LogString("下载http://x/%41.jpg出错 404\n");
    g_log.Close();
    EXPECT_EQ(Unstamped(ReadFileBytes(dir / "tolm.log")), "下载http://x/%41.jpg出错 404\n");
}

TEST(Log, UnwritableFolderFallsBackToDebuggerOnly)
{
    // Root ignores the folder's permissions, so the write would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0500);
    CLog log;
    log.Open(dir.path() / "tolm.log", true);
    log.Write("lost\n");
    EXPECT_FALSE(log.m_bToFile);
    EXPECT_TRUE(log.m_bToDebugger);
    EXPECT_FALSE(std::filesystem::exists(dir / "tolm.log"));
}

TEST(Log, FileAndFolderCreatedOnlyWhenThereIsALine)
{
    TempDir dir;
    CLog log;
    log.Open(dir.path() / "state/skarrow/tolm.log", true);
    log.Close();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing written, nothing created";

    log.Open(dir.path() / "state/skarrow/tolm.log", true);
    log.Write("first\n");
    log.Close();
    EXPECT_EQ(Unstamped(ReadFileBytes(dir / "state/skarrow/tolm.log")), "first\n");
}

} // namespace
