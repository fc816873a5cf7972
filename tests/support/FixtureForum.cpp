/*
 * Builds the pages of a fake forum in UTF-8 and serves them through a LoopbackServer, as GBK
 * unless a thread asks for UTF-8. The constructor registers a board listing and a route that never
 * answers; AddThread then registers every page of a thread and every picture it lists, giving each
 * a normal answer, a stall, a redirect or no route at all. PageMarkup assembles one page from
 * AuthorLine, StarterBody, OtherBody and NavBlock, and the per-page markers put each post's page
 * and author kind into its text.
 */
#include "support/FixtureForum.h"

#include "support/ForumNav.h"

#include "support/GbkText.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

// The pages are made of UTF-8 text and served as GBK (see Served).

namespace {

constexpr const char* kOtherAuthor = "雨巷";
constexpr const char* kReplyAuthor = "路过的猫";

// The minute doubles as the user id and the minute of the reply time, and the page becomes the
// day: page 3, minute 1 gives day 03 and time 08:01:00. Only the first author row of a page gets
// id=firstAuthor.
std::string AuthorLine(const std::string& author, int page, int minute, bool first)
{
    std::string line = "<TABLE";
    if (first)
        line += " id=firstAuthor";
    line += " cellSpacing=0 cellPadding=0 width=\"100%\" border=0><TR><TD align=center>作者：<A "
            "href=\"/user?id=" +
            std::to_string(minute) + "\" target=_blank>" + author + "</A>　回复日期：2010-11-" +
            (page < 10 ? "0" : "") + std::to_string(page) + " 08:" + (minute < 10 ? "0" : "") +
            std::to_string(minute) +
            ":00　</TD><TD WIDTH=100 ALIGN=RIGHT VALIGN=bottom><A href=\"#reply\">回复此发言</A>"
            "</TD></TR></TABLE>\n";
    return line;
}

// Picture URLs are absolute under base; a page with no entry in thread.pictures adds only the
// thumbnail paragraph.
std::string StarterBody(const FixtureForum::Thread& thread, int page, const std::string& base)
{
    std::string body = "<DIV class=post>\n　　外婆的小镇，第" + std::to_string(page) + "段。" +
                       FixtureForum::StarterMarker(page) + thread.starterText + "<BR>\n";
    auto it = thread.pictures.find(page);
    if (it != thread.pictures.end()) {
        for (const FixtureForum::Picture& picture : it->second)
            body += "<IMG src=\"" + base + "/img/" + picture.name + "\" border=0><BR>\n";
    }
    // A picture inside a link: the forum's thumbnails; never downloaded.
    body += "<P>（老照片，<A href=\"" + base + "/img/big-" + std::to_string(page) +
            ".jpg\" target=_blank><IMG src=\"" + base + "/img/nested-" + std::to_string(page) +
            ".jpg\" border=0></A> 点击看大图）</P>\n</DIV>\n";
    return body;
}

// Each reply by another author carries that page's OtherMarker, so its text differs from page to
// page.
std::string OtherBody(int page)
{
    return "<DIV class=post>\n　　看得入迷了，楼主快更新！" + FixtureForum::OtherMarker(page) +
           "\n</DIV>\n";
}

std::string NavBlock(const FixtureForum::Thread& thread, int page, bool top)
{
    // PagePath("5120", 3) is "/thread/5120-3.shtml", so the link becomes "5120-3.shtml".
    auto href = [&](int p) {
        std::string path = FixtureForum::PagePath(thread.id, p);
        return path.substr(path.rfind('/') + 1); // relative, as the forum writes it
    };
    return forum::NavBlock(href, page, thread.pages, top);
}

// The board listing served as the page that is no thread; the constructor converts it to GBK.
const char kBoardPage[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
    "<HTML>\n<HEAD>\n"
    "<META http-equiv=Content-Type content=\"text/html; charset=gb2312\">\n"
    "<TITLE>闲聊茶馆_Ombrel社区</TITLE>\n"
    "</HEAD>\n<BODY>\n<DIV class=pagewrap>\n<H1>闲聊茶馆</H1>\n"
    "<UL><LI><A href=\"/thread/5120.shtml\">江南旧梦：外婆的小镇</A></LI></UL>\n"
    "</DIV>\n</BODY>\n</HTML>\n";

} // namespace

// These two routes exist before any thread is added.
FixtureForum::FixtureForum(int port) : m_server(port)
{
    m_server.Serve("/list/free.shtml", Gbk(kBoardPage), "text/html");
    m_server.SetStall("/thread/stalled.shtml", LoopbackServer::Stall::NoAnswer);
}

FixtureForum::~FixtureForum() = default;

std::string FixtureForum::PagePath(const std::string& id, int page)
{
    // Page 1 and below share the bare path: page 1 gives "/thread/id.shtml", page 2
    // "/thread/id-2.shtml".
    if (page <= 1)
        return "/thread/" + id + ".shtml";
    return "/thread/" + id + "-" + std::to_string(page) + ".shtml";
}

std::string FixtureForum::PageUrl(const std::string& id, int page) const
{
    return m_server.Url(PagePath(id, page));
}

std::string FixtureForum::PictureUrl(const std::string& name) const
{
    return m_server.Url("/img/" + name);
}

std::string FixtureForum::NotThreadUrl() const
{
    return m_server.Url("/list/free.shtml");
}

std::string FixtureForum::MissingUrl() const
{
    return m_server.Url("/thread/no-such-thread.shtml");
}

std::string FixtureForum::StalledUrl() const
{
    return m_server.Url("/thread/stalled.shtml");
}

// Binding to port 0, as the zeroed sin_port asks, lets the kernel choose a free port and
// getsockname reads it back; once the socket closes nothing here listens on it.
std::string FixtureForum::RefusedUrl(const std::string& path)
{
    // Bound once to learn a free port, then closed without listening.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("fixture forum: no socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        // The socket is closed on failure as well, before the throw.
        throw std::runtime_error("fixture forum: cannot bind 127.0.0.1");
    }
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + path;
}

