// Loading pages from a loopback server: decoding, redirects, failures that
// must end the wait, requests the engine must never make, and leaks.
#include "HtmlTestSupport.h"
#include "html/BstrUtil.h"
#include "platform/mshtml/HtmlEngine.h"
#include "platform/net/Inet.h"
#include "support/LoopbackServer.h"
#include "support/RawLoopbackServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reads a fixture from the html fixture folder whole, as raw bytes, so encoded pages reach the
// server unchanged.
std::string Fixture(const std::string& name)
{
    return ReadFileBytes(FixturePath(name));
}

// Returns "<missing>" when no element has the id, so tests can assert that an element is absent by
// comparing text; otherwise it returns the element's inner text converted from its BSTR.
CString ElementText(TestHost* host, const char* id)
{
    IHTMLElement* e = nullptr;
    if (FAILED(host->FindElement(id, &e)))
        return "<missing>";
    platform::CBstr text;
    e->get_innerText(&text);
    e->Release();
    return BstrToCString(text);
}

CString Title(TestHost* host)
{
    platform::CBstr title;
    host->m_document->get_title(&title);
    return BstrToCString(title);
}

class EngineLoad : public ::testing::Test {
protected:
    void SetUp() override { host = TestHost::Make(); }
    // The document is released before the host's own reference. The stall limit is put back to 30
    // seconds because FailedLoadsEndRunWithoutProcessing lowers it to 1, and later tests would
    // otherwise inherit that.
    void TearDown() override
    {
        host->ReleaseDocument();
        host->Release();
        platform::SetHtmlEngineStallSeconds(30);
    }
    TestHost* host = nullptr;
    LoopbackServer server;
};

// The reply names no charset, so the Chinese title and breadcrumb only come out right if the
// engine takes the encoding from the page's meta declaration.
TEST_F(EngineLoad, GbkPageOverHttpWithOnlyTheMetaDeclaration)
{
    server.Serve("/thread/7001-2.shtml", Fixture("thread-page.html"), "text/html");
    ASSERT_EQ(host->Load(server.Url("/thread/7001-2.shtml")), S_OK);
    EXPECT_EQ(host->processed, 1);
    EXPECT_EQ(Title(host), "山居杂记：溪边的磨坊_旅行见闻_Ombrel社区");
    EXPECT_EQ(ElementText(host, "adsp_content_guide"),
              "Ombrel社区 > 旅行见闻 > 山居杂记：溪边的磨坊");
    // Addresses resolve against the page's own address.
    IHTMLElementCollection* all = nullptr;
    host->m_document->get_all(&all);
    LONG n = 0;
    all->get_length(&n);
    std::vector<CString> sources;
    // Walks every element of the document in order and keeps the src of those that answer to
    // IHTMLImgElement. The index goes in as a VT_I4 VARIANT, with an empty second VARIANT.
    for (LONG i = 0; i < n; ++i) {
        VARIANT name, index;
        VariantInit(&name);
        VariantInit(&index);
        name.vt = VT_I4;
        name.lVal = i;
        IDispatch* d = nullptr;
        all->item(name, index, &d);
        IHTMLImgElement* image = nullptr;
        if (SUCCEEDED(d->QueryInterface(IID_IHTMLImgElement, reinterpret_cast<void**>(&image)))) {
            platform::CBstr src;
            image->get_src(&src);
            sources.push_back(BstrToCString(src));
            image->Release();
        }
        d->Release();
    }
    all->Release();
    // Relative image addresses come back joined to the loopback server's address, while the
    // absolute one on another host is left as written.
    ASSERT_EQ(sources.size(), 3u);
    EXPECT_EQ(sources[0], server.Url("/photo/mill.jpg").c_str());
    EXPECT_EQ(sources[1], "http://img.example.test/photo/abs.jpg");
    EXPECT_EQ(sources[2], server.Url("/photo/up.jpg").c_str());
}

