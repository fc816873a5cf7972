// Rendered text and markup of DOM nodes.
#include "platform/dom/DomBuilder.h"
#include "platform/dom/DomSerializer.h"
#include "platform/dom/DomTextRenderer.h"
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Returns the first element named body in the document's element list, or nullptr if the parse
// produced none.
const DomNode* BodyOf(const DomNode& document)
{
    std::vector<DomNode*> all;
    document.CollectElements(all);
    for (const DomNode* e : all) {
        if (e->Is(u"body"))
            return e;
    }
    return nullptr;
}

struct TextCase {
    const char16_t* html;
    const char16_t* text;
};

// Blocks are split by CR LF and paragraphs by a blank line; blank runs collapse and are trimmed,
// and a br closing a block adds no line. Script, style, hidden and display:none (in any case) give
// nothing, and neither do form controls or alt text. pre keeps its blanks, cells join by tab and
// rows by CR LF, and no-break and ideographic spaces stay.
TEST(InnerText, RenderedTextRules)
{
    const TextCase cases[] = {
        {u"<div>a</div><div>b</div>", u"a\r\nb"},
        {u"a<br>b", u"a\r\nb"},
        {u"a<br><br>b", u"a\r\n\r\nb"},
        {u"<p>a</p><p>b</p>", u"a\r\n\r\nb"},
        {u"  a \n\t b  ", u"a b"},
        {u"<div>a<br></div><div>b</div>", u"a\r\nb"},
        {u"a<script>x()</script><style>p{}</style>b", u"ab"},
        {u"a<svg><script>x()</script><style>p{}</style><text>t</text></svg>b", u"atb"},
        {u"<span hidden>x</span>y<span style='DISPLAY: none'>z</span>", u"y"},
        {u"<pre>a\n  b</pre>", u"a\r\n  b"},
        {u"<table><tr><td> a </td><td>b</td></tr><tr><td>c</td></tr></table>", u"a\tb\r\nc"},
        {u"x&nbsp;&nbsp;y\u3000z", u"x\u00A0\u00A0y\u3000z"},
        {u"<b>a</b> <i>b</i>", u"a b"},
        {u"<ul><li>a</li><li>b</li></ul>", u"a\r\nb"},
        {u"a<input value=v><textarea>t</textarea><img alt=i>b", u"ab"},
        {u"<div>\n  <span>a</span>\n</div>\n<div> b </div>", u"a\r\nb"},
    };
    for (const auto& c : cases) {
        // The body prefix makes the parser place the case inside body, where BodyOf finds it.
        auto doc = DomBuilder::Parse(std::u16string(u"<body>") + c.html);
        const DomNode* body = BodyOf(*doc);
        ASSERT_NE(body, nullptr);
        // The html goes to UTF-8 so a failure prints readable text.
        EXPECT_EQ(DomTextRenderer::InnerText(*body), c.text) << codepage::WideToUtf8(c.html);
    }
}

TEST(Serializer, StandardHtml)
{
    // Names come out lowercase and attribute values double-quoted, with only the quote escaped
    // there; & in text is escaped, script text stays raw, void elements lose their slash, and the
    // parser supplies tbody and closing tags.
    const TextCase cases[] = {
        {u"<P CLASS=x>a & b</P>", u"<p class=\"x\">a &amp; b</p>"},
        {u"<IMG SRC=a.jpg BORDER=0>", u"<img src=\"a.jpg\" border=\"0\">"},
        {u"<a title='say \"hi\" <b>'>x</a>", u"<a title=\"say &quot;hi&quot; <b>\">x</a>"},
        {u"<script>if (a<b) x=\"&amp;\"</script>", u"<script>if (a<b) x=\"&amp;\"</script>"},
        {u"x&nbsp;&lt;y&gt;", u"x&nbsp;&lt;y&gt;"},
        {u"a<br/>b<HR>", u"a<br>b<hr>"},
        {u"<!-- c -->", u"<!-- c -->"},
        {u"<div><unknownTag Data-X=1>z</unknownTag></div>",
         u"<div><unknowntag data-x=\"1\">z</unknowntag></div>"},
        {u"<table><tr><td>1</table>", u"<table><tbody><tr><td>1</td></tr></tbody></table>"},
    };
    for (const auto& c : cases) {
        auto doc = DomBuilder::Parse(std::u16string(u"<body>") + c.html);
        const DomNode* body = BodyOf(*doc);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(DomSerializer::InnerHtml(*body), c.text) << codepage::WideToUtf8(c.html);
    }
}

} // namespace
