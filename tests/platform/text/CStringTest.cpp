/*
 * Checks CString's formatting, byte-offset search and replace, clamped slicing, raw buffer access
 * and CStringArray's Add, GetSize and RemoveAll.
 */
#include "platform/text/CString.h"

#include <gtest/gtest.h>

namespace {

TEST(CString, FormatHasNoLengthLimit)
{
    CString s;
    s.Format("%s-%d", std::string(5000, 'x').c_str(), 42);
    // 5000 x's plus "-42" gives 5003 characters.
    EXPECT_EQ(s.GetLength(), 5003);
    EXPECT_EQ(s.Right(3), "-42");
}

TEST(CString, SearchesGoByWholeCharacters)
{
    // 共 is E5 85 B1: no search or replacement touches its bytes.
    CString s("共a\\b共");
    // 共 takes bytes 0 to 2 and 'a' byte 3, so the backslash sits at byte 4 in both directions.
    EXPECT_EQ(s.Find('\\'), 4);
    EXPECT_EQ(s.ReverseFind('\\'), 4);
    EXPECT_EQ(s.Find("\x85"), -1);
    EXPECT_EQ(s.Replace('\\', '/'), 1);
    EXPECT_EQ(s.Replace("\xB1", "x"), 0);
    EXPECT_EQ(s, CString("共a/b共"));
}

TEST(CString, SlicesClampToTheText)
{
    CString s("abcdef");
    EXPECT_EQ(s.Left(2), "ab");
    // Counts below zero and starts past the end both give an empty string.
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Mid(4), "ef");
    EXPECT_EQ(s.Mid(10), "");
    EXPECT_EQ(s.Mid(1, 2), "bc");
    EXPECT_EQ(s.Right(10), "abcdef");
    // Delete returns the new length: 6 minus 2 is 4.
    EXPECT_EQ(s.Delete(1, 2), 4);
    EXPECT_EQ(s, "adef");
}

TEST(CString, BufferAccess)
{
    CString s;
    char* p = s.GetBuffer(10);
    // GetBuffer(10) leaves room for 10 characters plus the terminator, hence 11.
    std::snprintf(p, 11, "hello");
    s.ReleaseBuffer();
    EXPECT_EQ(s, "hello");
    p = s.GetBuffer(10);
    // An explicit length cuts the "hello" still in the buffer down to two characters.
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, "he");
}

TEST(CStringArray, AddAndRemove)
{
    CStringArray a;
    EXPECT_EQ(a.Add("x"), 0);
    EXPECT_EQ(a.Add("y"), 1);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a[1], "y");
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
}

} // namespace
