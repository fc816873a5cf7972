// Saved files are UTF-8, as the page writer's text is: LF in text files, and
// the head of a saved page declaring UTF-8 in place of the forum's charset.
#include "core/save/SavedText.h"

#include <gtest/gtest.h>

namespace {

// Characters outside GBK must pass through unchanged, including the four-byte emoji and the
// extension B ideograph.
TEST(SavedText, EveryCharacterStaysAndTextFilesGetLf)
{
    // Outside GBK too: emoji, a rare CJK ideograph (extension B), a Korean
    // syllable.
    const std::string text = "江南 😀 𠀀 한 \r\n下一行\r\n";
    // Without the text-file flag the bytes come back as they are, CR LF included.
    EXPECT_EQ(saved::FileBytes(text, false), text);
    // With the flag, each CR LF becomes LF.
    EXPECT_EQ(saved::FileBytes(text, true), "江南 😀 𠀀 한 \n下一行\n");
    // A lone CR is no line end.
    EXPECT_EQ(saved::FileBytes("a\rb\r\n", true), "a\rb\n");
}

// A single utf-8 meta goes right after the head's opening tag, and every charset declaration
// inside the head is removed; metas after the head stay. Without a real head the meta is
// prepended, and "<header>" does not count as a head.
TEST(SavedText, HeadDeclaresUtf8)
{
    // In the second row the removed meta leaves the newlines on both sides of it, giving "\n\n".
    struct Case {
        const char* label;
        const char* in;
        const char* out;
    } cases[] = {
        {"http-equiv declaration",
         "<HEAD><TITLE>t</TITLE><META http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=gbk\"><LINK rel=stylesheet href=\"page4.css\"></HEAD>",
         "<HEAD><meta charset=\"utf-8\"><TITLE>t</TITLE><LINK rel=stylesheet "
         "href=\"page4.css\"></HEAD>"},
        {"charset attribute, other metas kept",
         "<head>\n<meta charset='GB2312'>\n<meta name=\"keywords\" content=\"a>b\">\n</head>",
         "<head><meta charset=\"utf-8\">\n\n<meta name=\"keywords\" content=\"a>b\">\n</head>"},
        {"charset only from the HTTP header", "<head><title>t</title></head>",
         "<head><meta charset=\"utf-8\"><title>t</title></head>"},
        {"head with attributes, several declarations",
         "<head lang=zh><META CHARSET=gbk><meta http-equiv=content-type "
         "content='text/html;charset=gb18030'/></head>",
         "<head lang=zh><meta charset=\"utf-8\"></head>"},
        {"metas after the head stay", "<head></head><body><meta charset=x></body>",
         "<head><meta charset=\"utf-8\"></head><body><meta charset=x></body>"},
        {"no head", "<title>t</title>", "<meta charset=\"utf-8\"><title>t</title>"},
        {"<header> is no head", "<header>x</header>", "<meta charset=\"utf-8\"><header>x</header>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saved::DeclareUtf8(c.in), c.out) << c.label;
}

// PageFileBytes combines both steps: pages only get the head rewrite, CR LF in the body stays, and
// a meta in a post is kept. Text files only get LF, and "<head>" stays as text.
TEST(SavedText, WholePageFilesTouchOnlyTheHead)
{
    struct Case {
        const char* label;
        std::string text; // the page as the writer holds it
        bool textFile;
        std::string file;
    } cases[] = {
        {"page: the head's declaration goes, a post's markup and CR LF stay",
         "<html><head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
         "charset=gb2312\">\n<title>江南</title></head><body><div>😀 "
         "<meta charset=gbk>\r\n</div></body></html>",
         false,
         "<html><head><meta charset=\"utf-8\">\n\n<title>江南</title></head><body><div>😀 "
         "<meta charset=gbk>\r\n</div></body></html>"},
        {"page without a head: declared first, the body untouched",
         "<html><body><header></header><meta charset=gbk></body></html>", false,
         "<meta charset=\"utf-8\"><html><body><header></header><meta "
         "charset=gbk></body></html>"},
        {"text: LF, no declaration", "<head>𠀀\r\n=====\r\n", true, "<head>𠀀\n=====\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saved::PageFileBytes(c.text, c.textFile), c.file) << c.label;
}

} // namespace
