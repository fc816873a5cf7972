/*
 * Checks the platform layer's Windows-style file calls against the rules the program relies on:
 * backslash paths reaching non-ASCII names, OPEN_ALWAYS and file-pointer behaviour, folder
 * creation, copy and delete results, the module file name override, and CFile's truncating create.
 * Each test works in its own TempDir, calls the API with backslash paths and checks the outcome by
 * reading the bytes back through the test helpers.
 */
#include "platform/files/Files.h"
#include "platform/files/CFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(Files, OldBackslashPathsReachChineseFileNames)
{
    TempDir dir;
    std::string path = dir.text() + "\\标题.txt";
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "abc", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);
    EXPECT_EQ(GetFileSize(h, nullptr), 3u);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(ReadFileBytes(dir / "标题.txt"), "abc");
}

TEST(Files, OpenAlwaysKeepsContentAndPointerRules)
{
    TempDir dir;
    std::string path = dir.text() + "\\a.log";
    WriteFileBytes(dir / "a.log", "12345");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // OPEN_ALWAYS on an existing file succeeds but sets ERROR_ALREADY_EXISTS, and it keeps the
    // five bytes instead of emptying them.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), 5u);
    DWORD n = 0;
    WriteFile(h, "6", 1, &n, nullptr);
    // After the write the file holds "123456"; moving to 2 and calling SetEndOfFile cuts there,
    // dropping the appended byte as well, so "12" remains.
    SetFilePointer(h, 2, nullptr, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(h));
    CloseHandle(h);
    EXPECT_EQ(ReadFileBytes(dir / "a.log"), "12");
}

TEST(Files, DirectoriesCopiesAndDeletes)
{
    TempDir dir;
    std::string sub = dir.text() + "\\新建";
    EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    // A second create of the same folder fails rather than succeeding quietly.
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // A trailing separator names the same folder.
    EXPECT_FALSE(CreateDirectoryA((sub + "\\").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // No recursive creation.
    EXPECT_FALSE(CreateDirectoryA((dir.text() + "\\x\\y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    WriteFileBytes(dir / "src.css", "body{}");
    std::string src = dir.text() + "\\src.css";
    std::string dst = sub + "\\\\copy.css"; // a doubled separator is accepted
    // The target already holds a longer text, so the check shows the copy replaces it whole
    // instead of overwriting its start.
    WriteFileBytes(dir / "新建/copy.css", "old and longer");
    EXPECT_TRUE(CopyFileA(src.c_str(), dst.c_str(), FALSE));
    EXPECT_EQ(ReadFileBytes(dir / "新建/copy.css"), "body{}");
    // With failIfExists the now existing target is refused.
    EXPECT_FALSE(CopyFileA(src.c_str(), dst.c_str(), TRUE));
    EXPECT_FALSE(CopyFileA((dir.text() + "\\missing.css").c_str(), dst.c_str(), FALSE));

    EXPECT_TRUE(DeleteFileA(dst.c_str()));
    // The file is already gone, so a second delete fails.
    EXPECT_FALSE(DeleteFileA(dst.c_str()));
    EXPECT_FALSE(DeleteFileA(sub.c_str())); // folders are not files
}

TEST(Files, ModuleFileNameCanBeInjected)
{
    char buf[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    ASSERT_GT(n, 0u);
    // Without an override the real path is returned in '/' form, holding no backslash.
    EXPECT_EQ(buf[0], '/'); // the real path, with '/'
    EXPECT_EQ(std::string(buf, n).find('\\'), std::string::npos);
    platform::SetModuleFileNameOverride("/a/b/skarrow");
    n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    EXPECT_EQ(std::string(buf, n), "/a/b/skarrow");
    // Clearing the override lets later tests see the real path again.
    platform::SetModuleFileNameOverride(nullptr);
}

TEST(CFile, CreateTruncatesAndAppendsAtEnd)
{
    TempDir dir;
    WriteFileBytes(dir / "p.html", "previous content");
    std::string path = dir.text() + "\\p.html";
    CFile f;
    // modeCreate empties the previous content, so only what is written below remains.
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_TRUE(f.Write("ab", 2));
    // Seeking to the end after two bytes leaves the position at 2, so the next write follows them.
    f.Seek(0, CFile::end);
    EXPECT_TRUE(f.Write("cd", 2));
    f.Close();
    EXPECT_EQ(ReadFileBytes(dir / "p.html"), "abcd");
    // A folder cannot be opened as a file.
    EXPECT_FALSE(f.Open(dir.text().c_str(), CFile::modeCreate | CFile::modeWrite));
}

} // namespace
