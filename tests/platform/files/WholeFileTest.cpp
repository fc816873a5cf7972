/*
 * Tests a writer that collects a file's new bytes in a hidden file beside the target and puts them
 * under the target's name only when Commit succeeds. Each test opens a CWholeFile, with Open on a
 * backslash path or OpenPosix on a POSIX path, writes pieces, and then commits, aborts or lets the
 * destructor run. Afterwards it checks the target's bytes and uses OtherFiles to show that no
 * temporary file is left. Error() gives the errno of a failed open or write, and Commit returns
 * false after any such failure or after Abort.
 */
#include "platform/files/CWholeFile.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Names in dir other than the ones listed (left-over temporary files).
std::vector<std::string> OtherFiles(const fs::path& dir, const std::vector<std::string>& known)
{
    // Each entry is looked up in known by a linear scan. The order of the result follows
    // directory_iterator and is unspecified, which is harmless because every caller compares it
    // with an empty vector.
    std::vector<std::string> other;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        bool listed = false;
        for (const std::string& k : known)
            listed = listed || k == name;
        if (!listed)
            other.push_back(name);
    }
    return other;
}

// Pieces are written in order, one Write call each; an empty vector commits a file of zero bytes.
struct WholeCase {
    const char* name;
    std::vector<std::string> pieces;
};

TEST(WholeFile, PiecesOfEverySizeArriveWholeUnderTheFinalNameOnlyAtCommit)
{
    // 200 * 1024 = 204800 bytes, handed to Write in a single call, alone or between two small
    // pieces.
    const std::string big(200 * 1024, 'x');
    const WholeCase cases[] = {
        {"empty file", {}},
        {"many small pieces", std::vector<std::string>(5000, "<p>")},
        {"one piece larger than the buffer", {big}},
        {"small, large, small", {"head", big, "tail"}},
    };
    for (const WholeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileBytes(dir / "page.html", "old good page");
        std::string expected;
        CWholeFile file;
        // Open takes a Windows-style path; the backslash before the name must still lead into dir.
        ASSERT_TRUE(file.Open((dir.text() + "\\page.html").c_str()));
        for (const std::string& piece : c.pieces) {
            ASSERT_TRUE(file.Write(piece.data(), piece.size()));
            expected += piece;
        }
        // Until the commit the earlier file is whole and the new bytes
        // wait in one hidden file beside it.
        EXPECT_EQ(ReadFileBytes(dir / "page.html"), "old good page");
        // Read before Commit, while the hidden file exists. It must be in the target's own folder
        // and its name must start with a dot.
        const fs::path temp = file.TempPosixPath();
        EXPECT_EQ(temp.parent_path(), dir.path());
        EXPECT_EQ(temp.filename().string().front(), '.');
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(ReadFileBytes(dir / "page.html"), expected);
        // After the commit only the target's name is left, so the hidden file became the target or
        // was removed.
        EXPECT_EQ(OtherFiles(dir.path(), {"page.html"}), std::vector<std::string>{});
    }
}

TEST(WholeFile, AbortAndDestructionLeaveTheEarlierFileAndNoTemporaryFile)
{
    // Both ways of giving up are checked: Abort followed by destruction, and destruction alone.
    for (bool explicitAbort : {true, false}) {
        SCOPED_TRACE(explicitAbort ? "Abort()" : "destructor");
        TempDir dir;
        WriteFileBytes(dir / "a.txt", "kept");
        {
            CWholeFile file;
            ASSERT_TRUE(file.Open((dir.text() + "\\a.txt").c_str()));
            ASSERT_TRUE(file.Write("half", 4));
            if (explicitAbort) {
                file.Abort();
                // After Abort a commit is refused rather than publishing the half-written bytes.
                EXPECT_FALSE(file.Commit());
            }
        }
        // Checked after the scope has closed, so the destructor has already run.
        EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "kept");
        EXPECT_EQ(OtherFiles(dir.path(), {"a.txt"}), std::vector<std::string>{});
    }
}

TEST(WholeFile, WriteBeyondTheFileSizeLimitFailsCommitAndRemovesTheTemporaryFile)
{
    TempDir dir;
    WriteFileBytes(dir / "big.html", "earlier");
    // Six pieces of 16384 bytes are 98304 bytes, still under the 102400-byte limit; a seventh
    // makes 114688, which passes it. The loop stops at the first failed Write or after 64 pieces.
    // Either way the commit that follows must fail.
    const std::string piece(16 * 1024, 'y');
    CWholeFile file;
    ASSERT_TRUE(file.OpenPosix((dir / "big.html").string()));
    {
        // The limit lasts only for this scope, so the checks below can read files freely.
        ScopedFileSizeLimit limit(100 * 1024);
        bool failed = false;
        for (int i = 0; i < 64 && !failed; ++i)
            failed = !file.Write(piece.data(), piece.size());
        EXPECT_FALSE(file.Commit());
    }
    // EFBIG is the error the system gives for writing past the file size limit; it stays readable
    // after the scope.
    EXPECT_EQ(file.Error(), EFBIG);
    EXPECT_EQ(ReadFileBytes(dir / "big.html"), "earlier");
    EXPECT_EQ(OtherFiles(dir.path(), {"big.html"}), std::vector<std::string>{});
}

TEST(WholeFile, TargetsThatCannotBeWrittenFailAtOpenWithTheirReason)
{
    TempDir dir;
    fs::create_directory(dir / "folder");
    fs::create_directory(dir / "locked");
    // Read and search permission only, so creating a file inside must fail with EACCES.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        const char* name;
        fs::path path;
        int error;
    };
    const Case cases[] = {
        {"missing folder", dir / "missing" / "a.html", ENOENT},
        {"a folder of that name", dir / "folder", EISDIR},
        {"read-only folder", dir / "locked" / "a.html", EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The superuser bypasses permission checks, so this case could not fail for that user.
        if (c.error == EACCES && ::geteuid() == 0)
            continue; // the superuser writes anywhere
        CWholeFile file;
        EXPECT_FALSE(file.OpenPosix(c.path.string()));
        EXPECT_EQ(file.Error(), c.error);
        // A failed open leaves nothing to commit.
        EXPECT_FALSE(file.Commit());
    }
}

TEST(WholeFile, ANameOfTheFullNameLengthStillGetsItsTemporaryFile)
{
    TempDir dir;
    // 255 bytes is the usual longest file name, so the hidden file cannot be named by adding
    // characters to it. The commit must still succeed.
    const std::string name(255, 'n');
    CWholeFile file;
    ASSERT_TRUE(file.OpenPosix((dir / name).string()));
    ASSERT_TRUE(file.Write("z", 1));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileBytes(dir / name), "z");
}

TEST(WholeFile, AReplacedFileKeepsItsPermissions)
{
    TempDir dir;
    WriteFileBytes(dir / "config.ini", "a=1");
    fs::permissions(dir / "config.ini", fs::perms::owner_read | fs::perms::owner_write);
    CWholeFile file;
    ASSERT_TRUE(file.OpenPosix((dir / "config.ini").string()));
    ASSERT_TRUE(file.Write("a=2", 3));
    ASSERT_TRUE(file.Commit());
    struct stat st {};
    ASSERT_EQ(::stat((dir / "config.ini").c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits; the 0600 set before the replace must survive it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

} // namespace
