// Loading thread pages from a loopback server: only the page is requested,
// nothing of it runs, its charset decides the text, redirects lead to web
// pages only, and every failure ends the load with its reason.
#include "core/crawl/PageLoad.h"
#include "core/forum/ReadPage.h"
#include "platform/dom/DomTextRenderer.h"
#include "platform/net/NetworkSettings.h"
#include "platform/text/CodePage.h"
#include "support/FixtureForum.h"
#include "support/LoopbackServer.h"
#include "support/RawLoopbackServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// Binary mode hands the file's bytes over untranslated, so a page in a non-UTF-8 charset reaches
// the loader exactly as stored.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(SKARROW_TEST_FIXTURES) + "/html/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The rendered text of the one element with this id; "<missing>" without.
std::u16string ElementText(const crawl::LoadedPage& page, std::u16string_view id)
{
    // A failed load has no tree; this distinct marker keeps it apart from a page that loaded but
    // lacks the element.
    if (!page.tree)
        return u"<no page>";
    const DomNode* node = forum::UniqueElement(*page.tree, id);
    return node != nullptr ? DomTextRenderer::InnerText(*node) : u"<missing>";
}

class PageLoad : public ::testing::Test {
protected:
    // Each load as one attempt: the retries have tests of their own.
    void SetUp() override
    {
        platform::net::NetworkSettings once;
        once.retries = 0;
        platform::net::SetNetworkSettings(once);
    }
    void TearDown() override
    {
        // Some tests lower the stall bound to 1 second, so it goes back to 30 here; the empty
        // settings also restore retries for later tests.
        crawl::SetPageStallSeconds(30);
        platform::net::SetNetworkSettings({});
    }
    // Each test gets its own server, so the request log starts empty and counts like "one request"
    // hold per test.
    LoopbackServer server;
};

TEST_F(PageLoad, GbkPageWithOnlyTheMetaDeclarationAndOnlyThePageRequested)
{
    // Every resource the fixture page refers to is served, so a fetch of any of them would succeed
    // and show in the request log; the test then demands exactly one request.
    server.Serve("/thread/7001-2.shtml", Fixture("thread-page.html"), "text/html");
    for (const char* path : {"/js/forum.js", "/css/nav.css", "/css/page4.css",
                             "/css/shangjia_css.css", "/photo/mill.jpg", "/photo/up.jpg"})
        server.Serve(path, "x", "text/plain");
    const crawl::LoadedPage page = crawl::LoadPage(server.Url("/thread/7001-2.shtml"));
    ASSERT_TRUE(page.tree) << page.failureReason;
    // The reply carries no charset, so this title only decodes right if the meta declaration
    // inside the page picks the charset.
    EXPECT_EQ(page.tree->Title(), u"山居杂记：溪边的磨坊_旅行见闻_Ombrel社区");
    // Addresses resolve against the page's own address.
    EXPECT_EQ(page.tree->Resolve(u"../photo/up.jpg"),
              codepage::Utf8ToWide(server.Url("/photo/up.jpg")));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/thread/7001-2.shtml");
    EXPECT_EQ(requests[0].Header("User-Agent"), crawl::kPageUserAgent);
}

// A page fetched ahead is taken over by its load: one request. A fetch
// ahead of another page is not taken: the load asks for its own page.
TEST_F(PageLoad, PageFetchedAheadIsTakenOverOnlyByItsOwnLoad)
{
    server.Serve("/p", Fixture("thread-page.html"), "text/html");
    server.Serve("/q", "<p id=p>q</p>", "text/html");
    // The fetch starts ahead of any load; ahead.fetch holds it until a load takes it over.
    crawl::PageAhead ahead = crawl::FetchPageAhead(server.Url("/p"));
    ASSERT_TRUE(ahead.fetch);
    // Passing &ahead lets LoadPage use that fetch instead of asking again, which is why the server
    // sees one request and ahead.fetch ends empty.
    ASSERT_TRUE(crawl::LoadPage(server.Url("/p"), {}, &ahead).tree);
    EXPECT_FALSE(ahead.fetch);
    EXPECT_EQ(server.Requests().size(), 1u);

    ahead = crawl::FetchPageAhead(server.Url("/p"));
    EXPECT_EQ(ElementText(crawl::LoadPage(server.Url("/q"), {}, &ahead), u"p"), u"q");
    EXPECT_FALSE(ahead.fetch); // dropped by the load of another page
    // Only requests for /q are counted, so the second ahead fetch of /p does not enter the count.
    int asked = 0;
    for (const LoopbackServer::Request& r : server.Requests())
        asked += r.path == "/q" ? 1 : 0;
    EXPECT_EQ(asked, 1);
}

