// Building the DOM from the parser's output. Every text (element names,
// attribute values, texts, comments) passes from the parser's UTF-8 into
// UTF-16: characters of every length, the supplementary planes as surrogate
// pairs, and what a page may hold that is no character at all. And however
// deep a page nests its markup, the tree stays shallow enough for every
// walk over it.
#include "platform/dom/DomBuilder.h"
#include "platform/dom/DomSerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

DomNode* Body(const DomNode& document)
{
    std::vector<DomNode*> all;
    document.CollectElements(all);
    for (DomNode* e : all) {
        if (e->Is(u"body"))
            return e;
    }
    return nullptr;
}

TEST(DomTextDecoding, CharactersOfEveryLengthSurviveTheParse)
{
    struct Case {
        const char16_t* html; // the page's body, as decoded from its charset
        const char16_t* dom;  // the body's markup as the DOM gives it back
    };
    const Case cases[] = {
        {u"a\u00E9\u4E2D\U0001F600z", u"a\u00E9\u4E2D\U0001F600z"},
        {u"<p title='\u00E9\u4E2D\U0001F600'>x</p>", u"<p title=\"\u00E9\u4E2D\U0001F600\">x</p>"},
        {u"<!--\u4E2D\U00010000-->", u"<!--\u4E2D\U00010000-->"},
        {u"\U0010FFFD\uFFFD\u0800\u07FF\u00A1", u"\U0010FFFD\uFFFD\u0800\u07FF\u00A1"},
        // A lone surrogate in the decoded page, and references to a
        // surrogate or beyond Unicode: each is one U+FFFD.
        {u"a\xD800"
         u"b\xDC00"
         u"c",
         u"a\uFFFDb\uFFFDc"},
        {u"&#xD800;&#x110000;&#128512;", u"\uFFFD\uFFFD\U0001F600"},
        {u"<x-\u4E2D>t</x-\u4E2D>", u"<x-\u4E2D>t</x-\u4E2D>"},
    };
    for (const Case& c : cases) {
        auto document = DomBuilder::Parse(std::u16string(u"<body>") + c.html);
        DomNode* body = Body(*document);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(DomSerializer::InnerHtml(*body), c.dom);
    }
}

int Depth(const DomNode& node)
{
    int deepest = 0;
    for (const auto& child : node.children())
        deepest = std::max(deepest, Depth(*child));
    return deepest + 1;
}

TEST(DomBuilding, DeepNestingIsCutAndKeepsEverythingInOrder)
{
    struct Case {
        int levels; // nested elements around the text
        bool cut;   // deeper than browsers nest
    };
    for (const Case& c : {Case{100, false}, Case{505, false}, Case{520, true}, Case{5000, true}}) {
        SCOPED_TRACE(c.levels);
        std::u16string html = u"<body><p>first</p>";
        for (int i = 0; i < c.levels; ++i)
            html +=
                u"<div class=d" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u">";
        html += u"deep";
        for (int i = 0; i < c.levels; ++i)
            html += u"</div>";
        html += u"<p>last</p>";
        auto document = DomBuilder::Parse(html);
        DomNode* body = Body(*document);
        ASSERT_NE(body, nullptr);
        EXPECT_LE(Depth(*body), 512);
        if (!c.cut) {
            EXPECT_EQ(Depth(*body), c.levels + 2);
        }
        // Nothing is lost and the order stays: every div, then the text,
        // then what follows them.
        const std::u16string markup = DomSerializer::InnerHtml(*body);
        EXPECT_EQ(markup.rfind(u"<p>first</p>", 0), 0u);
        std::size_t divs = 0;
        for (std::size_t at = markup.find(u"<div "); at != std::u16string::npos;
             at = markup.find(u"<div ", at + 1))
            ++divs;
        EXPECT_EQ(divs, static_cast<std::size_t>(c.levels));
        const std::size_t deep = markup.find(u"deep");
        ASSERT_NE(deep, std::u16string::npos);
        EXPECT_GT(deep, markup.rfind(u"<div "));
        EXPECT_GT(markup.find(u"<p>last</p>"), deep);
    }
}

} // namespace