std::string FixtureForum::StarterMarker(int page)
{
    return "[LZ-p" + std::to_string(page) + "]";
}

std::string FixtureForum::OtherMarker(int page)
{
    return "[OTHER-p" + std::to_string(page) + "]";
}

std::string FixtureForum::PictureBytes(const std::string& name)
{
    // Binary on purpose: a NUL, CR LF and high bytes must arrive unchanged.
    return std::string("\xFF\xD8\xFF\xE0\0\r\n\x1A", 8) + "fixture picture " + name;
}

std::string FixtureForum::Served(const Thread& thread, const std::string& markup)
{
    // UTF-8 threads go out unchanged; all others are converted to GBK.
    return thread.utf8Pages ? markup : Gbk(markup);
}

std::string FixtureForum::PageMarkup(const Thread& thread, int page, const std::string& base)
{
    // Page 1 always carries the starter's post; later pages carry it unless listed in
    // pagesWithoutStarter.
    const bool starterHere = page == 1 || thread.pagesWithoutStarter.count(page) == 0;
    std::string html =
        std::string("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
                    "<HTML>\n<HEAD>\n") +
        (thread.utf8Pages
             ? ""
             : "<META http-equiv=Content-Type content=\"text/html; charset=gb2312\">\n") +
        "<TITLE>" + thread.title + "_" + thread.board +
        "_Ombrel社区</TITLE>\n"
        "<LINK href=\"/css/nav.css\" rel=stylesheet type=text/css>\n"
        "<LINK href=\"/css/page4.css\" rel=stylesheet type=text/css>\n"
        "<LINK href=\"/css/shangjia_css.css\" rel=stylesheet type=text/css>\n"
        "<SCRIPT src=\"/js/forum.js\" type=text/javascript></SCRIPT>\n"
        "<STYLE type=text/css>.post{line-height:22px}</STYLE>\n"
        "</HEAD>\n<BODY>\n"
        "<DIV id=topNav class=topbar><A href=\"/\">Ombrel首页</A> | <A "
        "href=\"/login\">登录</A></DIV>\n"
        "<SCRIPT type=text/javascript>showTopAd();</SCRIPT>\n"
        "<DIV class=pagewrap>\n"
        "<DIV id=adsp_content_guide class=guide><A href=\"/\">Ombrel社区</A> &gt; <A "
        "href=\"/list/free.shtml\">" +
        thread.board + "</A> &gt; " + thread.title +
        "</DIV>\n"
        "<H1>" +
        thread.title +
        "</H1>\n"
        "<DIV class=function>楼主：" +
        thread.starter +
        " &nbsp; 访问：8812 &nbsp; 回复：97 &nbsp; <A href=\"#\">只看楼主</A></DIV>\n";
    // Navigation appears above and below the posts only for threads of more than one page.
    if (thread.pages > 1)
        html += NavBlock(thread, page, true);

    // The first post's author line is "firstAuthor"; on page 1 it is the
    // starter's opening post, on later pages whoever posted first.
    html += AuthorLine(page == 1 ? thread.starter : kOtherAuthor, page, 1, true);
    html += "<DIV id=pContentDiv>\n";
    // On page 1 the starter's post comes first; on later pages another author's reply comes first,
    // then the starter's post when present, under its own author row at minute 2.
    if (page == 1) {
        html += StarterBody(thread, page, base);
    } else {
        html += OtherBody(page);
        if (starterHere) {
            html += AuthorLine(thread.starter, page, 2, false);
            html += StarterBody(thread, page, base);
        }
    }
    // Every page ends with a one-character reply at minute 3.
    html += AuthorLine(kReplyAuthor, page, 3, false);
    html += "<DIV class=post>顶</DIV>\n";
    html += "<SCRIPT type=text/javascript>showInlineAd(2);</SCRIPT>\n</DIV>\n";
    if (thread.pages > 1)
        html += NavBlock(thread, page, false);
    html += "<DIV id=replyBox><A name=reply></A><FORM action=/reply method=post><TEXTAREA "
            "name=content rows=8 cols=60></TEXTAREA></FORM></DIV>\n"
            "</DIV>\n<DIV class=footer>Ombrel社区 版权所有</DIV>\n</BODY>\n</HTML>\n";
    return html;
}

