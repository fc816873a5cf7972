// The picture folder's index on disk: names that outlive the run, an index
// that grows by appended lines, and one whose last line was cut short.
#include "output/PictureIndex.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kIndex = ".skarrow-index.tsv";

// The number of lines of text that start with prefix.
int LinesStarting(const std::string& text, const std::string& prefix)
{
    int count = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (text.compare(pos, prefix.size(), prefix) == 0)
            ++count;
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return count;
}

TEST(PictureIndex, NamesOutliveTheRunAndLaterPagesAddLines)
{
    TempDir dir;
    const CString folder(dir.ansi().c_str());
    {
        PictureIndex index;
        index.Use(folder);
        EXPECT_EQ(index.NameFor("http://a.example/x/1.jpg", "1.jpg"), "1.jpg");
        ASSERT_TRUE(index.Save());
        const std::string first = ReadFileBytes(dir / kIndex);
        // A later page's picture of the same name gets its own name, and
        // the index grows by that one line.
        const CString other = index.NameFor("http://b.example/y/1.jpg", "1.jpg");
        EXPECT_NE(other, "1.jpg");
        ASSERT_TRUE(index.Save());
        const std::string second = ReadFileBytes(dir / kIndex);
        EXPECT_EQ(second.substr(0, first.size()), first);
        EXPECT_EQ(second.substr(first.size()),
                  std::string(other.GetString()) + "\thttp://b.example/y/1.jpg\n");
    }
    // Another run reads both names back; its new picture is added after them.
    PictureIndex again;
    again.Use(folder);
    EXPECT_EQ(again.NameFor("http://a.example/x/1.jpg", "1.jpg"), "1.jpg");
    const CString other = again.NameFor("http://b.example/y/1.jpg", "1.jpg");
    EXPECT_NE(other, "1.jpg");
    EXPECT_EQ(again.NameFor("http://c.example/2.jpg", "2.jpg"), "2.jpg");
    ASSERT_TRUE(again.Save());
    const std::string text = ReadFileBytes(dir / kIndex);
    EXPECT_EQ(LinesStarting(text, "#"), 1);
    EXPECT_EQ(LinesStarting(text, "1.jpg\t"), 1);
    EXPECT_EQ(LinesStarting(text, "2.jpg\t"), 1);
}

TEST(PictureIndex, ALineCutShortByACrashIsPassedOverAndTheIndexWrittenWholeAgain)
{
    TempDir dir;
    const CString folder(dir.ansi().c_str());
    WriteFileBytes(dir / kIndex, "# skarrow picture index: file name<TAB>address\n"
                                 "1.jpg\thttp://a.example/1.jpg\n"
                                 "1.jpg\thttp://b.example/1.jpg\n" // a name taken: ignored
                                 "3.jpg\thttp://c.exa");           // cut short
    PictureIndex index;
    index.Use(folder);
    EXPECT_EQ(index.NameFor("http://a.example/1.jpg", "1.jpg"), "1.jpg");
    // The cut line named nothing: 3.jpg is free for whoever asks first.
    EXPECT_EQ(index.NameFor("http://d.example/3.jpg", "3.jpg"), "3.jpg");
    ASSERT_TRUE(index.Save());
    const std::string text = ReadFileBytes(dir / kIndex);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("c.exa"), std::string::npos) << text;
    EXPECT_EQ(LinesStarting(text, "3.jpg\thttp://d.example/3.jpg\n"), 1) << text;
    EXPECT_EQ(LinesStarting(text, "1.jpg\thttp://a.example/1.jpg\n"), 1) << text;
}

} // namespace
