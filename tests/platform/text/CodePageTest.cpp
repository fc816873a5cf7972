#include "platform/text/CodePage.h"
#include "platform/text/CString.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, LiteralsAreAnsiAndRoundTripThroughUtf16)
{
    // "共" is B9 B2 in GBK.
    EXPECT_EQ(std::string("共"), std::string("\xB9\xB2"));
    std::u16string wide = codepage::AnsiToWide("江南旧梦");
    EXPECT_EQ(wide, u"江南旧梦");
    EXPECT_EQ(codepage::WideToAnsi(wide), "江南旧梦");
}

TEST(CodePage, CharactersOutsideGbkSurviveAsFourByteSequences)
{
    // U+20BB7 (outside the BMP) and the euro sign: nothing becomes '?'.
    std::u16string wide = u"\U00020BB7€a";
    std::string ansi = codepage::WideToAnsi(wide);
    EXPECT_EQ(ansi.find('?'), std::string::npos);
    EXPECT_EQ(codepage::AnsiToWide(ansi), wide);
}

TEST(CodePage, PlatformConversionContract)
{
    const char* text = "a共";
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 3); // with the NUL
    WCHAR buf[8] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 3, buf, 8), 2);
    EXPECT_EQ(std::u16string(buf, 2), u"a共");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 3, buf, 1), 0); // too small
    char out[8] = {};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a共", 2, out, 8, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(out, 3), text);
}

struct FindCase {
    const char* name;
    std::string text;
    std::string needle;
    int start;
    int expected;
};

class DoubleByteFind : public testing::TestWithParam<FindCase> {};

TEST_P(DoubleByteFind, NeverMatchesInsideACharacter)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(codepage::Find(c.text, c.needle, c.start), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleByteFind,
    testing::Values(
        // 81 5C and 81 7C are double-byte characters whose trail bytes are
        // the codes of "\\" and "|".
        FindCase{"backslash trail byte", "\x81\x5C", "\\", 0, -1},
        FindCase{"real backslash after it", "\x81\x5C\\x", "\\", 0, 2},
        FindCase{"vertical bar trail byte", "\x81\x7C|", "|", 0, 2},
        FindCase{"colon of a full-width pair", "作者：雨巷", "：", 0, 4},
        FindCase{"needle straddling two characters", "\xB9\xB2\xB9\xB2", "\xB2\xB9", 0, -1},
        FindCase{"start inside a character moves to the next", "共a共", "共", 1, 3},
        FindCase{"four-byte sequence hides ASCII digits",
                 "\x81\x30\x81\x30"
                 "0",
                 "0", 0, 4},
        FindCase{"empty needle", "ab", "", 1, 1}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(CodePage, ReverseFindAndFindOneOfSkipTrailBytes)
{
    EXPECT_EQ(codepage::ReverseFindChar("a/b\x81/", '/'), 1);
    EXPECT_EQ(codepage::FindOneOf("\x81\x5C\x81|x:", "\\|:", 0), 5);
}

TEST(CodePage, DecodeCharsetLabels)
{
    std::u16string out;
    std::string gbk = "共";
    for (const char* label : {"gb2312", "GBK", "gb18030", " GB2312 "}) {
        ASSERT_TRUE(codepage::DecodeCharset(gbk, label, out)) << label;
        EXPECT_EQ(out, u"共") << label;
    }
    ASSERT_TRUE(codepage::DecodeCharset("\xE5\x85\xB1", "utf-8", out));
    EXPECT_EQ(out, u"共");
    EXPECT_FALSE(codepage::DecodeCharset("x", "no-such-charset", out));
}

} // namespace
