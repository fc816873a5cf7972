// Charset detection of fetched pages.
#include "platform/codec/HtmlCharsetSniffer.h"

#include <gtest/gtest.h>

namespace {

// The cases rank the evidence: a byte-order mark beats the header, the header beats a meta tag,
// and a meta tag (charset or http-equiv, either attribute order) counts only outside comments and
// near the start; a meta after 1100 blanks is ignored, an unknown header label is passed over, and
// with no evidence the bytes read as gb18030.
TEST(CharsetSniffer, OrderOfEvidence)
{
    std::string gbk = "\xC4\xE3\xBA\xC3"; // 你好 in GBK
    std::string utf8 = "\xE4\xBD\xA0\xE5\xA5\xBD";
    struct Case {
        std::string bytes;
        const char* contentType;
        const char* label;
    } cases[] = {
        {"\xEF\xBB\xBF" + utf8, "text/html; charset=gbk", "utf-8"},
        {"<meta charset=gbk>" + utf8, "text/html; charset=\"UTF-8\"", "utf-8"},
        {"<meta charset=\"gb2312\">" + gbk, "text/html", "gb2312"},
        {"<META http-equiv=Content-Type content=\"text/html; charset=GBK\">" + gbk, "", "gbk"},
        {"<meta content='text/html; charset=utf-8' http-equiv='content-type'>" + utf8, "", "utf-8"},
        {"<!-- <meta charset=utf-8> -->" + gbk, "", "gb18030"},
        {std::string(1100, ' ') + "<meta charset=utf-8>" + gbk, "", "gb18030"},
        {gbk, "", "gb18030"},
        {"<meta charset=utf-8>" + utf8, "text/html; charset=no-such-thing", "utf-8"},
    };
    for (const auto& c : cases) {
        std::string used;
        // Decode reports its chosen label through used, and the text check catches a right label
        // with wrong decoding.
        std::u16string text = HtmlCharsetSniffer::Decode(c.bytes, c.contentType, &used);
        EXPECT_EQ(used, c.label) << c.bytes;
        EXPECT_NE(text.find(u"你好"), std::u16string::npos) << c.bytes;
    }
}

} // namespace