void FixtureForum::AddThread(const Thread& thread)
{
    // An empty path gives the server's base, which makes the picture links in the markup absolute.
    const std::string base = m_server.Url("");
    for (int page = 1; page <= thread.pages; ++page) {
        const std::string path = PagePath(thread.id, page);
        // A stalled page is registered as a stall instead of content.
        if (thread.stalledPages.count(page) != 0)
            m_server.SetStall(path, LoopbackServer::Stall::NoAnswer);
        else
            m_server.Serve(path, PageHtml(thread, page, base),
                           thread.utf8Pages ? "text/html; charset=utf-8" : "text/html");
    }
    for (const auto& [page, pictures] : thread.pictures) {
        for (const Picture& picture : pictures) {
            const std::string path = "/img/" + picture.name;
            switch (picture.kind) {
            case PictureKind::Ok:
                m_server.Serve(path, PictureBytes(picture.name), "image/jpeg");
                break;
            case PictureKind::Missing:
                break; // unknown routes answer 404
            case PictureKind::Redirect:
                // The target is registered first, and the original path answers 302 to it.
                m_server.Serve("/img/moved/" + picture.name, PictureBytes(picture.name),
                               "image/jpeg");
                m_server.Redirect(path, base + "/img/moved/" + picture.name, 302);
                break;
            case PictureKind::Stalled:
                m_server.SetStall(path, LoopbackServer::Stall::NoAnswer);
                break;
            }
        }
    }
}