TEST_F(EngineLoad, OnlyThePageIsRequestedWithTheEngineUserAgent)
{
    server.Serve("/thread/7001-2.shtml", Fixture("thread-page.html"), "text/html");
    // Every address the page refers to is served, so a fetch of any script, stylesheet or image
    // would succeed and show in the request log; the single logged request shows that none was
    // made.
    for (const char* path : {"/js/forum.js", "/css/nav.css", "/css/page4.css",
                             "/css/shangjia_css.css", "/photo/mill.jpg", "/photo/up.jpg"})
        server.Serve(path, "x", "text/plain");
    ASSERT_EQ(host->Load(server.Url("/thread/7001-2.shtml")), S_OK);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/thread/7001-2.shtml");
    // The agent seen on the wire and the one returned by GetUserAgent must both equal the engine's
    // constant.
    EXPECT_EQ(requests[0].Header("User-Agent"), platform::kHtmlEngineUserAgent);
    platform::CBstr agent;
    ASSERT_EQ(host->GetUserAgent(&agent), S_OK);
    EXPECT_EQ(BstrToCString(agent), platform::kHtmlEngineUserAgent);
}

// A page fetched ahead is taken over by its load: one request, with the
// engine's agent. A fetch ahead of another page is not taken: the load asks
// for its own page.
TEST_F(EngineLoad, PageFetchedAheadIsTakenOverOnlyByItsOwnLoad)
{
    server.Serve("/p", Fixture("thread-page.html"), "text/html");
    server.Serve("/q", "<p id=p>q</p>", "text/html");
    platform::PrefetchHtmlPage(server.Url("/p").c_str());
    ASSERT_EQ(host->Load(server.Url("/p")), S_OK);
    EXPECT_EQ(Title(host), "山居杂记：溪边的磨坊_旅行见闻_Ombrel社区");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("User-Agent"), platform::kHtmlEngineUserAgent);
    // The document is released between the two halves so that the second Load starts on an empty
    // host.
    host->ReleaseDocument();

    platform::PrefetchHtmlPage(server.Url("/p").c_str());
    ASSERT_EQ(host->Load(server.Url("/q")), S_OK);
    EXPECT_EQ(ElementText(host, "p"), "q");
    // Only requests for /q are counted; whether the fetch ahead of /p reaches the server is not
    // checked.
    int asked = 0;
    for (const LoopbackServer::Request& r : server.Requests())
        asked += r.path == "/q" ? 1 : 0;
    EXPECT_EQ(asked, 1);
}

