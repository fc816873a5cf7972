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
