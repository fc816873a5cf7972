// A saved folder may hold anything under a name the system reads or writes:
// a link to a private file, a dangling link, a FIFO, a device, a link in a
// sub-folder's place, the temporary files of a killed run. Each reader and
// writer of the file layer meets them here.
#include "platform/files/CFile.h"
#include "platform/files/CWholeFile.h"
#include "platform/files/Files.h"
#include "platform/files/RegularFile.h"
#include "platform/text/CodePage.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A folder to save into beside a folder the writers must never touch.
struct Folders {
    Folders()
    {
        fs::create_directory(save());
        fs::create_directory(outside());
    }
    fs::path save() const { return root / "save"; }
    fs::path outside() const { return root / "outside"; }
    TempDir root;
};

TEST(RegularFileRead, OnlyTheRegularFileItselfWithinTheBound)
{
    Folders f;
    WriteFileBytes(f.outside() / "private.txt", "secret");
    WriteFileBytes(f.save() / "page.html", "<p>page</p>");
    fs::create_symlink(f.outside() / "private.txt", f.save() / "linked.html");
    fs::create_symlink("/dev/zero", f.save() / "zero.html");
    ASSERT_EQ(::mkfifo((f.save() / "fifo.html").c_str(), 0600), 0);
    fs::create_directory(f.save() / "folder.html");
    using platform::Links;
    struct Case {
        const char* name;
        Links links;
        std::size_t bound;
        bool read;
        int error;
    };
    const Case cases[] = {
        {"page.html", Links::Refuse, platform::kMaxSavedFileBytes, true, 0},
        {"page.html", Links::Refuse, 11, true, 0},
        {"page.html", Links::Refuse, 10, false, EFBIG},
        {"linked.html", Links::Refuse, platform::kMaxSavedFileBytes, false,
         platform::kNotRegularFile},
        {"linked.html", Links::Follow, platform::kMaxSavedFileBytes, true, 0},
        // A device without end and a FIFO without writer: refused at once,
        // however the name is reached.
        {"zero.html", Links::Refuse, platform::kMaxSavedFileBytes, false,
         platform::kNotRegularFile},
        {"zero.html", Links::Follow, platform::kMaxSavedFileBytes, false,
         platform::kNotRegularFile},
        {"fifo.html", Links::Follow, platform::kMaxSavedFileBytes, false,
         platform::kNotRegularFile},
        {"folder.html", Links::Refuse, platform::kMaxSavedFileBytes, false, EISDIR},
        {"missing.html", Links::Refuse, platform::kMaxSavedFileBytes, false, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.links == Links::Follow ? " followed" : "") +
                     " bound " + std::to_string(c.bound));
        std::string bytes = "stale";
        int error = 0;
        EXPECT_EQ(platform::ReadRegularFile((f.save() / c.name).string(), bytes, c.bound, c.links,
                                            &error),
                  c.read);
        EXPECT_EQ(error, c.error);
        if (c.read)
            EXPECT_EQ(bytes, ReadFileBytes(f.save() / c.name));
        else
            EXPECT_EQ(bytes, "");
    }
}

// Every writer of the layer, given a name in the save folder (UTF-8 path).
// True when it wrote.
struct Writer {
    const char* name;
    std::function<bool(const fs::path&)> write;
    bool replacesTheLink; // else it refuses to write
    const char* written = "new";
};

std::vector<Writer> Writers()
{
    return {
        {"whole file",
         [](const fs::path& p) {
             CWholeFile file;
             return file.OpenPosix(p.string()) && file.Write("new", 3) && file.Commit();
         },
         true},
        {"whole file kept when unchanged",
         [](const fs::path& p) {
             CWholeFile file;
             file.SetKeepUnchanged(true);
             // The same bytes as the link's target: still never "the same file".
             return file.OpenPosix(p.string()) && file.Write("old", 3) && file.Commit() &&
                    !file.Unchanged();
         },
         true, "old"},
        {"copy",
         [](const fs::path& p) {
             const fs::path source = p.parent_path() / "source.css";
             WriteFileBytes(source, "new");
             return CopyFileA(source.c_str(), p.c_str(), FALSE) != FALSE;
         },
         true},
        {"file opened for writing",
         [](const fs::path& p) {
             CFile file;
             return file.Open(p.c_str(), CFile::modeCreate | CFile::modeWrite) &&
                    file.Write("new", 3);
         },
         false},
        {"handle opened for writing",
         [](const fs::path& p) {
             HANDLE h = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
             if (h == INVALID_HANDLE_VALUE)
                 return false;
             DWORD written = 0;
             const bool ok = WriteFile(h, "new", 3, &written, nullptr) != FALSE;
             CloseHandle(h);
             return ok;
         },
         false},
        {"lines appended",
         [](const fs::path& p) { return platform::AppendDurably(p.string(), "new"); }, false},
    };
}

