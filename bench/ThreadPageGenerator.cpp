/*
 * Builds the pages of one made-up forum thread as GBK HTML, plus the bytes of its pictures, from
 * fixed word lists and seeded generators, so equal options and base always give equal bytes. Page
 * writes the head, guide, title and counts block, then navigation blocks around the posts when
 * there is more than one page; each post is an AuthorLine followed by a PostBody. IsStarterPost
 * decides which posts are the starter's, and Page deals each of those its share of
 * SavedPicturePaths before the bodies are written. The text is assembled in UTF-8 and passed
 * through Gbk at the end.
 */
#include "ThreadPageGenerator.h"

#include "support/ForumNav.h"
#include "support/GbkText.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace {

// kStarter is the author of every starter post and is named in the counts block.
constexpr const char* kTitle = "江南旧梦：外婆的小镇";
constexpr const char* kBoard = "闲聊茶馆";
constexpr const char* kStarter = "听雨轩";

constexpr const char* kAuthors[] = {
    "雨巷", "路过的猫", "青石板", "采菱人", "小桥流水", "半夏", "乌篷船", "江南客", "老茶客",
};

// Sentences of the starter's story.
constexpr const char* kStory[] = {
    "外婆的小镇有一座石拱桥，叫做太平桥，桥下的河水一年四季都是绿的。",
    "桥头有一家茶馆，外公每天早上都去那里喝茶、听评弹。",
    "镇上的石板路被雨水磨得发亮，下雨天走在上面要格外小心。",
    "外婆做的青团是用艾草汁和糯米粉揉成的，里面包着豆沙。",
    "每年清明前后，河边的柳树抽出新芽，整个小镇都笼罩在烟雨里。",
    "小时候我最喜欢跟着表哥去河里摸螺蛳，回家总要挨一顿骂。",
    "镇东头有一座老祠堂，据说已经有三百多年的历史了。",
    "傍晚的时候，家家户户的烟囱里冒出炊烟，空气里都是饭菜的香味。",
    "外婆常说，做人要像这河水一样，清清白白，不急不躁。",
    "后来镇上修了公路，老街拆了一半，很多老房子都不在了。",
};

// Replies of the other readers.
constexpr const char* kReplies[] = {
    "看得入迷了，楼主快更新！",
    "我外婆家也在水边，小时候每年暑假都去，划着小船去采菱角。",
    "写得真好，让我想起了自己的童年。",
    "楼主文笔不错，期待下文。",
    "这个地方是在苏州还是嘉兴？看着很像我老家。",
    "收藏了，慢慢看。",
    "青团现在超市里也有卖，可惜没有小时候的味道了。",
    "支持一下，写完了记得告诉大家。",
};

// A small deterministic generator (a linear congruential one), so that the
// same page always has the same words.
class Words {
public:
    // Unsigned arithmetic wraps modulo 2^32, so neither the seed mixing nor the step below can
    // overflow.
    explicit Words(std::uint32_t seed) : m_state(seed * 2654435761u + 12345u) {}
    std::uint32_t Next(std::uint32_t bound)
    {
        m_state = m_state * 1664525u + 1013904223u;
        // The low eight bits are dropped before the modulo because the low bits of such a
        // generator repeat with short periods; bound must not be zero.
        return (m_state >> 8) % bound;
    }

private:
    std::uint32_t m_state;
};

// N comes from the array's type, and each call advances the generator by one step.
template <std::size_t N> const char* Pick(const char* const (&list)[N], Words& words)
{
    return list[words.Next(static_cast<std::uint32_t>(N))];
}

// 5 gives "05"; values of 100 or more keep all their digits.
std::string TwoDigits(int n)
{
    // Formatted, not "0" + std::to_string(n): g++ 12 at -O3 warns falsely
    // on that (-Wrestrict, GCC bug 105651).
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// With 30 posts, posts 1, 7, 13, 19 and 25 are the starter's, and on page 1 post 0 too.
bool IsStarterPost(int page, int post)
{
    return (page == 1 && post == 0) || post % 6 == 1;
}

} // namespace

ThreadPageGenerator::ThreadPageGenerator(Options options, std::string base)
    : m_options(std::move(options)), m_base(std::move(base))
{
}

std::string ThreadPageGenerator::PagePath(int page) const
{
    // Page 1 and below share the unnumbered path: with id "5120", page 1 gives /thread/5120.shtml
    // and page 3 /thread/5120-3.shtml.
    if (page <= 1)
        return "/thread/" + m_options.id + ".shtml";
    return "/thread/" + m_options.id + "-" + std::to_string(page) + ".shtml";
}

