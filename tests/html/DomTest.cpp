// The DOM a loaded page answers with, and the text and markup it gives back.
#include "HtmlTestSupport.h"
#include "html/BstrUtil.h"
#include "platform/dom/DomBuilder.h"
#include "platform/dom/DomSerializer.h"
#include "platform/dom/DomTextRenderer.h"
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::CBstr;

// Calls any of the element's string getters through a member pointer and returns the result as a
// CString; a failed call is recorded, but the string is still converted.
CString Text(HRESULT (IHTMLElement::*get)(BSTR*), IHTMLElement* e)
{
    CBstr b;
    EXPECT_EQ((e->*get)(&b), S_OK);
    return BstrToCString(b);
}

// Same as Text but returns the raw UTF-16, for comparing exact code points such as U+00A0.
std::u16string Wide(HRESULT (IHTMLElement::*get)(BSTR*), IHTMLElement* e)
{
    CBstr b;
    EXPECT_EQ((e->*get)(&b), S_OK);
    return std::u16string(platform::BstrView(b));
}

CString Attribute(IHTMLElement* e, const char16_t* name, LONG flags = 0)
{
    CBstr n(SysAllocString(name));
    VARIANT v;
    EXPECT_EQ(e->getAttribute(n, flags, &v), S_OK);
    CString out = v.vt == VT_BSTR ? BstrToCString(v.bstrVal) : CString("<none>");
    VariantClear(&v);
    return out;
}

// Collects the element's direct children by indexing the collection with a VT_I4 number and an
// empty second variant. The caller owns one reference per returned element and releases them with
// ReleaseAll.
std::vector<IHTMLElement*> Children(IHTMLElement* e)
{
    std::vector<IHTMLElement*> out;
    IDispatch* d = nullptr;
    EXPECT_EQ(e->get_children(&d), S_OK);
    IHTMLElementCollection* list = nullptr;
    EXPECT_EQ(d->QueryInterface(IID_IHTMLElementCollection, reinterpret_cast<void**>(&list)), S_OK);
    d->Release();
    LONG n = 0;
    list->get_length(&n);
    for (LONG i = 0; i < n; ++i) {
        VARIANT name, index;
        VariantInit(&name);
        VariantInit(&index);
        name.vt = VT_I4;
        name.lVal = i;
        IDispatch* item = nullptr;
        EXPECT_EQ(list->item(name, index, &item), S_OK);
        IHTMLElement* child = nullptr;
        item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&child));
        item->Release();
        out.push_back(child);
    }
    list->Release();
    return out;
}

// Releases every reference that Children handed out and empties the vector so no released pointer
// stays in it.
void ReleaseAll(std::vector<IHTMLElement*>& v)
{
    for (auto* e : v)
        e->Release();
    v.clear();
}

// The fixture page, loaded from its file, stays loaded for each test.
class FixturePage : public ::testing::Test {
protected:
    // Loads the fixture page through the test host and checks that it was processed exactly once
    // and produced a document.
    void SetUp() override
    {
        m_path = FixturePath("thread-page.html");
        host = TestHost::Make();
        ASSERT_EQ(host->Load(m_path), S_OK);
        ASSERT_EQ(host->processed, 1);
        ASSERT_NE(host->m_document, nullptr);
    }
    // The document is released before the host that holds it.
    void TearDown() override
    {
        host->ReleaseDocument();
        host->Release();
    }
    // Returns null when the id is not found or matches more than one element; the caller releases
    // a non-null result.
    IHTMLElement* Find(const char* id)
    {
        IHTMLElement* e = nullptr;
        EXPECT_EQ(host->FindElement(id, &e), S_OK) << id;
        return e;
    }
    TestHost* host = nullptr;
    std::string m_path;
};

// The navigation block holds seven children, the fourth of which is the EM marking the current
// page.
TEST_F(FixturePage, NavigationBlockByIdWithChildren)
{
    IHTMLElement* nav = Find("pageDivTop");
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(Text(&IHTMLElement::get_tagName, nav), "DIV");
    EXPECT_EQ(Text(&IHTMLElement::get_className, nav), "pages");
    auto kids = Children(nav);
    ASSERT_EQ(kids.size(), 7u);
    const char* tags[] = {"A", "A", "A", "EM", "A", "A", "SPAN"};
    for (std::size_t i = 0; i < kids.size(); ++i)
        EXPECT_EQ(Text(&IHTMLElement::get_tagName, kids[i]), tags[i]) << i;
    EXPECT_EQ(Text(&IHTMLElement::get_className, kids[3]), "current");
    EXPECT_EQ(Text(&IHTMLElement::get_innerText, kids[3]), "2");
    EXPECT_EQ(Text(&IHTMLElement::get_innerText, kids[6]), "共 3 页");
    EXPECT_EQ(Text(&IHTMLElement::get_innerText, kids[1]), "上一页");
    ReleaseAll(kids);
    nav->Release();
}