TEST_F(PageLoad, ScriptsDoNotRunAndFramesAreNotFetched)
{
    // Each part would show itself if acted on: the script would add div w, onload would navigate
    // to /away, and the stylesheet, frame and picture would each add a request.
    server.Serve("/s", "<html><head><link rel=stylesheet href=/x.css>"
                       "<script>document.write('<div id=w>written</div>')</script></head>"
                       "<body onload=\"location='/away'\"><iframe src=/frame></iframe>"
                       "<img src=/pic.jpg><div id=d>static</div></body></html>");
    const crawl::LoadedPage page = crawl::LoadPage(server.Url("/s"));
    EXPECT_EQ(ElementText(page, u"w"), u"<missing>");
    EXPECT_EQ(ElementText(page, u"d"), u"static");
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(PageLoad, RequestHeadOnTheWire)
{
    // Content-Length 16 is the exact length of the body "<p id=p>done</p>" (8 + 4 + 4 bytes), and
    // Connection: close ends the exchange after it.
    RawLoopbackServer raw("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                          "16\r\nConnection: close\r\n\r\n<p id=p>done</p>");
    EXPECT_EQ(ElementText(crawl::LoadPage(raw.Url("/a/b.shtml?x=1")), u"p"), u"done");
    auto heads = raw.Heads();
    ASSERT_EQ(heads.size(), 1u);
    const std::string& head = heads[0];
    // rfind with position 0 checks a prefix: the request line must open the head, with path and
    // query kept as given.
    EXPECT_EQ(head.rfind("GET /a/b.shtml?x=1 HTTP/1.1\r\n", 0), 0u) << head;
    std::string agent = "\r\nUser-Agent: ";
    agent += crawl::kPageUserAgent;
    agent += "\r\n";
    EXPECT_NE(head.find(agent), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nAccept-Encoding: "), std::string::npos) << head;
    // A head ends with an empty line, so its last four bytes must be CRLF CRLF.
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");
}

TEST_F(PageLoad, CharsetOfTheReplyBeatsTheMetaAndCompressedRepliesAreDecoded)
{
    // The charset sent with the reply must win over whatever the fixture's own meta declares.
    server.Serve("/u", Fixture("page-utf8.html"), "text/html; charset=UTF-8");
    const std::string gz = Fixture("page-utf8.html.gz");
    // The handler sets Content-Encoding by hand and sends the stored gzip bytes as they are, so
    // the text only comes out right if the loader inflates them.
    server.Handle("/gz", [gz](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(gz, "text/html; charset=utf-8");
    });
    const crawl::LoadedPage page = crawl::LoadPage(server.Url("/u"));
    EXPECT_EQ(ElementText(page, u"x"), u"你好，世界");
    ASSERT_TRUE(page.tree);
    EXPECT_EQ(page.tree->Title(), u"压缩的页面");
    EXPECT_EQ(ElementText(crawl::LoadPage(server.Url("/gz")), u"x"), u"你好，世界");
}

TEST_F(PageLoad, RedirectsAreFollowedAndTheFinalAddressIsTheBase)
{
    // Resolving against the requested /old would give /next.shtml; /thread/next.shtml shows the
    // final address after the 301 is the base.
    server.Redirect("/old", "/thread/new.shtml", 301);
    server.Serve("/thread/new.shtml", "<a id=l href='next.shtml'>n</a>");
    const crawl::LoadedPage page = crawl::LoadPage(server.Url("/old"));
    ASSERT_TRUE(page.tree);
    EXPECT_EQ(page.tree->Resolve(u"next.shtml"),
              codepage::Utf8ToWide(server.Url("/thread/next.shtml")));
}

// A web page that redirects to a local file, a file: address, a local path,
// an unknown scheme: none reads the file.
TEST_F(PageLoad, OnlyWebPagesAreLoaded)
{
    // The secret file exists and is readable, so any case that reached it would yield a tree
    // holding element s.
    TempDir dir;
    const std::string local = (dir.path() / "secret.html").string();
    std::ofstream(local) << "<p id=s>secret</p>";
    server.Redirect("/to-file", "file://" + local, 302);
    // The upper-case scheme checks that the file scheme is refused however it is written.
    server.Redirect("/to-file-upper", "FILE://" + local, 301);
    const std::string refused = "不是 http/https 地址";
    // Two redirects, a file: address, a bare local path and an unknown scheme must all end without
    // a tree and with the same refusal reason.
    for (const std::string& address : {server.Url("/to-file"), server.Url("/to-file-upper"),
                                       "file://" + local, local, std::string("x-foo:bar")}) {
        SCOPED_TRACE(address);
        const crawl::LoadedPage page = crawl::LoadPage(address);
        EXPECT_FALSE(page.tree);
        EXPECT_EQ(page.failureReason, refused);
    }
}

// Addresses are measured as they always were: 259 bytes load, 260 do not.
TEST_F(PageLoad, AddressOf259BytesLoadsAnd260DoNot)
{
    const std::string base = server.Url("/");
    std::string path259 = "/", path260 = "/";
    // The server address with its "/" fixes the length of the prefix: with a 23-byte base, the
    // path is "/" plus 236 letters, and the 22-byte address without the slash plus 237 bytes of
    // path makes 259.
    path259.append(259 - base.size(), 'a');
    path260.append(260 - base.size(), 'a');
    server.Serve(path259, "<p id=p>ok</p>");
    server.Serve(path260, "<p id=p>ok</p>");
    EXPECT_TRUE(crawl::LoadPage(server.Url(path259)).tree);
    const crawl::LoadedPage tooLong = crawl::LoadPage(server.Url(path260));
    EXPECT_FALSE(tooLong.tree);
    // An address that is too long fails without a reason.
    EXPECT_EQ(tooLong.failureReason, "");
}

TEST_F(PageLoad, FailuresEndTheLoadWithTheirReason)
{
    // A 1-second stall bound lets the two stalled addresses end in about a second instead of 30.
    crawl::SetPageStallSeconds(1);
    server.Serve("/missing", "<p>error page</p>", "text/html", 404);
    server.Serve("/error", "<p>error page</p>", "text/html", 500);
    // NoAnswer never replies and HeadersOnly sends headers but no body; both must end as a
    // timeout.
    server.SetStall("/silent", LoopbackServer::Stall::NoAnswer);
    server.SetStall("/trickle", LoopbackServer::Stall::HeadersOnly);
    const std::string refusedUrl = FixtureForum::RefusedUrl("/");

    const struct {
        std::string url;
        const char* reason;
    } cases[] = {
        {server.Url("/missing"), "HTTP 404"}, {server.Url("/error"), "HTTP 500"},
        {server.Url("/silent"), "超时"},      {server.Url("/trickle"), "超时"},
        {refusedUrl, "连接被拒绝"},
    };
    for (const auto& c : cases) {
        const crawl::LoadedPage page = crawl::LoadPage(c.url);
        EXPECT_FALSE(page.tree) << c.url;
        EXPECT_EQ(page.failureReason, c.reason) << c.url;
    }
}

// The run's stop ends a load in flight at once, not after the stall bound.
TEST_F(PageLoad, StopEndsALoadInFlight)
{
    server.SetStall("/silent", LoopbackServer::Stall::NoAnswer);
    std::stop_source stop;
    // The stop arrives 200 ms into the load.
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const crawl::LoadedPage page = crawl::LoadPage(server.Url("/silent"), stop.get_token());
    stopper.join();
    EXPECT_FALSE(page.tree);
    // Ten seconds is well below the 30-second stall bound that TearDown sets, so ending in time
    // shows the stop ended the load.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

} // namespace