std::string ThreadPageGenerator::AuthorLine(const std::string& author, int page, int post,
                                            bool first) const
{
    std::string line = "<TABLE";
    if (first)
        line += " id=firstAuthor";
    // The day stays in 1 to 28, the hour in 8 to 21, minutes and seconds in 0 to 59, and the user
    // number in 7000 to 7899.
    const int day = 1 + page % 28;
    const int minute = post % 60;
    line += " cellSpacing=0 cellPadding=0 width=\"100%\" border=0><TR><TD align=center>作者：<A "
            "href=\"" +
            m_base + "/user?uid=" + std::to_string(7000 + (page * 31 + post) % 900) +
            "\" target=_blank>" + author + "</A>　回复日期：2010-11-" + TwoDigits(day) + " " +
            TwoDigits(8 + post % 14) + ":" + TwoDigits(minute) + ":" + TwoDigits((post * 7) % 60) +
            "　</TD><TD WIDTH=100 ALIGN=RIGHT VALIGN=bottom><A href=\"#reply\">回复此发言</A>"
            "</TD></TR></TABLE>\n";
    return line;
}

std::string ThreadPageGenerator::NavBlock(int page, bool top) const
{
    // Keeps only the file name after the last slash, e.g. "5120-3.shtml" for page 3.
    auto href = [&](int p) {
        std::string path = PagePath(p);
        return path.substr(path.rfind('/') + 1); // relative, as the forum writes it
    };
    // A window of page numbers around the current page, as the forum shows.
    return forum::NavBlock(href, page, m_options.pages, top, 4, 5);
}

std::string ThreadPageGenerator::PostBody(int page, int post, bool starter,
                                          std::vector<std::string>& pictures) const
{
    // Seeded from page and post, e.g. page 2 post 7 gives 2007, so each body comes out the same
    // every time.
    Words words(static_cast<std::uint32_t>(page * 1000 + post));
    std::string body = "<DIV class=post>\n";
    if (!starter) {
        // About one reply in five is a one-word body.
        if (words.Next(5) == 0)
            return body + "顶</DIV>\n";
        // Other readers' posts get one to three replies from the list.
        const int n = 1 + static_cast<int>(words.Next(3));
        for (int i = 0; i < n; ++i)
            body += std::string("　　") + Pick(kReplies, words) + "<BR>\n";
        return body + "</DIV>\n";
    }
    // A starter post has 6 to 11 story sentences.
    const int n = 6 + static_cast<int>(words.Next(6));
    // Rounded-up division: 8 sentences and 3 pictures give 3, so pictures follow sentences 3 and
    // 6, and the third is appended by the loop below.
    const std::size_t perSentence =
        pictures.empty() ? 0 : (n + pictures.size() - 1) / pictures.size();
    std::size_t shown = 0;
    for (int i = 0; i < n; ++i) {
        body += std::string("　　") + Pick(kStory, words) + "<BR>\n";
        if (shown < pictures.size() && perSentence > 0 &&
            static_cast<std::size_t>(i + 1) % perSentence == 0)
            body += "<IMG src=\"" + m_base + pictures[shown++] + "\" border=0><BR>\n";
    }
    // Appends pictures the sentence loop did not place, so every picture handed to this post
    // appears once.
    for (; shown < pictures.size(); ++shown)
        body += "<IMG src=\"" + m_base + pictures[shown] + "\" border=0><BR>\n";
    // Holds only for posts 1, 13, 25 and so on, all of which are starter posts; this linked
    // thumbnail is not in SavedPicturePaths.
    if (post % 12 == 1) {
        // The forum's thumbnail inside a link: it stays on the forum.
        const std::string stem =
            m_base + "/photo/" + std::to_string(page) + "/old-" + std::to_string(post);
        body += "<P>（老照片，<A href=\"" + stem + "-big.jpg\" target=_blank><IMG src=\"" + stem +
                "-small.jpg\" border=0></A> 点击看大图）</P>\n";
    }
    return body + "</DIV>\n";
}

std::vector<std::string> ThreadPageGenerator::SavedPicturePaths(int page) const
{
    std::vector<std::string> paths;
    // Paths are relative to the base, which PostBody prefixes; page 2 gives /photo/2/p2-1.jpg
    // first. A count of zero or less gives none.
    for (int k = 1; k <= m_options.picturesPerPage; ++k)
        paths.push_back("/photo/" + std::to_string(page) + "/p" + std::to_string(page) + "-" +
                        std::to_string(k) + ".jpg");
    return paths;
}