// The table's cells come back separated by a tab, and the full-width spaces inside a cell are kept
// as they are.
TEST_F(FixturePage, AuthorLineIsCellTextSeparatedByTab)
{
    IHTMLElement* author = Find("firstAuthor");
    ASSERT_NE(author, nullptr);
    EXPECT_EQ(Text(&IHTMLElement::get_tagName, author), "TABLE");
    EXPECT_EQ(Text(&IHTMLElement::get_innerText, author),
              "作者：松间月　回复日期：2011-04-02 09:15:00　\t回复此发言");
    author->Release();
}

TEST_F(FixturePage, PostsTheirTextAndPictures)
{
    IHTMLElement* content = Find("pContentDiv");
    ASSERT_NE(content, nullptr);
    auto kids = Children(content);
    ASSERT_EQ(kids.size(), 10u);
    EXPECT_EQ(Text(&IHTMLElement::get_className, kids[0]), "post");
    EXPECT_EQ(Text(&IHTMLElement::get_innerText, kids[0]),
              "　　溪水从山上下来，推着磨坊的木轮慢慢地转。\r\n\r\n"
              "　　磨坊主人姓陈， 已经七十多岁了。");
    EXPECT_EQ(Text(&IHTMLElement::get_className, kids[2]), "post reply");
    // Compared as UTF-16 because the &nbsp; entities render as U+00A0, not as ordinary spaces.
    EXPECT_EQ(Wide(&IHTMLElement::get_innerText, kids[2]), u"沙发\u00A0&\u00A0好帖");
    // Serialising writes U+00A0 back as &nbsp; and the ampersand as &amp;.
    EXPECT_EQ(Text(&IHTMLElement::get_outerHTML, kids[2]),
              "<div class=\"post reply\">沙发&nbsp;&amp;&nbsp;<b>好帖</b></div>");
    // The hidden post is skipped in the text of what contains it.
    CString all = Text(&IHTMLElement::get_innerText, content);
    EXPECT_EQ(all.Find("隐藏的内容"), -1);
    EXPECT_NE(all.Find("第一段\r\n\r\n第二段"), -1);

    // Pictures of the first post: src resolved against the page's address.
    auto post = Children(kids[0]);
    // The first post's children are a BR, then an IMG, then a BR.
    ASSERT_EQ(post.size(), 3u); // BR IMG BR
    EXPECT_EQ(Text(&IHTMLElement::get_tagName, post[1]), "IMG");
    // With no flags, a root-relative src is resolved against the page's file: address.
    EXPECT_EQ(Attribute(post[1], u"src"), "file:///photo/mill.jpg");
    // With flags 2 the value comes back as written in the page.
    EXPECT_EQ(Attribute(post[1], u"src", 2), "/photo/mill.jpg");
    IHTMLImgElement* image = nullptr;
    ASSERT_EQ(post[1]->QueryInterface(IID_IHTMLImgElement, reinterpret_cast<void**>(&image)), S_OK);
    CBstr src;
    image->get_src(&src);
    EXPECT_EQ(BstrToCString(src), "file:///photo/mill.jpg");
    image->Release();
    // Asking a DIV for the image interface fails and sets the out pointer to null.
    IHTMLImgElement* notImage = nullptr;
    EXPECT_NE(kids[0]->QueryInterface(IID_IHTMLImgElement, reinterpret_cast<void**>(&notImage)),
              S_OK);
    EXPECT_EQ(notImage, nullptr);
    // An absolute src comes back unchanged.
    EXPECT_EQ(Attribute(kids[8], u"src"), "http://img.example.test/photo/abs.jpg");
    ReleaseAll(post);
    ReleaseAll(kids);
    content->Release();
}

TEST_F(FixturePage, SetAttributeShowsInOuterHtml)
{
    IHTMLElement* content = Find("pContentDiv");
    auto kids = Children(content);
    auto post = Children(kids[0]);
    CBstr name(SysAllocString(u"SRC"));
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = platform::BstrFromAnsi("image\\磨坊.jpg");
    // The name is given as "SRC", yet the existing src attribute is replaced in place, keeping its
    // position before border.
    EXPECT_EQ(post[1]->setAttribute(name, value, 0), S_OK);
    VariantClear(&value);
    EXPECT_EQ(Text(&IHTMLElement::get_outerHTML, post[1]),
              "<img src=\"image\\磨坊.jpg\" border=\"0\">");
    // A new attribute is appended in lower case.
    CBstr alt(SysAllocString(u"ALT"));
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"a \"mill\"");
    post[1]->setAttribute(alt, value, 0);
    VariantClear(&value);
    EXPECT_EQ(Text(&IHTMLElement::get_outerHTML, post[1]),
              "<img src=\"image\\磨坊.jpg\" border=\"0\" alt=\"a &quot;mill&quot;\">");
    ReleaseAll(post);
    ReleaseAll(kids);
    content->Release();
}

