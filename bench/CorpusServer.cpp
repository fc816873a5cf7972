// The forum of the saved-output corpus (scripts/corpus.sh): serves on
// 127.0.0.1 a fixed set of threads with the odd input a crawl meets, built
// from the tests' fixture forum and the benchmarks' page generator, so that
// the files saved by one build can be compared byte for byte with those of
// another. Every address, page and picture is the same in every run as long
// as the port is: saved pages, picture names and record names contain it.
//
//   skarrow_corpus_server [--port N] [--tasks FILE]
//
// Prints the port on a line of its own once it listens, writes the task
// addresses (one per line, each after a "#" comment naming the case; the
// form `skarrow -i FILE` reads) to FILE, and serves until SIGINT, SIGTERM
// or SIGHUP.
//
// Build it with g++: like the fixture forum, the pages come from narrow
// literals, which are GBK only under -fexec-charset=GB18030.

#include "ThreadPageGenerator.h"

#include "support/FixtureForum.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Kind = FixtureForum::PictureKind;

struct Task {
    std::string what; // ASCII comment
    std::string url;
};

// Characters outside GBK (an emoji, a CJK extension B ideograph: GB18030
// four-byte sequences), numeric and named character references, valid and
// not.
const char kRare[] = "雨😀𠀀ÿ";
const char kReferences[] = "&#20013;&#x6587;&#128512;&#x20000;&#x1F600;&amp;&lt;b&gt;不是标签&lt;/"
                           "b&gt;&#0;&#xD800;&#xFFFF;&#1114112;&#65;&#x41 &nbsp;&copy;&bogus;&#;"
                           "&#x;&notin;&notit;&#150;";

// Everything a saved page must not keep active: scripts, frames, plug-ins,
// handler attributes, javascript: and other script addresses, refresh and
// <base> (pointing back at this server, so nothing ever leaves it).
std::string ActiveContent(const std::string& base)
{
    return "<SCRIPT>document.write('<b>written</b>')</SCRIPT>\n"
           "<script type=\"text/javascript\">alert(\"x\")</script>\n"
           "<IFRAME src=\"/thread/5101.shtml\" width=100></IFRAME>"
           "<iframe srcdoc=\"<script>alert(1)</script>\"></iframe>\n"
           "<FRAMESET><FRAME src=\"/frame.html\"></FRAMESET>\n"
           "<OBJECT data=\"/x.swf\"><EMBED src=\"/x.swf\"></OBJECT><APPLET code=x></APPLET>\n"
           "<META http-equiv=refresh content=\"0;url=javascript:alert(1)\">\n"
           "<A href=\"javascript:alert('x')\">脚本链接文字</A> "
           "<A HREF=\" JavaScript:void(0)\">大写的脚本链接</A> "
           "<a href=\"jav&#x09;ascript:alert(1)\">藏在实体里的脚本链接</a> "
           "<a href=\"vbscript:msgbox(1)\">vb</a> "
           "<a href=\"data:text/html,<script>alert(1)</script>\">data 链接</a><BR>\n"
           "<DIV onclick=\"alert(1)\" onMouseOver='x()' style=\"color:red\">点我</DIV>\n"
           "<IMG src=\"/img/inert.jpg\" onerror=\"alert(1)\" onload=x()>"
           "<IMG src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\" alt=内嵌图片><BR>\n"
           "<BODY onload=\"x()\"><FORM action=\"javascript:alert(1)\"><INPUT type=submit "
           "formaction=\"javascript:x()\" value=提交></FORM>\n"
           "<NOSCRIPT><P>没有脚本时显示这段</P></NOSCRIPT>\n"
           "<svg><script>alert(1)</script><a xlink:href=\"javascript:alert(1)\">svg</a></svg>\n"
           "<STYLE>body{background:url(javascript:alert(1))}</STYLE>"
           "<LINK rel=stylesheet href=\"javascript:x\">\n"
           "<BASE href=\"" +
           base + "/based/\"><A href=\"after-base.html\">base 之后的链接</A>\n";
}

