// Saved post markup -> XHTML a strict validator accepts, case by case, and
// the author lines read back from saved pages.
#include "core/book/XhtmlConverter.h"
#include "core/book/SavedPageReader.h"
#include "core/book/XmlText.h"
#include "platform/dom/DomBuilder.h"
#include "platform/text/CodePage.h"
#include "support/GbkText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Parses the fragment into a full document, takes the last body element found and converts its
// children. The picture resolver maps only image/ok.png to images/1.png and gives an empty string
// for every other source.
std::string Convert(std::u16string_view html)
{
    auto document = DomBuilder::Parse(html);
    const DomNode* body = nullptr;
    std::vector<DomNode*> all;
    document->CollectElements(all);
    for (const DomNode* e : all) {
        if (e->Is(u"body"))
            body = e;
    }
    const book::XhtmlConverter converter([](std::u16string_view src) {
        // An empty result means the picture is not taken; the cases show it as a link to a web
        // address or as a bare placeholder.
        return src == u"image/ok.png" ? std::u16string(u"images/1.png") : std::u16string();
    });
    return codepage::WideToUtf8(converter.ConvertChildren(*body));
}

struct Case {
    const char16_t* html;
    const char* xhtml;
};

} // namespace

TEST(XhtmlConverter, KeepsWhatIsValidAndReshapesTheRest)
{
    // Among the rules shown: void elements close themselves, and presentational tags become span
    // or div. A block inside an inline element splits or unwraps it, and stray list items become
    // div. Only a few table attributes survive, and links without a usable web target become span.
    // Scripts, forms, frames and foreign elements are removed, though some keep their text.
    const Case cases[] = {
        {u"<p>a<br>b</p><hr>", "<p>a<br/>b</p><hr/>"},
        {u"<font color=red size=2>x</font><center>y</center>", "<span>x</span><div>y</div>"},
        {u"<span class=' a  b '>x<div>block</div>y</span>", "x<div>block</div>y"},
        {u"<p>x<span>y<hr>z</span></p>", "<p>x<span>y</span></p><hr/>z<p></p>"},
        {u"<pre>x<div>y</div></pre>", "<div>x<div>y</div></div>"},
        {u"<ul><li>a</li><div>b</div></ul>", "<div><div>a</div><div>b</div></div>"},
        {u"<ul> <li>a</li> <li>b</li> </ul>", "<ul><li>a</li><li>b</li></ul>"},
        {u"<div><li>lone</li></div>", "<div><div>lone</div></div>"},
        {u"<table width=1 border=1><tr><td bgcolor=red colspan=2 rowspan=0>c</td></tr></table>",
         "<table><tbody><tr><td colspan=\"2\">c</td></tr></tbody></table>"},
        {u"<a href='#reply' id=x>r</a><a href='HTTP://e.x/?a=1&amp;b=2' onclick=f()>w</a>",
         "<span>r</span><a href=\"HTTP://e.x/?a=1&amp;b=2\">w</a>"},
        {u"<a href='javascript:x()'>j</a><a name=n>m</a>", "<span>j</span><span>m</span>"},
        {u"<a href='http://e.x/'><h3>t</h3></a>", "<h3>t</h3>"},
        {u"<script>s</script><style>p{}</style><iframe></iframe><form>f<input></form>", "f"},
        {u"<svg><circle r=1></circle></svg><o:p>u</o:p><marquee>m</marquee>", "um"},
        {u"<img src='image/ok.png' alt=' a  b ' width=9>",
         "<img src=\"images/1.png\" alt=\"a b\"/>"},
        {u"<img src='http://e.x/p.jpg'><img src='../x.png'>",
         "<a href=\"http://e.x/p.jpg\">[图片]</a>[图片]"},
        {u"<a href='http://e.x/'><img src='http://e.x/p.jpg'></a>",
         "<a href=\"http://e.x/\">[图片]</a>"},
        {u"x&nbsp;y\u0001z<\"&>", "x\xc2\xa0y\xef\xbf\xbdz&lt;&quot;&amp;&gt;"},
        {u"<!-- a -- b --><b title='t\"'>x</b>", "<b title=\"t&quot;\">x</b>"},
        {u"<dl><p>p</p><dt>t</dt></dl><dd>d</dd>", "<div><p>p</p><div>t</div></div><div>d</div>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.html), c.xhtml) << codepage::WideToUtf8(c.html);
    // Text pages reach the escaping without a parser that mends characters.
    const char16_t broken[] = {u'a', 0x0001, u'b', 0xFFFE, u'c', 0xD800, u'd', 0xDC00, u'\t', 0};
    // Raw text goes straight to XmlEscaped, which drops the C0 control, the U+FFFE noncharacter
    // and both lone surrogates, since XML cannot hold them, and keeps the tab.
    EXPECT_EQ(book::XmlEscaped(broken), u"abcd\t");
}

TEST(SavedPageReader, ReadsAuthorAndDateOfAnAuthorLine)
{
    struct Line {
        const char16_t* text;
        bool ok;
        const char16_t* author;
        const char16_t* date;
    } lines[] = {
        {u"\u4f5c\u8005\uff1a\u96e8\u5df7\u3000\u56de\u590d\u65e5\u671f\uff1a2010-11-02 "
         u"08:02:00\u3000"
         u"\t\u56de\u590d\u6b64\u53d1\u8a00",
         true, u"\u96e8\u5df7", u"2010-11-02 08:02:00"},
        {u" \u4f5c\u8005\uff1aab\u3000\u53d1\u8868\u65e5\u671f\uff1a2010-11-01 20:05:12\u3000",
         true, u"ab", u"2010-11-01 20:05:12"},
        {u"\u4f5c\u8005\uff1ax", true, u"x", u""},
        {u"\u56de\u590d\u65e5\u671f\uff1a2010", false, u"", u""},
        {u"", false, u"", u""},
        // The date is read by its form, whatever label stands before it.
        {u"作者：雨巷　提交日期：2011-03-16 09:15:00　回复此发言", true, u"雨巷",
         u"2011-03-16 09:15:00"},
        {u"作者：雨巷　发表时间：2011-03-16 09:15", true, u"雨巷", u"2011-03-16 09:15"},
        {u"作者：雨巷　2011-3-6", true, u"雨巷", u"2011-3-6"},
        {u"作者：雨巷 回复日期：2011-03-16 09:15:00", true, u"雨巷", u"2011-03-16 09:15:00"},
        {u"作者：雨巷 2011-03-16", true, u"雨巷", u"2011-03-16"},
        // A name that holds digits is no date; neither is a longer number.
        {u"作者：2011-03-16　回复日期：2012-01-02 03:04:05", true, u"2011-03-16",
         u"2012-01-02 03:04:05"},
        {u"作者：甲　访问：20110316-1-2　回复日期：2011-03-16", true, u"甲", u"2011-03-16"},
        {u"作者：甲　回复日期：2011-03-16 9:5", true, u"甲", u"2011-03-16"},
        {u"作者：甲　回复日期：昨天", true, u"甲", u""},
    };
    // A line without the author label, or an empty line, is rejected. Author and date are compared
    // only for accepted lines. A missing or unrecognised date, or a time with an unpadded minute,
    // leaves the date empty or cut back to the day.
    for (const Line& l : lines) {
        std::u16string author, date;
        EXPECT_EQ(book::SavedPageReader::ParseAuthorLine(l.text, author, date), l.ok)
            << codepage::WideToUtf8(l.text);
        if (l.ok) {
            EXPECT_EQ(author, l.author) << codepage::WideToUtf8(l.text);
            EXPECT_EQ(date, l.date) << codepage::WideToUtf8(l.text);
        }
    }
}

TEST(SavedPageReader, ReadsPagesSavedInUtf8AndInGbkAlike)
{
    TempDir dir;
    // Older versions saved pages and texts in GBK.
    const std::string line = "作者：雨巷　回复日期：2010-11-02 08:02:00";
    // The same content is written four ways: HTML in UTF-8 and in GBK, and a text line with a
    // UTF-8 byte-order mark or in GBK, each text ending in CRLF.
    const std::string html = "<html><body><div class=\"pagewrap\"><table width=\"100%\"><tr><td>" +
                             line +
                             "</td></tr></table><div class=\"post\">x</div></div></body></html>";
    struct File {
        const char* name;
        std::string bytes;
        bool text;
    } files[] = {
        {"utf8.html", html, false},
        {"gbk.html", Gbk(html), false},
        {"bom.txt", "\xef\xbb\xbf" + line + "\r\n", true},
        {"gbk.txt", Gbk(line) + "\r\n", true},
    };
    for (const File& f : files) {
        WriteFileBytes(dir / f.name, f.bytes);
        // A fresh reader for each file, so nothing carries over between encodings.
        book::SavedPageReader reader;
        std::string error;
        // The text flag selects text or HTML reading. Every file must give the same single author
        // and the same first date.
        ASSERT_TRUE(reader.Read((dir / f.name).string(), f.text, error)) << error;
        EXPECT_EQ(reader.Authors(), std::vector<std::u16string>{u"\u96e8\u5df7"}) << f.name;
        EXPECT_EQ(reader.FirstDate(), u"2010-11-02 08:02:00") << f.name;
    }
}
