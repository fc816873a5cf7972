/*
 * Tests CWholeFile's keep-unchanged option. The calls run in order: SetKeepUnchanged, OpenPosix,
 * Write with the whole content, Commit, then Unchanged. With the option on, bytes equal to what
 * already lies under the final name leave that file and its time stamp alone; any difference in
 * size or content, or the option off, replaces it. Each case also checks that no temporary file is
 * left in the folder.
 */
#include "platform/files/CWholeFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

struct KeepCase {
    const char* name;
    std::string before; // bytes already under the final name
    std::string after;  // bytes written again
    bool keep;          // SetKeepUnchanged
    bool untouched;     // final file expected untouched (time stamp kept)
};

// Gives the modification time in nanoseconds, or -1 when stat fails, so a rewrite within the same
// second still shows.
long long ModifiedNs(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

TEST(WholeFileKeepUnchanged, SameBytesLeaveTheFileAndItsTimeStampElseItIsReplaced)
{
    // 300 KiB with one byte changed at the 200 KiB mark, so the difference lies far from the start
    // of the file.
    const std::string big(300 * 1024, 'p');
    std::string bigOther = big;
    bigOther[200 * 1024] = 'q';
    const KeepCase cases[] = {
        {"same bytes", "<p>page</p>", "<p>page</p>", true, true},
        {"same large bytes", big, big, true, true},
        {"empty both", "", "", true, true},
        {"same size, other bytes", "<p>page</p>", "<p>pagE</p>", true, false},
        {"large, one byte differs", big, bigOther, true, false},
        {"longer", "abc", "abcd", true, false},
        {"shorter", "abcd", "abc", true, false},
        {"same bytes, option off", "<p>page</p>", "<p>page</p>", false, false},
    };
    for (const KeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir / "page.html";
        WriteFileBytes(path, c.before);
        // An old time stamp, so that a replacement shows.
        const struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
        const long long before = ModifiedNs(path);

        CWholeFile file;
        file.SetKeepUnchanged(c.keep);
        ASSERT_TRUE(file.OpenPosix(path.string()));
        ASSERT_TRUE(file.Write(c.after.data(), c.after.size()));
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(file.Unchanged(), c.untouched);
        EXPECT_EQ(ReadFileBytes(path), c.after);
        // The time stamp must stay equal exactly in the cases expected untouched.
        EXPECT_EQ(ModifiedNs(path) == before, c.untouched);
        // No temporary file left behind either way.
        int entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
            ++entries;
        // Only page.html may remain in the folder.
        EXPECT_EQ(entries, 1);
    }
}

TEST(WholeFileKeepUnchanged, ANewFileIsWritten)
{
    TempDir dir;
    const auto path = dir / "new.html";
    CWholeFile file;
    file.SetKeepUnchanged(true);
    ASSERT_TRUE(file.OpenPosix(path.string()));
    ASSERT_TRUE(file.Write("x", 1));
    ASSERT_TRUE(file.Commit());
    // With nothing on disk to compare against, the file is written and Unchanged stays false even
    // with the option on.
    EXPECT_FALSE(file.Unchanged());
    EXPECT_EQ(ReadFileBytes(path), "x");
}

} // namespace