// Markup a browser repairs: mis-nesting, unclosed elements, stray end tags,
// unquoted and repeated attributes, bare "<" and "&".
const char kBrokenMarkup[] =
    "<B><I>粗斜</B>只斜</I> <P>段落一<P>段落二 <TABLE><TR><TD>单元格<TD>没有结束 "
    "</DIV></SPAN><FONT color=red size=+1>红字 <A href=/thread/5101.shtml>链接没有结束 "
    "<UL><LI>一<LI>二</UL> 3 < 5 && 5 > 3 <BR/><BR></BR> <IMG src=\"/img/broken.jpg\" alt=\"图 "
    "片\" >"
    "<!-- 注释 -- --> <p class=\"a\" class=\"b\">重复属性</p> <DIV id=x id=y>";

// Markup that swallows the rest of the page: a quote and a comment never
// closed, with control characters and a NUL byte before them.
std::string SwallowingMarkup()
{
    std::string markup = "控制字符\x01\x07\x1b[31m红\x7f空字节";
    markup += '\0';
    markup += "之后 <DIV title=\"没有结束的引号>引号里的文字 <!-- 没有结束的注释 ";
    return markup;
}

FixtureForum::Thread Fixture(const std::string& id, const std::string& title, int pages)
{
    FixtureForum::Thread thread;
    thread.id = id;
    thread.title = title;
    thread.pages = pages;
    return thread;
}