namespace {

// The markup of a saved page: what runs, embeds or redirects is left out,
// everything else is written as the DOM gives it back.
TEST(DomInertMarkup, ScriptsHandlersFramesRefreshAndBaseAreLeftOut)
{
    struct Case {
        const char16_t* html;  // the page's body
        const char16_t* saved; // the body's inert markup
    };
    const Case cases[] = {
        {u"a<script>x()</script>b", u"<body>ab</body>"},
        {u"<p onclick=\"x()\" ONMOUSEOVER=y() class=c style=\"color:red\">t</p>",
         u"<body><p class=\"c\" style=\"color:red\">t</p></body>"},
        {u"<img src=\"p.jpg\" onerror=\"x()\" alt=\"javascript: is text\">",
         u"<body><img src=\"p.jpg\" alt=\"javascript: is text\"></body>"},
        {u"<a href=\"javascript:x()\">go</a><a href=\" JaVa&#9;Script:x()\">go2</a>",
         u"<body><a>go</a><a>go2</a></body>"},
        {u"<a href=\"vbscript:x\">v</a><a href=\"http://h.test/\">h</a><a href=\"#t\">t</a>",
         u"<body><a>v</a><a href=\"http://h.test/\">h</a><a href=\"#t\">t</a></body>"},
        {u"<form action=\"javascript:x()\"><button formaction=\"javascript:y()\">b</button></form>",
         u"<body><form><button>b</button></form></body>"},
        {u"<iframe src=\"f.html\">fallback</iframe>x", u"<body>x</body>"},
        {u"<object data=\"o.swf\"><param name=a value=b>alt</object><embed src=\"e.swf\">y",
         u"<body>y</body>"},
        {u"<applet code=a>j</applet><frameset><frame src=f></frameset>z", u"<body>z</body>"},
        {u"m<meta http-equiv=\" REFRESH \" content=\"0;url=http://h.test/\">"
         u"<meta http-equiv=\"content-language\" content=\"zh\">",
         u"<body>m<meta http-equiv=\"content-language\" content=\"zh\"></body>"},
        {u"<base href=\"http://h.test/\">w", u"<body>w</body>"},
        {u"<noscript><p>shown</p></noscript>", u"<body><p>shown</p></body>"},
        {u"<svg><script>x()</script><a xlink:href=\"javascript:x()\"><text>s</text></a>"
         u"<set attributeName=\"href\" to=\"javascript:x()\"></set>"
         u"<animate values=\"#a;javascript:x()\"></animate></svg>",
         u"<body><svg><a><text>s</text></a><set attributeName=\"href\"></set>"
         u"<animate></animate></svg></body>"},
        {u"s<style>p{color:red}</style><link rel=stylesheet href=s.css><p style=\"x\">k</p>",
         u"<body>s<style>p{color:red}</style><link rel=\"stylesheet\" href=\"s.css\">"
         u"<p style=\"x\">k</p></body>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.html, c.html + std::char_traits<char16_t>::length(c.html)));
        std::unique_ptr<DomNode> document = DomBuilder::Parse(c.html);
        DomNode* body = Body(*document);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(DomSerializer::InertOuterHtml(*body), c.saved);
    }
}

TEST(DomInertMarkup, ALeftOutNodeGivesNothingAndTheOrdinaryMarkupKeepsAll)
{
    std::unique_ptr<DomNode> document =
        DomBuilder::Parse(u"<head><script>x()</script><meta http-equiv=refresh content=0>"
                          u"<title>t</title></head><body onload=\"x()\">b</body>");
    std::vector<DomNode*> all;
    document->CollectElements(all);
    for (DomNode* e : all) {
        if (e->Is(u"script") || e->Is(u"meta")) {
            EXPECT_EQ(DomSerializer::InertOuterHtml(*e), u"");
        }
        if (e->Is(u"head")) {
            EXPECT_EQ(DomSerializer::InertOuterHtml(*e), u"<head><title>t</title></head>");
        }
        if (e->Is(u"body")) {
            EXPECT_EQ(DomSerializer::InertOuterHtml(*e), u"<body>b</body>");
            EXPECT_EQ(DomSerializer::OuterHtml(*e), u"<body onload=\"x()\">b</body>");
        }
    }
}

} // namespace
