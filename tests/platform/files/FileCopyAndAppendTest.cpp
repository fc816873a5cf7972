// Copies onto an existing file and appends through CFile: the cases the
// page writer meets on every page (stylesheets copied beside the pages,
// pieces appended at the end of the page file).
#include "platform/files/CFile.h"
#include "platform/files/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(FileCopy, OntoItselfFailsAndLeavesTheFileWhole)
{
    // The default save folder is the program's own, where the stylesheets
    // lie: copying a stylesheet "beside the page" names the source itself,
    // also through a doubled separator or a "." in the path.
    TempDir dir;
    WriteFileBytes(dir / "page4.css", "body{color:#000}");
    const std::string source = dir.text() + "\\page4.css";
    for (const std::string& target :
         {source, dir.text() + "\\\\page4.css", dir.text() + "\\.\\page4.css"}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(CopyFileA(source.c_str(), target.c_str(), FALSE));
        EXPECT_EQ(ReadFileBytes(dir / "page4.css"), "body{color:#000}");
    }
}

TEST(FileCopy, OverwritesWhateverTheTargetHeld)
{
    struct Case {
        const char* name;
        const char* target; // bytes in the target before the copy
    };
    const char* const source = "a{}\r\nb{}";
    for (const Case& c :
         {Case{"identical", "a{}\r\nb{}"}, Case{"same size", "a{}\r\nc{}"}, Case{"shorter", "a{}"},
          Case{"longer", "a{}\r\nb{}\r\nc{}"}, Case{"empty", ""}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFileBytes(dir / "src.css", source);
        WriteFileBytes(dir / "dst.css", c.target);
        EXPECT_TRUE(CopyFileA((dir.text() + "\\src.css").c_str(),
                              (dir.text() + "\\dst.css").c_str(), FALSE));
        EXPECT_EQ(ReadFileBytes(dir / "dst.css"), source);
        EXPECT_EQ(ReadFileBytes(dir / "src.css"), source);
        // failIfExists still refuses an existing target, identical or not.
        EXPECT_FALSE(CopyFileA((dir.text() + "\\src.css").c_str(),
                               (dir.text() + "\\dst.css").c_str(), TRUE));
    }
}

TEST(FileAppend, SeekToTheEndFollowsEveryWrite)
{
    TempDir dir;
    const std::string path = dir.text() + "\\page.html";
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(file.Seek(0, CFile::end), 0);
    EXPECT_TRUE(file.Write("<html>", 6));
    EXPECT_EQ(file.Seek(0, CFile::end), 6);
    EXPECT_TRUE(file.Write("<body>", 6));
    EXPECT_EQ(file.Seek(0, CFile::end), 12);
    // Back to the start, overwrite, then to the end again: the end is where
    // the file ends, not where the last write stopped.
    EXPECT_EQ(file.Seek(0, CFile::begin), 0);
    EXPECT_TRUE(file.Write("<HTML>", 6));
    EXPECT_EQ(file.Seek(0, CFile::end), 12);
    EXPECT_TRUE(file.Write("</body>", 7));
    EXPECT_EQ(file.Seek(0, CFile::end), 19);
    file.Close();
    EXPECT_EQ(ReadFileBytes(dir / "page.html"), "<HTML><body></body>");

    // Opened without emptying it: the end is the file's end.
    ASSERT_TRUE(
        file.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_EQ(file.Seek(0, CFile::end), 19);
    EXPECT_TRUE(file.Write("x", 1));
    EXPECT_EQ(file.Seek(0, CFile::end), 20);
    file.Close();
    EXPECT_EQ(ReadFileBytes(dir / "page.html"), "<HTML><body></body>x");

    // Emptied again by the next open.
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(file.Seek(0, CFile::end), 0);
    file.Close();
    EXPECT_EQ(std::filesystem::file_size(dir / "page.html"), 0u);
}

} // namespace
