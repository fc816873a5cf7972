/*
 * Tests the log writer CLog. A file above the size limit is emptied when opened, each line gets a
 * stamp and a CRLF ending, Write formats its arguments while WriteText and LogString keep percent
 * signs, and a folder that cannot be written leaves output to the debugger alone. Unstamped strips
 * the stamps so that file contents can be compared exactly.
 */
#include "log/CLog.h"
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
    // Replacing the stamps with # and finding no tab left checks that every tab in the file
    // belonged to a stamp of the expected form.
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
        log.Open((dir.ansi() + "\\tolm.log").c_str(), TRUE);
        log.Write("new\n");
        log.Close();
        std::string bytes = ReadFileBytes(dir / "tolm.log");
        // The new line adds 19 stamp characters, a tab and "new\r\n" (5), e.g. 819200 + 25 bytes
        // when the old contents are kept.
        EXPECT_EQ(bytes.size(), (c.kept ? c.size : 0) + 19 + 1 + 5) << c.size;
        EXPECT_EQ(bytes.substr(bytes.size() - 5), "new\r\n");
    }
}

TEST(Log, LineEndsStampsAndPercentSigns)
{
    TempDir dir;
    CLog log;
    log.Open((dir.ansi() + "\\tolm.log").c_str(), TRUE);
    log.Write("a\nb\n");
    log.Write("c\r\n");
    // A lone \r stays as it is; only \n becomes \r\n, and an existing \r\n is not doubled.
    log.Write("d\re\n");
    log.Write("不支持的元素类型，%d\n", 7);
    // WriteText copies % signs literally, while Write treats its text as a format.
    log.WriteText("%E9%9B%A8 100%\n");
    log.Close();
    EXPECT_EQ(Unstamped(ReadFileBytes(dir / "tolm.log")),
              "a\r\nb\r\nc\r\nd\re\r\n不支持的元素类型，7\r\n%E9%9B%A8 100%\r\n");
}

TEST(Log, LogStringWritesThroughTheGlobalLog)
{
    TempDir dir;
    g_log.Open((dir.ansi() + "\\tolm.log").c_str(), FALSE);
    LogString("下载http://x/%41.jpg出错 404\n");
    g_log.Close();
    EXPECT_EQ(Unstamped(ReadFileBytes(dir / "tolm.log")), "下载http://x/%41.jpg出错 404\r\n");
}

TEST(Log, UnwritableFolderFallsBackToDebuggerOnly)
{
    // Permission bits do not stop root, so the open could not fail when running as root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes anywhere";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0500);
    CLog log;
    log.Open((dir.ansi() + "\\tolm.log").c_str(), TRUE);
    // The open fails, so writing goes to the debugger only and no file appears.
    EXPECT_FALSE(log.m_bToFile);
    EXPECT_TRUE(log.m_bToDebugger);
    log.Write("lost\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "tolm.log"));
}

TEST(Log, MissingFolderFallsBackToDebuggerOnly)
{
    TempDir dir;
    CLog log;
    // The missing intermediate folders are not created, so the temporary folder stays empty.
    log.Open((dir.ansi() + "\\no\\such\\tolm.log").c_str(), TRUE);
    EXPECT_FALSE(log.m_bToFile);
    log.Write("lost\n");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