std::string ThreadPageGenerator::PictureBytes(const std::string& path) const
{
    std::string bytes("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
    // Seeded from the path, so a path always gets the same filler.
    Words words(static_cast<std::uint32_t>(path.size() * 131 + (path.empty() ? 0 : path.back())));
    bytes.reserve(m_options.pictureBytes);
    // Adds one byte per step; a size smaller than the header cuts the header short in the resize
    // below.
    while (bytes.size() < m_options.pictureBytes)
        bytes += static_cast<char>(words.Next(256));
    bytes.resize(m_options.pictureBytes);
    return bytes;
}

std::string ThreadPageGenerator::Page(int page) const
{
    // A one-page thread gets no navigation blocks.
    const bool paged = m_options.pages > 1;
    std::string html =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
        "<HTML>\n<HEAD>\n"
        "<META http-equiv=Content-Type content=\"text/html; charset=gb2312\">\n"
        "<TITLE>" +
        std::string(kTitle) + "_" + kBoard +
        "_Ombrel社区</TITLE>\n"
        "<LINK href=\"" +
        m_base +
        "/css/nav.css\" rel=stylesheet type=text/css>\n"
        "<LINK href=\"" +
        m_base +
        "/css/page4.css\" rel=stylesheet type=text/css>\n"
        "<LINK href=\"" +
        m_base +
        "/css/shangjia_css.css\" rel=stylesheet type=text/css>\n"
        "<SCRIPT src=\"" +
        m_base +
        "/js/forum.js\" type=text/javascript></SCRIPT>\n"
        "<STYLE type=text/css>.post{line-height:22px}</STYLE>\n"
        "</HEAD>\n<BODY>\n"
        "<DIV id=topNav class=topbar><A href=\"/\">Ombrel首页</A> | <A href=\"/login\">登录</A> | "
        "<A href=\"/reg\">注册</A></DIV>\n"
        "<SCRIPT type=text/javascript>showTopAd();</SCRIPT>\n"
        "<DIV class=pagewrap>\n"
        "<DIV id=adsp_content_guide class=guide><A href=\"/\">Ombrel社区</A> &gt; <A "
        "href=\"/list/free.shtml\">" +
        kBoard + "</A> &gt; " + kTitle +
        "</DIV>\n"
        "<H1>" +
        kTitle +
        "</H1>\n"
        "<DIV class=function>楼主：" +
        kStarter + " &nbsp; 访问：88120 &nbsp; 回复：" +
        std::to_string(m_options.pages * m_options.postsPerPage) +
        " &nbsp; <A href=\"#\">只看楼主</A> <A href=\"#reply\">回复</A></DIV>\n";
    if (paged)
        html += NavBlock(page, true);

    // Which starter posts carry this page's saved pictures: one after the
    // other, in turn.
    std::vector<int> starterPosts;
    for (int post = 0; post < m_options.postsPerPage; ++post) {
        if (IsStarterPost(page, post))
            starterPosts.push_back(post);
    }
    std::vector<std::vector<std::string>> picturesOf(
        static_cast<std::size_t>(m_options.postsPerPage));
    const std::vector<std::string> saved = SavedPicturePaths(page);
    // Pictures go round the starter posts in turn: 3 pictures and starters 1, 7, 13, 19, 25 give
    // one each to posts 1, 7 and 13. Without starter posts on a page its pictures are left out.
    for (std::size_t j = 0; j < saved.size() && !starterPosts.empty(); ++j)
        picturesOf[static_cast<std::size_t>(starterPosts[j % starterPosts.size()])].push_back(
            saved[j]);

    // Separate from the per-post body generators, so the author picks do not depend on how long
    // the bodies are.
    Words words(static_cast<std::uint32_t>(page));
    for (int post = 0; post < m_options.postsPerPage; ++post) {
        const bool starter = IsStarterPost(page, post);
        const std::string author = starter ? kStarter : Pick(kAuthors, words);
        // Only the first post's table gets id=firstAuthor, and the content division opens after it
        // and closes once all posts are written.
        html += AuthorLine(author, page, post, post == 0);
        if (post == 0)
            html += "<DIV id=pContentDiv>\n";
        html += PostBody(page, post, starter, picturesOf[static_cast<std::size_t>(post)]);
        // The inline ad script follows the middle post, post 15 of 30.
        if (post == m_options.postsPerPage / 2)
            html += "<SCRIPT type=text/javascript>showInlineAd(2);</SCRIPT>\n";
    }
    html += "</DIV>\n";
    if (paged)
        html += NavBlock(page, false);
    html += "<DIV id=replyBox><A name=reply></A><FORM action=/reply method=post><TEXTAREA "
            "name=content rows=8 cols=60></TEXTAREA><INPUT type=submit value=发表></FORM></DIV>\n"
            "</DIV>\n<DIV class=footer>Ombrel社区 版权所有</DIV>\n</BODY>\n</HTML>\n";
    return Gbk(html);
}