TEST_F(FixturePage, SharedIdGivesCollectionAndFindElementFails)
{
    // A non-null value that FindElement must overwrite, showing that a failure nulls the out
    // pointer.
    IHTMLElement* e = reinterpret_cast<IHTMLElement*>(1);
    EXPECT_TRUE(FAILED(host->FindElement("adBlock", &e)));
    EXPECT_EQ(e, nullptr);
    IDispatch* d = nullptr;
    // Two elements share this id, so the dispatch lookup returns a collection of both.
    ASSERT_EQ(host->FindElementDispatch("adBlock", &d), S_OK);
    IHTMLElementCollection* list = nullptr;
    ASSERT_EQ(d->QueryInterface(IID_IHTMLElementCollection, reinterpret_cast<void**>(&list)), S_OK);
    LONG n = 0;
    list->get_length(&n);
    EXPECT_EQ(n, 2);
    list->Release();
    d->Release();
    e = reinterpret_cast<IHTMLElement*>(1);
    // An id that matches nothing fails with E_NOINTERFACE, and a null id fails with E_INVALIDARG.
    EXPECT_EQ(host->FindElement("noSuchId", &e), E_NOINTERFACE);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(host->FindElement(nullptr, &e), E_INVALIDARG);
}

TEST_F(FixturePage, DocumentTitleBodyAndAll)
{
    CBstr title;
    ASSERT_EQ(host->m_document->get_title(&title), S_OK);
    EXPECT_EQ(BstrToCString(title), "山居杂记：溪边的磨坊_旅行见闻_Ombrel社区");
    IHTMLElement* body = nullptr;
    ASSERT_EQ(host->m_document->get_body(&body), S_OK);
    EXPECT_EQ(Text(&IHTMLElement::get_tagName, body), "BODY");
    body->Release();
    IHTMLElementCollection* all = nullptr;
    ASSERT_EQ(host->m_document->get_all(&all), S_OK);
    LONG n = 0;
    all->get_length(&n);
    EXPECT_GT(n, 50);
    VARIANT name, index;
    VariantInit(&name);
    VariantInit(&index);
    // Indexes the document's whole element collection with an unsigned number; index 0 is the root
    // HTML element.
    name.vt = VT_UINT;
    name.uintVal = 0;
    IDispatch* first = nullptr;
    ASSERT_EQ(all->item(name, index, &first), S_OK);
    IHTMLElement* html = nullptr;
    first->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&html));
    EXPECT_EQ(Text(&IHTMLElement::get_tagName, html), "HTML");
    html->Release();
    first->Release();
    // Index n is one past the last element, so the lookup fails and sets the result to null.
    name.uintVal = static_cast<UINT>(n);
    IDispatch* past = nullptr;
    EXPECT_TRUE(FAILED(all->item(name, index, &past)));
    EXPECT_EQ(past, nullptr);
    all->Release();
}

// One row for the text and serializer tables: an HTML fragment and its expected output.
struct TextCase {
    const char16_t* html;
    const char16_t* text;
};

// Blocks and BR end a line with CRLF, a paragraph boundary gives a blank line, runs of whitespace
// collapse to one space, and table cells are joined by tabs with rows on separate lines. Script,
// style, hidden elements, form fields and images contribute no text, but text inside SVG does.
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
        // Each fragment is parsed after a "<body>" prefix, and the loop below takes the last body
        // element found in document order.
        auto doc = DomBuilder::Parse(std::u16string(u"<body>") + c.html);
        std::vector<DomNode*> all;
        doc->CollectElements(all);
        DomNode* body = nullptr;
        for (auto* e : all)
            if (e->Is(u"body"))
                body = e;
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(DomTextRenderer::InnerText(*body), c.text) << codepage::WideToUtf8(c.html);
    }
}

TEST(Serializer, StandardHtml)
{
    // Tag and attribute names are written in lower case, attribute values in double quotes, and
    // text ampersands as &amp;. Script content is written raw, void elements lose their slash, and
    // a table row gains the tbody and end tags the parser adds.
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
        std::vector<DomNode*> all;
        doc->CollectElements(all);
        DomNode* body = nullptr;
        for (auto* e : all)
            if (e->Is(u"body"))
                body = e;
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(DomSerializer::InnerHtml(*body), c.text) << codepage::WideToUtf8(c.html);
    }
}

} // namespace