TEST_F(EngineLoad, ScriptsDoNotRunAndFramesAreNotFetched)
{
    // The page offers several ways to cause a further request or a scripted change: a stylesheet,
    // document.write, an onload navigation to /away, an iframe and an image.
    server.Serve("/s", "<html><head><link rel=stylesheet href=/x.css>"
                       "<script>document.write('<div id=w>written</div>')</script></head>"
                       "<body onload=\"location='/away'\"><iframe src=/frame></iframe>"
                       "<img src=/pic.jpg><div id=d>static</div>"
                       "<noscript><div id=n>no script</div></noscript></body></html>");
    ASSERT_EQ(host->Load(server.Url("/s")), S_OK);
    // The div that document.write would insert is absent, while the static markup is parsed.
    EXPECT_EQ(ElementText(host, "w"), "<missing>");
    EXPECT_EQ(ElementText(host, "d"), "static");
    // One request means that none of /x.css, /frame, /pic.jpg or the /away navigation was fetched.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(EngineLoad, RequestHeadOnTheWire)
{
    // Content-Length 16 is exactly the length of "<p id=p>done</p>" (8 + 4 + 4), and Connection:
    // close ends the reply with the socket.
    RawLoopbackServer raw("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                          "16\r\nConnection: close\r\n\r\n<p id=p>done</p>");
    ASSERT_EQ(host->Load(raw.Url("/a/b.shtml?x=1")), S_OK);
    EXPECT_EQ(ElementText(host, "p"), "done");
    auto heads = raw.Heads();
    ASSERT_EQ(heads.size(), 1u);
    const std::string& head = heads[0];
    // rfind from position 0 can only match at the very start, so the request line must open the
    // head, with path and query kept verbatim.
    EXPECT_EQ(head.rfind("GET /a/b.shtml?x=1 HTTP/1.1\r\n", 0), 0u) << head;
    EXPECT_NE(head.find(std::string("\r\nUser-Agent: ") + platform::kHtmlEngineUserAgent + "\r\n"),
              std::string::npos)
        << head;
    EXPECT_NE(head.find("\r\nAccept-Encoding: "), std::string::npos) << head;
    // The captured head ends with the blank line that closes the header block.
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");
}

TEST_F(EngineLoad, CharsetOfTheReplyBeatsTheMeta)
{
    // The charset named in the Content-Type reply header is what the page must be decoded with.
    server.Serve("/u", Fixture("page-utf8.html"), "text/html; charset=UTF-8");
    ASSERT_EQ(host->Load(server.Url("/u")), S_OK);
    EXPECT_EQ(ElementText(host, "x"), "你好，世界");
    EXPECT_EQ(Title(host), "压缩的页面");
}

TEST_F(EngineLoad, CompressedReplyIsDecoded)
{
    std::string gz = Fixture("page-utf8.html.gz");
    // The fixture is already gzip-compressed and is sent as-is with the Content-Encoding header,
    // so the expected text only appears if the engine decompresses it.
    server.Handle("/gz", [gz](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(gz, "text/html; charset=utf-8");
    });
    ASSERT_EQ(host->Load(server.Url("/gz")), S_OK);
    EXPECT_EQ(ElementText(host, "x"), "你好，世界");
}

TEST_F(EngineLoad, RedirectsAreFollowedAndTheFinalAddressIsTheBase)
{
    server.Redirect("/old", "/thread/new.shtml", 301);
    server.Serve("/thread/new.shtml", "<a id=l href='next.shtml'>n</a>");
    ASSERT_EQ(host->Load(server.Url("/old")), S_OK);
    IHTMLElement* link = nullptr;
    ASSERT_EQ(host->FindElement("l", &link), S_OK);
    platform::CBstr name(SysAllocString(u"href"));
    VARIANT v;
    link->getAttribute(name, 0, &v);
    // 'next.shtml' resolves against the final address /thread/new.shtml to give
    // /thread/next.shtml. Resolving it against the first address, /old, would have given
    // /next.shtml.
    EXPECT_EQ(BstrToCString(v.bstrVal), server.Url("/thread/next.shtml").c_str());
    VariantClear(&v);
    link->Release();
}

// A web page that redirects to a local file, and a file: address given to
// the engine by address: neither reads the file, and the engine's error says
// that the address is no web address.
TEST_F(EngineLoad, LocalFilesAreNeverLoadedByAddressNorAfterARedirect)
{
    TempDir dir;
    const std::string local = (dir.path() / "secret.html").string();
    WriteFileBytes(local, "<p id=s>secret</p>");
    // A lower-case and an upper-case scheme are both tried, so refusing only the exact spelling
    // "file" would not pass.
    server.Redirect("/to-file", "file://" + local, 302);
    server.Redirect("/to-file-upper", "FILE://" + local, 301);

    for (const char* path : {"/to-file", "/to-file-upper"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(FAILED(host->Load(server.Url(path))));
        EXPECT_TRUE(host->LoadFailed());
        EXPECT_EQ(host->processed, 0);
        // The load error is read as a property of the document through IDispatch, with no
        // arguments.
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT error;
        VariantInit(&error);
        ASSERT_EQ(host->m_document->Invoke(DISPID_ENGINE_LOADERROR, IID_NULL, 0,
                                           DISPATCH_PROPERTYGET, &none, &error, nullptr, nullptr),
                  S_OK);
        // The error is ERROR_INTERNET_UNRECOGNIZED_SCHEME: the redirect target is refused by its
        // scheme, not read as a file.
        EXPECT_EQ(error.lVal, static_cast<LONG>(ERROR_INTERNET_UNRECOGNIZED_SCHEME));
        host->ReleaseDocument();
    }
    // By address, the engine refuses at once.
    EXPECT_TRUE(FAILED(host->Load("file://" + local)));
    EXPECT_EQ(host->processed, 0);
    // After the refused load, the element is either missing or holds anything but the file's text.
    EXPECT_NE(ElementText(host, "s"), "secret");
}

// Describes one failing server behaviour: the path, how the server stalls, and the status, which
// is only used when the server does not stall.
struct FailureCase {
    const char* name;
    LoopbackServer::Stall stall;
    int status;
};

TEST_F(EngineLoad, FailedLoadsEndRunWithoutProcessing)
{
    // With a 1-second stall limit, the silent and headers-only cases fail quickly; TearDown
    // restores the limit.
    platform::SetHtmlEngineStallSeconds(1);
    const FailureCase cases[] = {
        {"/missing", LoopbackServer::Stall::None, 404},
        {"/error", LoopbackServer::Stall::None, 500},
        {"/silent", LoopbackServer::Stall::NoAnswer, 200},
        {"/trickle", LoopbackServer::Stall::HeadersOnly, 200},
    };
    for (const auto& c : cases) {
        // The 404 and 500 replies carry an HTML body, which must still not be processed.
        if (c.stall == LoopbackServer::Stall::None)
            server.Serve(c.name, "<p>error page</p>", "text/html", c.status);
        else
            server.SetStall(c.name, c.stall);
        HRESULT hr = host->Load(server.Url(c.name));
        EXPECT_TRUE(FAILED(hr)) << c.name;
        EXPECT_TRUE(host->LoadFailed()) << c.name;
        EXPECT_FALSE(host->DocumentProcessed()) << c.name;
        EXPECT_EQ(host->processed, 0) << c.name;
        // The document is released after each case so that the next load starts on an empty host.
        host->ReleaseDocument();
    }
}

TEST_F(EngineLoad, RefusedConnectionFails)
{
    // A bound socket that does not listen: connecting is refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Port 0 in the zeroed address makes bind pick a free port, which getsockname then reads back
    // into addr.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
    // The socket is bound but never listens, so the connect is refused at once. The descriptor
    // stays open until the end so that the port stays taken.
    EXPECT_TRUE(FAILED(host->Load(url)));
    EXPECT_TRUE(host->LoadFailed());
    EXPECT_EQ(host->processed, 0);
    ::close(fd);
}

TEST_F(EngineLoad, MissingFileFails)
{
    TempDir dir;
    // A path with no scheme is loaded as a local file, and this one does not exist in the fresh
    // temporary folder.
    EXPECT_TRUE(FAILED(host->Load((dir.path() / "none.html").string())));
    EXPECT_TRUE(host->LoadFailed());
    EXPECT_EQ(host->processed, 0);
}

TEST_F(EngineLoad, HundredsOfLoadsLeaveNothingBehind)
{
    server.Serve("/p", Fixture("thread-page.html"), "text/html");
    std::string url = server.Url("/p");
    long before = platform::HtmlEngineLiveObjects();
    for (int i = 0; i < 200; ++i) {
        // Replacing onProcess drops the default quit, so the callback posts the quit itself after
        // touching the DOM. Every interface it obtains is released, so the live-object count can
        // return to its start.
        host->onProcess = [](TestHost& h) {
            // Touch the DOM the way a page processor does.
            IHTMLElement* e = nullptr;
            if (SUCCEEDED(h.FindElement("pContentDiv", &e))) {
                IDispatch* kids = nullptr;
                e->get_children(&kids);
                kids->Release();
                e->Release();
            }
            PostQuitMessage(0);
        };
        ASSERT_EQ(host->Load(url, nullptr), S_OK) << i;
        host->ReleaseDocument();
        // After each release, the host holds only the fixture's own reference.
        ASSERT_EQ(host->m_refCount, 1) << i;
    }
    EXPECT_EQ(host->processed, 200);
    // After 200 loads, the engine's count of live objects must be back where it was before the
    // first.
    EXPECT_EQ(platform::HtmlEngineLiveObjects(), before);
}

} // namespace
