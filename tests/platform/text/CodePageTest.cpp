#include "platform/text/CodePage.h"
#include "platform/text/Printf.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, LiteralsAreUtf8AndRoundTripThroughUtf16)
{
    // "共" is E5 85 B1 in UTF-8 under every compiler.
    EXPECT_EQ(std::string("共"), std::string("\xE5\x85\xB1"));
    std::u16string wide = codepage::Utf8ToWide("江南旧梦");
    EXPECT_EQ(wide, u"江南旧梦");
    EXPECT_EQ(codepage::WideToUtf8(wide), "江南旧梦");
    // Bytes that are no UTF-8 and lone surrogates become U+FFFD.
    EXPECT_EQ(codepage::Utf8ToWide("a\xFF"
                                   "b"),
              u"a\uFFFDb");
    EXPECT_EQ(codepage::WideToUtf8(std::u16string{u'a', 0xD800, u'b'}), "a\uFFFDb");
}

TEST(CodePage, Gb18030CarriesEveryCharacter)
{
    // U+20BB7 (outside the BMP) and the euro sign: nothing becomes '?'.
    struct Case {
        std::u16string wide;
        std::string gb18030;
    } cases[] = {
        {u"共", "\xB9\xB2"},
        {u"a：", "a\xA3\xBA"},
        {u"€", "\xA2\xE3"},
        {u"\U00020BB7", "\x95\x34\xB2\x35"},
    };
    for (const Case& c : cases) {
        const std::string utf8 = codepage::WideToUtf8(c.wide);
        EXPECT_EQ(codepage::WideToGb18030(c.wide), c.gb18030) << utf8;
        EXPECT_EQ(codepage::Gb18030ToWide(c.gb18030), c.wide) << utf8;
        EXPECT_EQ(codepage::Utf8ToGb18030(utf8), c.gb18030) << utf8;
        EXPECT_EQ(codepage::Gb18030ToUtf8(c.gb18030), utf8) << utf8;
    }
    // A byte that is no GB18030 becomes U+FFFD.
    EXPECT_EQ(codepage::Gb18030ToUtf8("a\x80"), "a\uFFFD");
}

struct FindCase {
    const char* name;
    std::string text;
    std::string needle;
    int start;
    int expected;
};

class CharacterFind : public testing::TestWithParam<FindCase> {};

TEST_P(CharacterFind, NeverMatchesInsideACharacter)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(codepage::Find(c.text, c.needle, c.start), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterFind,
    testing::Values(FindCase{"colon of a full-width pair", "作者：雨巷", "：", 0, 6},
                    // 共 is E5 85 B1, 八 E5 85 AB: a needle made of their inner bytes.
                    FindCase{"needle straddling two characters", "共八", "\xB1\xE5", 0, -1},
                    FindCase{"continuation bytes of a character", "共", "\x85\xB1", 0, -1},
                    FindCase{"start inside a character moves to the next", "共a共", "共", 1, 4},
                    // A GBK character's bytes in UTF-8 text (81 5C: "\\" as its trail
                    // byte) are stray bytes: the "\\" is one.
                    FindCase{"backslash behind a stray byte", "\x81\\x", "\\", 0, 1},
                    // A lead byte whose sequence is cut short takes no ASCII in.
                    FindCase{"ASCII after a cut sequence", "\xE5|", "|", 0, 1},
                    FindCase{"empty needle", "ab", "", 1, 1}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(CodePage, ReverseFindAndFindOneOfSkipCharactersOutsideAscii)
{
    EXPECT_EQ(codepage::ReverseFindChar("a/b共/", '/'), 6);
    EXPECT_EQ(codepage::ReverseFindChar("共", '\xB1'), -1);
    EXPECT_EQ(codepage::FindOneOf("共八|x:", "\x85|:", 0), 6);
    EXPECT_EQ(codepage::FindOneOf("共八|x:", "|:", 7), 8);
}

TEST(CodePage, CharLengthFollowsTheLeadByte)
{
    struct Case {
        std::string text;
        int length;
    } cases[] = {
        {"a", 1},
        {"共", 3},
        {"\xC2\xA0", 2},
        {"😀", 4},
        {"\xE5\x85", 2},
        {"\xE5"
         "a",
         1},
        {"\x85", 1},
        {"\xFF\x85", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codepage::CharLength(c.text, 0), c.length) << c.text;
}

TEST(CodePage, DecodeCharsetLabels)
{
    std::u16string out;
    const std::string gbk = "\xB9\xB2"; // 共
    for (const char* label : {"gb2312", "GBK", "gb18030", " GB2312 "}) {
        ASSERT_TRUE(codepage::DecodeCharset(gbk, label, out)) << label;
        EXPECT_EQ(out, u"共") << label;
    }
    ASSERT_TRUE(codepage::DecodeCharset("共", "utf-8", out));
    EXPECT_EQ(out, u"共");
    EXPECT_FALSE(codepage::DecodeCharset("x", "no-such-charset", out));
}

} // namespace
