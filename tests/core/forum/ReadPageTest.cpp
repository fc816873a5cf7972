// Reading thread pages from their DOM: the forum page fixture parsed from
// its file (no server), and the forum's byte rules.
#include "core/forum/ReadPage.h"
#include "core/forum/GbkRules.h"
#include "platform/codec/HtmlCharsetSniffer.h"
#include "platform/dom/DomBuilder.h"
#include "platform/dom/DomSerializer.h"
#include "platform/dom/DomTextRenderer.h"
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace {

using forum::gbk::Bytes;

std::unique_ptr<DomTree> FixtureTree(const std::string& name)
{
    std::ifstream in(std::string(SKARROW_TEST_FIXTURES) + "/html/" + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(bytes.empty()) << name;
    return std::make_unique<DomTree>(DomBuilder::Parse(HtmlCharsetSniffer::Decode(bytes, "")),
                                     u"http://bbs.example.test/thread/7001-2.shtml");
}

std::unique_ptr<DomTree> TreeOf(std::u16string_view html)
{
    return std::make_unique<DomTree>(DomBuilder::Parse(html), u"http://bbs.example.test/t/1.shtml");
}

std::u16string Text(const DomNode* node)
{
    return node != nullptr ? DomTextRenderer::InnerText(*node) : u"<none>";
}

TEST(ReadPage, ForumPageFixture)
{
    auto tree = FixtureTree("thread-page.html");
    forum::ReadSettings settings;
    settings.pictures = true;
    const forum::ForumPage page = forum::ReadPage(*tree, settings, {});

    EXPECT_EQ(page.title, u"山居杂记：溪边的磨坊_旅行见闻_Ombrel社区");
    EXPECT_EQ(page.nav.current, 2);
    EXPECT_EQ(page.nav.last, 3);
    EXPECT_EQ(page.nav.firstPage, u"http://bbs.example.test/thread/7001.shtml");
    EXPECT_EQ(page.nav.next, u"http://bbs.example.test/thread/7001-3.shtml");
    ASSERT_NE(page.head, nullptr);
    EXPECT_EQ(page.headLinks.size(), 3u);
    EXPECT_EQ(Text(page.contentGuide), u"Ombrel社区 > 旅行见闻 > 山居杂记：溪边的磨坊");
    ASSERT_EQ(page.titleBlock.size(), 2u);
    EXPECT_TRUE(page.titleBlock[0]->Is(u"h1"));
    EXPECT_EQ(Text(page.firstAuthor), u"作者：松间月　回复日期：2011-04-02 09:15:00　\t回复此发言");
    EXPECT_EQ(page.firstAuthorName, Bytes(u"松间月"));
    EXPECT_TRUE(page.postList);

    // The first post and its line; "post reply" is no post, so the second
    // line waits for the next body of class "post" (a hidden one).
    ASSERT_EQ(page.pieces.size(), 4u);
    EXPECT_EQ(page.pieces[0].node, page.firstAuthor);
    EXPECT_FALSE(page.pieces[1].authorLine);
    ASSERT_EQ(page.pieces[1].pictures.size(), 1u);
    EXPECT_EQ(page.pieces[1].pictures[0].address, u"http://bbs.example.test/photo/mill.jpg");
    EXPECT_TRUE(page.pieces[2].authorLine);
    EXPECT_EQ(page.pieces[3].node->Attribute(u"style") != nullptr, true);
    ASSERT_EQ(page.authorLines.size(), 2u);
    EXPECT_NE(page.authorLines[1].find(u"过路人"), std::u16string::npos);
    for (const forum::Piece& piece : page.pieces)
        EXPECT_TRUE(piece.kept);
}

TEST(ReadPage, StarterAndLengthFilters)
{
    auto tree = FixtureTree("thread-page.html");
    forum::ReadSettings settings;
    settings.onlyStarter = true;
    // The starter is learned from the first post; the other author's line
    // and the element after it are skipped; the hidden body has no line
    // before it and stands alone.
    forum::ForumPage page = forum::ReadPage(*tree, settings, {});
    EXPECT_EQ(page.starter, Bytes(u"松间月"));
    EXPECT_GT(page.starterPosts, 0);
    ASSERT_EQ(page.pieces.size(), 3u);
    EXPECT_TRUE(page.pieces[0].authorLine);
    EXPECT_FALSE(page.pieces[2].authorLine);

    // Someone else started the thread: the first post and its line go.
    page = forum::ReadPage(*tree, settings, {Bytes(u"别人"), {}});
    EXPECT_EQ(page.starterPosts, 0);
    EXPECT_EQ(page.authorLines.size(), 0u);

    // The length filter counts UTF-16 units of the body's text; a dropped
    // body takes its line with it, its pictures are still collected.
    forum::ReadSettings lengths;
    lengths.minText = 1000;
    lengths.pictures = true;
    page = forum::ReadPage(*tree, lengths, {});
    EXPECT_TRUE(page.authorLines.empty());
    ASSERT_EQ(page.pieces.size(), 2u);
    EXPECT_FALSE(page.pieces[0].kept);
    EXPECT_EQ(page.pieces[0].pictures.size(), 1u);
}

TEST(ReadPage, NoThreadPageAndDetour)
{
    auto tree = TreeOf(u"<title>x</title><div id=pageDivTop><em class=current>4</em></div>"
                       u"<table id=firstAuthor><tr><td>作者：甲　日期</td></tr></table>");
    forum::ReadSettings settings;
    settings.onlyStarter = true;
    const forum::ForumPage page = forum::ReadPage(*tree, settings, {});
    EXPECT_EQ(page.contentGuide, nullptr);
    EXPECT_EQ(page.nav.current, 4);
    EXPECT_FALSE(page.nav.last);
    EXPECT_TRUE(page.pieces.empty());
    EXPECT_TRUE(page.starter.empty()); // posts of no thread page are not read

    const forum::ForumPage first = forum::ReadFirstAuthor(*tree, settings, {});
    EXPECT_EQ(first.starter, Bytes(u"甲"));
    EXPECT_EQ(first.starterPosts, 1);
}

TEST(ReadPage, ElementsAreFoundOnlyWhenOneCarriesTheName)
{
    auto tree = FixtureTree("thread-page.html");
    EXPECT_EQ(forum::UniqueElement(*tree, u"adBlock"), nullptr); // two carry it
    EXPECT_EQ(forum::UniqueElement(*tree, u"noSuchId"), nullptr);
    EXPECT_EQ(forum::UniqueElement(*tree, u""), nullptr);
    EXPECT_NE(forum::UniqueElement(*tree, u"pContentDiv"), nullptr);
    EXPECT_TRUE(forum::TextIs(std::u16string(u"首页\0x", 4), u"首页"));
    EXPECT_FALSE(forum::TextIs(u"首页 ", u"首页"));
}

TEST(GbkRules, PageCountFromText)
{
    const struct {
        std::u16string text;
        int count;
    } cases[] = {
        {u"共 3 页", 3},
        {u"共12页", 12},
        {u"x7", 7},           // no "共": from the second byte
        {u"7", 0},            // nothing from the second byte on
        {u"第2页", 0},        // the second byte is 第's trail byte
        {u"\U00020000页", 2}, // a four-byte character: its second byte is '2'
        // "共" is B9 B2: here the end of ９ (A3 B9) and the start of a
        // four-byte character (B2 35 81 30), which is no mark.
        {u"９\U0007A20C页", 0},
        {u"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(forum::gbk::PageCountFromText(c.text), c.count) << codepage::WideToUtf8(c.text);
}

TEST(GbkRules, AuthorNameFromLine)
{
    const struct {
        std::u16string line;
        bool found;
        std::string name;
    } cases[] = {
        {u"作者：松间月　回复日期：2011-04-02", true, Bytes(u"松间月")},
        {u"  作者：张三 回复日期", true, Bytes(u"张三")},
        {u"张三", true, Bytes(u"张三").substr(1)}, // no colon: from the second byte
        {u"无冒号　x", true, Bytes(u"无冒号").substr(1, 5)},
        // The marks' bytes across two characters are no marks: "：" is A3 BA
        // (仯 is 81 A3, 乎 BA F5), "　" is A1 A1 (啊 is B0 A1, 、 A1 A2).
        {u"仯乎甲　x", true, Bytes(u"仯乎甲").substr(1, 5)},
        {u"作者：啊、甲", true, Bytes(u"啊、甲")},
        {u"   ", false, ""},
    };
    for (const auto& c : cases) {
        bool found = false;
        EXPECT_EQ(forum::gbk::AuthorNameFromLine(c.line, found), c.name)
            << codepage::WideToUtf8(c.line);
        EXPECT_EQ(found, c.found) << codepage::WideToUtf8(c.line);
    }
}

} // namespace