TEST(UntrustedFolderWrite, NoWriterWritesThroughALink)
{
    for (const Writer& writer : Writers()) {
        for (bool dangling : {false, true}) {
            SCOPED_TRACE(std::string(writer.name) + (dangling ? ", dangling link" : ", link"));
            Folders f;
            const fs::path target = f.outside() / "target.css";
            if (!dangling)
                WriteFileBytes(target, "old");
            const fs::path name = f.save() / "page4.css";
            fs::create_symlink(target, name);

            const bool wrote = writer.write(name);
            EXPECT_EQ(wrote, writer.replacesTheLink);
            // Outside: exactly as before.
            if (dangling)
                EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
            else
                EXPECT_EQ(ReadFileBytes(target), "old");
            // Inside: the link replaced by the file written, or left alone.
            if (writer.replacesTheLink) {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
                EXPECT_EQ(ReadFileBytes(name), writer.written);
            } else {
                EXPECT_TRUE(fs::is_symlink(fs::symlink_status(name)));
            }
        }
    }
}

TEST(UntrustedFolderWrite, SubFoldersAreRealFoldersOrRefused)
{
    Folders f;
    fs::create_directory(f.save() / "image");
    fs::create_directory_symlink(f.outside(), f.save() / "linked");
    WriteFileBytes(f.save() / "file", "x");
    struct Case {
        const char* name;
        bool made;
        int error;
    };
    const Case cases[] = {
        {"new", true, 0},
        {"image", true, 0},
        {"image/", true, 0},
        {"linked", false, platform::kNotRegularFile},
        // A trailing separator would make the system look through the link.
        {"linked/", false, platform::kNotRegularFile},
        {"file", false, ENOTDIR},
        {"missing/new", false, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int error = 0;
        EXPECT_EQ(platform::MakePlainFolder(f.save().string() + "/" + c.name, &error), c.made);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(f.save() / "new")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(f.save() / "linked")));
    EXPECT_TRUE(fs::is_empty(f.outside()));
}

// The id of a process that has ended (and been reaped).
pid_t EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void SetModified(const fs::path& path, std::chrono::seconds ago)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - ago);
}

TEST(WholeFileLeftOvers, TheFirstFileInAFolderRemovesThoseOfEndedRuns)
{
    Folders f;
    const std::string ended = std::to_string(EndedProcess());
    const std::string self = std::to_string(::getpid());
    struct Case {
        std::string name;
        std::chrono::seconds age;
        bool link;
        bool removed;
    };
    const Case cases[] = {
        {".skarrow-" + ended + "-0.tmp", std::chrono::seconds(0), false, true},
        {".skarrow-" + ended + "-17.tmp", std::chrono::seconds(3600), false, true},
        // This process's id, written an hour before it started: a run that
        // had the id before it.
        {".skarrow-" + self + "-5.tmp", std::chrono::seconds(3600 * 24 * 365), false, true},
        // Written while this process runs: possibly its own, kept.
        {".skarrow-" + self + "-999.tmp", std::chrono::seconds(0), false, false},
        // Process 1 is alive (kill answers EPERM when it is not ours).
        {".skarrow-1-0.tmp", std::chrono::seconds(0), false, false},
        // Not ours: other names, a link of our kind of name.
        {".skarrow-" + ended + "-0.tmp.html", std::chrono::seconds(0), false, false},
        {".skarrow-x" + ended + "-0.tmp", std::chrono::seconds(0), false, false},
        {".skarrow-lock", std::chrono::seconds(0), false, false},
        {".skarrow-" + ended + "-3.tmp", std::chrono::seconds(0), true, false},
    };
    for (const Case& c : cases) {
        const fs::path path = f.save() / c.name;
        if (c.link) {
            fs::create_symlink(f.outside() / "kept", path);
        } else {
            WriteFileBytes(path, "half a page");
            SetModified(path, c.age);
        }
    }
    WriteFileBytes(f.outside() / "kept", "kept");

    CWholeFile file;
    ASSERT_TRUE(file.OpenPosix((f.save() / "page.html").string()));
    ASSERT_TRUE(file.Write("page", 4));
    ASSERT_TRUE(file.Commit());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(fs::symlink_status(f.save() / c.name)), !c.removed);
    }
    EXPECT_EQ(ReadFileBytes(f.outside() / "kept"), "kept");
    EXPECT_EQ(ReadFileBytes(f.save() / "page.html"), "page");
}

TEST(FileErrorText, CommonCausesInChineseOthersInTheSystemsWords)
{
    struct Case {
        int error;
        const char* text;
    };
    const Case cases[] = {
        {ENOSPC, "磁盘空间不足"},     {EDQUOT, "超出磁盘配额"},
        {EACCES, "没有权限"},         {EPERM, "没有权限"},
        {ENAMETOOLONG, "文件名太长"}, {EROFS, "只读文件系统"},
        {EFBIG, "文件太大"},          {ENOENT, "文件或文件夹不存在"},
        {EISDIR, "同名文件夹已存在"}, {platform::kNotRegularFile, "是链接或特殊文件，不是普通文件"},
        {EIO, "读写设备出错"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(platform::DescribeFileError(c.error), c.text);
    }
    // A cause the table does not know: the system's text, not nothing.
    EXPECT_STREQ(platform::DescribeFileError(EHOSTUNREACH), std::strerror(EHOSTUNREACH));
}

} // namespace
