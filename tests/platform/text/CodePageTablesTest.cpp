// The GB18030 conversions take a fast way for text made of ASCII and
// double-byte characters and the general converter for anything else. Both
// ways must give the same result: text converted in one piece (which may
// take the general way because of one character) equals the same text
// converted character by character (each piece taking its own way).
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A character that sends a whole text the general way: a four-byte
// GB18030 sequence (U+20000) and, as UTF-16, its surrogate pair.
const std::string kFourByte = codepage::WideToGb18030(u"\U00020000");

TEST(CodePageTables, EveryDoubleByteCodeDecodesAloneAsInAnyText)
{
    ASSERT_EQ(kFourByte.size(), 4u);
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            const std::u16string alone = codepage::Gb18030ToWide(code);
            const std::u16string inText = codepage::Gb18030ToWide("a" + code + kFourByte);
            ASSERT_EQ(inText.substr(0, 1 + alone.size()), u"a" + alone)
                << std::hex << lead << " " << trail;
            // Back again, alone and beside a character of the general way.
            ASSERT_EQ(codepage::WideToGb18030(alone), code) << std::hex << lead << " " << trail;
            ASSERT_EQ(codepage::WideToGb18030(alone + u"\U00020000"), code + kFourByte);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 126 * 190);
}

TEST(CodePageTables, EveryBmpCharacterEncodesAloneAsInAnyText)
{
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const std::u16string one(1, static_cast<char16_t>(c));
        const std::string alone = codepage::WideToGb18030(one);
        ASSERT_EQ(codepage::WideToGb18030(one + u"\U00020000"), alone + kFourByte)
            << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(codepage::Gb18030ToWide(alone + kFourByte),
                  codepage::Gb18030ToWide(alone) + u"\U00020000")
            << std::hex << static_cast<unsigned>(c);
    }
}

TEST(CodePageTables, MixedTextsConvertAsTheirPieces)
{
    // Random texts of ASCII, double-byte codes, four-byte sequences and
    // bytes that are no character; whole against piece by piece.
    std::mt19937 random(20101103);
    for (int n = 0; n < 20000; ++n) {
        std::vector<std::string> pieces;
        const int length = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < length; ++i) {
            switch (random() % 4) {
            case 0:
                pieces.push_back(std::string(1, static_cast<char>(0x20 + random() % 0x5F)));
                break;
            case 1:
            case 2:
                pieces.push_back({static_cast<char>(0x81 + random() % 0x7E),
                                  static_cast<char>(0x80 + random() % 0x7F)});
                break;
            default:
                pieces.push_back(random() % 2 ? kFourByte : std::string("\x80"));
                break;
            }
        }
        std::string whole;
        std::u16string byPiece;
        for (const std::string& piece : pieces) {
            whole += piece;
            byPiece += codepage::Gb18030ToWide(piece);
        }
        ASSERT_EQ(codepage::Gb18030ToWide(whole), byPiece) << n;
        std::string back;
        for (const std::string& piece : pieces)
            back += codepage::WideToGb18030(codepage::Gb18030ToWide(piece));
        ASSERT_EQ(codepage::WideToGb18030(byPiece), back) << n;
    }
}

} // namespace