// Serves every case and returns the tasks, in the order a run takes them.
std::vector<Task> ServeCases(FixtureForum& forum)
{
    LoopbackServer& server = forum.Server();
    const std::string base = forum.Url("");
    std::vector<Task> tasks;

    // A long thread as the forum writes it: 6 pages of 30 posts, short
    // replies among them ("顶"), pictures and thumbnails inside links.
    ThreadPageGenerator::Options options;
    options.id = "5101";
    options.pages = 6;
    options.picturesPerPage = 2;
    options.pictureBytes = 2048;
    const ThreadPageGenerator generator(options, base);
    for (int page = 1; page <= options.pages; ++page) {
        server.Serve(generator.PagePath(page), generator.Page(page), "text/html");
        for (const std::string& path : generator.SavedPicturePaths(page))
            server.Serve(path, generator.PictureBytes(path), "image/jpeg");
    }
    tasks.push_back({"6 pages of 30 posts, short replies, pictures", generator.PageUrl(1)});

    FixtureForum::Thread rare =
        Fixture("5102", std::string("罕字") + kRare + "&#x1F31F;&#38632;&amp;", 2);
    rare.starterText = std::string(kRare) + "<BR>" + kReferences;
    forum.AddThread(rare);
    tasks.push_back({"characters outside GBK and character references, also in the title",
                     forum.PageUrl(rare.id, 1)});

    FixtureForum::Thread utf8 = Fixture("5103", "UTF-8页面：编码只在HTTP头里", 2);
    utf8.utf8Pages = true;
    utf8.starterText = std::string(kRare) + "€" + kReferences;
    forum.AddThread(utf8);
    tasks.push_back({"UTF-8 pages, charset only in the HTTP header", forum.PageUrl(utf8.id, 1)});

    FixtureForum::Thread inert = Fixture("5104", "不会运行的页面", 1);
    inert.starterText = ActiveContent(base);
    inert.pictures[1] = {{"inert.jpg", Kind::Ok}};
    forum.AddThread(inert);
    tasks.push_back({"scripts, frames, plug-ins, on* attributes, javascript: links, refresh, base",
                     forum.PageUrl(inert.id, 1)});

    FixtureForum::Thread broken = Fixture("5105", "标签没有关好的帖子", 3);
    broken.starterText = kBrokenMarkup;
    broken.pictures[2] = {{"broken.jpg", Kind::Ok}};
    forum.AddThread(broken);
    tasks.push_back({"broken markup on every page", forum.PageUrl(broken.id, 1)});

    FixtureForum::Thread swallowing = Fixture("5106", "吞掉后文的标签", 1);
    swallowing.starterText = SwallowingMarkup();
    forum.AddThread(swallowing);
    tasks.push_back({"an unclosed quote and comment, control characters, a NUL byte",
                     forum.PageUrl(swallowing.id, 1)});

    FixtureForum::Thread skipping = Fixture("5107", "楼主跳页的帖子", 6);
    skipping.pagesWithoutStarter = {2, 4, 5};
    skipping.pictures[3] = {{"skip3.jpg", Kind::Ok}};
    forum.AddThread(skipping);
    tasks.push_back({"the starter posts on pages 1, 3 and 6 only", forum.PageUrl(skipping.id, 1)});

    // Pictures that work, fail, move, share a last component, come twice,
    // have no file name or a name too long for a file.
    FixtureForum::Thread pictures = Fixture("5108", "图片大全", 2);
    pictures.pictures[1] = {
        {"bridge.jpg", Kind::Ok},         {"gone.jpg", Kind::Missing},
        {"teahouse.jpg", Kind::Redirect}, {"a/same.jpg", Kind::Ok},
        {"b/same.jpg", Kind::Ok},         {"same.jpg", Kind::Ok},
        {"bridge.jpg", Kind::Ok},         {"", Kind::Ok},
        {"album/7/", Kind::Ok},           {"show.php?id=7", Kind::Ok},
        {"with space.JPG", Kind::Ok},     {"long-" + std::string(250, 'x') + ".jpg", Kind::Ok}};
    pictures.pictures[2] = {{"bridge.jpg", Kind::Ok},
                            {"p2.gif", Kind::Ok},
                            {"gone2.png", Kind::Missing},
                            {"moved2.jpg", Kind::Redirect}};
    forum.AddThread(pictures);
    tasks.push_back({"pictures: saved, 404, redirected, same names, repeated, no file name, long",
                     forum.PageUrl(pictures.id, 1)});

    // The title of the first thread, and a picture of the last one.
    FixtureForum::Thread twin = Fixture("5109", "江南旧梦：外婆的小镇", 2);
    twin.pictures[1] = {{"bridge.jpg", Kind::Ok}, {"c/same.jpg", Kind::Ok}};
    forum.AddThread(twin);
    tasks.push_back({"the same title as the first thread", forum.PageUrl(twin.id, 1)});

    forum.AddThread(Fixture("5110", "从中间开始的帖子", 5));
    tasks.push_back({"started on page 3 of 5", forum.PageUrl("5110", 3)});

    forum.AddThread(Fixture("5111", "搬过家的帖子", 2));
    server.Redirect("/thread/moved.shtml", forum.PageUrl("5111", 1), 302);
    tasks.push_back({"a task address redirected to the thread", forum.Url("/thread/moved.shtml")});

    forum.AddThread(Fixture("5112", "中途断掉的帖子", 4));
    server.Serve(FixtureForum::PagePath("5112", 3), "not found", "text/plain", 404);
    tasks.push_back({"page 3 of 4 answers 404", forum.PageUrl("5112", 1)});

    FixtureForum::Thread named = Fixture("5113", "斜杠/冒号:问号?星号*引号\"竖线|<尖括号>", 2);
    for (int i = 0; i < 90; ++i)
        named.title += "长";
    forum.AddThread(named);
    tasks.push_back(
        {"a title with / : ? * \" | < > and too long for a file name", forum.PageUrl(named.id, 1)});

    tasks.push_back({"a page that is no thread page", forum.NotThreadUrl()});
    tasks.push_back({"a thread address that answers 404", forum.MissingUrl()});
    return tasks;
}

void WriteTasks(const std::string& path, const std::vector<Task>& tasks)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const Task& task : tasks)
        out << "# " << task.what << "\n" << task.url << "\n";
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

[[noreturn]] void Usage()
{
    std::cerr << "usage: skarrow_corpus_server [--port N] [--tasks FILE]\n";
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    int port = 0;
    std::string tasksFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (arg == "--tasks" && i + 1 < argc)
            tasksFile = argv[++i];
        else
            Usage();
    }
    if (port < 0 || port > 65535)
        Usage();

    // Blocked before the server's threads start, so that they inherit the
    // mask and the signals reach sigwait below.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    try {
        FixtureForum forum(port);
        const std::vector<Task> tasks = ServeCases(forum);
        if (!tasksFile.empty())
            WriteTasks(tasksFile, tasks);
        std::cout << forum.Server().Port() << std::endl;
        int signal = 0;
        sigwait(&stop, &signal);
    } catch (const std::exception& e) {
        std::cerr << "skarrow_corpus_server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
