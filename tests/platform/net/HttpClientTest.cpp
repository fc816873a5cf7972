// The HTTP client against loopback servers: what each kind of request puts on
// the wire, the one redirect rule and error mapping both kinds share, the
// stop, and what a failed download leaves of its file.
#include "platform/net/HttpClient.h"
#include "platform/files/CWholeFile.h"
#include "platform/net/NetErrors.h"
#include "platform/net/NetworkSettings.h"
#include "support/FixtureForum.h"
#include "support/LoopbackServer.h"
#include "support/RawLoopbackServer.h"
#include "support/ScopedEnv.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace {

using platform::net::Request;
using Kind = platform::net::Request::Kind;

constexpr char kAgent[] = "Mozilla/5.0 (X11; Linux x86_64) Skarrow/1.0";

// Parts put together by appending: g++ 12 at -O2 warns falsely (-Wrestrict)
// on a literal + std::string chain.
std::string Cat(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts)
        text += part;
    return text;
}

const char* KindName(Kind kind)
{
    return kind == Kind::Page ? "page" : "picture";
}

Request MakeRequest(Kind kind, const std::string& url)
{
    Request request;
    request.kind = kind;
    request.url = url;
    request.userAgent = kAgent;
    return request;
}

std::string HostOf(const RawLoopbackServer& server)
{
    return Cat({"127.0.0.1:", std::to_string(server.Port())});
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bounds as the program has them unless a test says otherwise.
        env.Set("SKARROW_STALL_SECONDS", std::nullopt);
        env.Set("SKARROW_DOWNLOAD_SECONDS", std::nullopt);
        env.Set("SKARROW_DOWNLOAD_MAX_BYTES", std::nullopt);
        // Each attempt as it comes: the retries have tests of their own.
        platform::net::NetworkSettings once;
        once.retries = 0;
        platform::net::SetNetworkSettings(once);
    }
    // Kept connections would hold the test servers' workers.
    void TearDown() override { platform::CloseIdleConnections(); }

    ScopedEnv env;
    TempDir dir;
    // Destroyed after TearDown has closed the connections kept for reuse.
    LoopbackServer server;
};

// ---- The request heads on the wire ---------------------------------------------

TEST_F(HttpClientTest, PageRequestHeadStaysByteForByteOnEveryHop)
{
    RawLoopbackServer target("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                             "16\r\n\r\n<p id=p>done</p>");
    RawLoopbackServer origin("HTTP/1.1 302 Found\r\nLocation: " + target.Url("/b.shtml") +
                             "\r\nContent-Length: 0\r\n\r\n");
    const platform::net::Result result =
        platform::net::Fetch(MakeRequest(Kind::Page, origin.Url("/a/b.shtml?x=1")));
    ASSERT_TRUE(result.ok) << result.detail;
    EXPECT_EQ(result.body, "<p id=p>done</p>");
    EXPECT_EQ(result.finalUrl, target.Url("/b.shtml"));
    EXPECT_EQ(result.contentType, "text/html");

    // The encodings offered are curl's own (all it can decode); the rest is
    // the page request's, byte for byte.
    const auto expected = [](const std::string& path, const std::string& host,
                             const std::string& head) {
        const std::size_t start = head.find("\r\nAccept-Encoding: ");
        const std::size_t end = head.find("\r\n", start + 2);
        if (start == std::string::npos || end == std::string::npos)
            return std::string("(no Accept-Encoding line)");
        std::string text = "GET ";
        text += path;
        text += " HTTP/1.1\r\nHost: ";
        text += host;
        text += "\r\nUser-Agent: ";
        text += kAgent;
        text += head.substr(start, end - start);
        text += "\r\nAccept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
                "Accept-Language: zh-CN,zh;q=0.9\r\n\r\n";
        return text;
    };
    ASSERT_EQ(origin.Heads().size(), 1u);
    ASSERT_EQ(target.Heads().size(), 1u);
    const std::string first = origin.Heads()[0];
    const std::string second = target.Heads()[0];
    EXPECT_EQ(first, expected("/a/b.shtml?x=1", HostOf(origin), first));
    EXPECT_EQ(second, expected("/b.shtml", HostOf(target), second));
    EXPECT_NE(first.find("\r\nAccept-Encoding: deflate, gzip"), std::string::npos) << first;
}

// ---- One redirect rule and one error mapping for both kinds ----------------------------

TEST_F(HttpClientTest, RedirectsAndFailuresFollowOneRuleForBothKinds)
{
    const int most = platform::net::kMaxRedirects;
    // Chains of redirects through every status the rule follows, by
    // relative and absolute Location.
    const int statuses[] = {301, 302, 303, 307, 308};
    const auto chain = [&](std::string_view name, int redirects) {
        for (int i = 0; i < redirects; ++i) {
            std::string next = Cat({"/", name, std::to_string(i + 1)});
            if (i % 2 == 1)
                next = server.Url(next);
            server.Redirect(Cat({"/", name, std::to_string(i)}), next, statuses[i % 5]);
        }
        server.Serve(Cat({"/", name, std::to_string(redirects)}), "end");
    };
    chain("allowed", most);
    chain("toolong", most + 1);
    TempDir local;
    WriteFileBytes(local / "secret.txt", "secret");
    server.Redirect("/to-file", Cat({"file://", (local / "secret.txt").string()}), 302);
    server.Redirect("/to-ftp", "ftp://127.0.0.1/x", 301);
    server.Redirect("/to-nowhere", FixtureForum::RefusedUrl("/gone"), 307);

    struct Case {
        const char* path;
        bool ok;
        std::uint32_t error;
        const char* reason;
        int requests; // made to the server
    };
    const Case cases[] = {
        {"/allowed0", true, 0, "", most + 1},
        {"/toolong0", false, ERROR_HTTP_REDIRECT_FAILED, "重定向次数过多", most + 1},
        {"/to-file", false, ERROR_INTERNET_UNRECOGNIZED_SCHEME, "不是 http/https 地址", 1},
        {"/to-ftp", false, ERROR_INTERNET_UNRECOGNIZED_SCHEME, "不是 http/https 地址", 1},
        {"/to-nowhere", false, ERROR_INTERNET_CANNOT_CONNECT, "连接被拒绝", 1},
    };
    for (const Kind kind : {Kind::Page, Kind::Picture}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(Cat({KindName(kind), " ", c.path}));
            server.ClearRequests();
            const platform::net::Result result =
                platform::net::Fetch(MakeRequest(kind, server.Url(c.path)));
            EXPECT_EQ(result.ok, c.ok);
            EXPECT_EQ(result.error, c.error);
            EXPECT_EQ(result.reason, c.reason);
            EXPECT_EQ(static_cast<int>(server.Requests().size()), c.requests);
            if (c.ok) {
                EXPECT_EQ(result.body, "end");
            }
        }
    }
}

// ---- The stop ----------------------------------------------------------------------

TEST_F(HttpClientTest, StopEndsAStalledTransferOfEitherKind)
{
    // Without the stop each of these would wait for the 30-second stall bound.
    server.SetStall("/silent", LoopbackServer::Stall::NoAnswer);
    server.SetStall("/headonly", LoopbackServer::Stall::HeadersOnly);
    struct Case {
        Kind kind;
        const char* path;
        bool toFile;
        bool byCancel; // PendingFetch::Cancel rather than the request's token
    };
    const Case cases[] = {
        {Kind::Page, "/silent", false, false},
        {Kind::Picture, "/headonly", true, false},
        {Kind::Page, "/headonly", false, true},
        {Kind::Picture, "/silent", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Cat({KindName(c.kind), " ", c.path, c.byCancel ? " cancel" : ""}));
        server.ClearRequests();
        std::stop_source stop;
        Request request = MakeRequest(c.kind, server.Url(c.path));
        request.stop = stop.get_token();
        if (c.toFile)
            request.file = dir / "stalled.jpg";
        const auto start = std::chrono::steady_clock::now();
        std::shared_ptr<platform::net::PendingFetch> pending = platform::net::Start(request);
        // Stopped once the server holds the request (a bound for a broken
        // client, not a measurement).
        for (int i = 0; i < 1000 && server.Requests().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (c.byCancel)
            pending->Cancel();
        else
            stop.request_stop();
        const platform::net::Result& result = pending->Wait();
        // A hang check with room for a loaded machine, not a speed measurement.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, ERROR_INTERNET_OPERATION_CANCELLED);
        EXPECT_EQ(result.reason, "已取消");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

// ---- The file target ----------------------------------------------------------------

TEST_F(HttpClientTest, FileTargetIsReplacedOnlyByAWholeBody)
{
    const std::string earlier = "the earlier picture";
    struct Case {
        const char* name;
        std::string reply;
        const char* maxBytes; // SKARROW_DOWNLOAD_MAX_BYTES; nullptr: the default
        long fileSizeLimit;   // 0: none
        std::string written;  // the file afterwards
        std::uint32_t error;
        std::string reason;
    };
    const Case cases[] = {
        {"whole", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nnew", nullptr, 0, "new", 0, ""},
        {"error status", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", nullptr, 0,
         earlier, 0, "HTTP 404"},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part", nullptr, 0,
         earlier, ERROR_INTERNET_CONNECTION_ABORTED, "连接中断"},
        {"over the size bound", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789", "4", 0,
         earlier, ERROR_HTTP_REPLY_TOO_LARGE, "超过下载大小上限"},
        {"disk full", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789", nullptr, 4,
         earlier, 0, platform::DescribeFileError(EFBIG)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / "p.jpg", earlier);
        env.Set("SKARROW_DOWNLOAD_MAX_BYTES",
                c.maxBytes ? std::optional<std::string>(c.maxBytes) : std::nullopt);
        RawLoopbackServer server(c.reply);
        Request request = MakeRequest(Kind::Picture, server.Url("/p.jpg"));
        request.file = dir / "p.jpg";
        std::optional<ScopedFileSizeLimit> limit;
        if (c.fileSizeLimit > 0)
            limit.emplace(static_cast<rlim_t>(c.fileSizeLimit));
        const platform::net::Result result = platform::net::Fetch(request);
        limit.reset();
        EXPECT_EQ(result.ok, c.reason.empty());
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(result.size, c.reason.empty() ? c.written.size() : 0u);
        EXPECT_EQ(ReadFileBytes(dir / "p.jpg"), c.written);
        // No temporary file is left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

// ---- The bounds ------------------------------------------------------------------------

TEST(HttpClientBounds, StallBoundComesFromTheEnvironment)
{
    struct Case {
        const char* value; // nullptr: unset
        int seconds;
    };
    const Case cases[] = {{nullptr, 30}, {"3", 3},       {"0", 30},   {"abc", 30},
                          {"5s", 30},    {"3600", 3600}, {"3601", 30}};
    ScopedEnv env;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        env.Set("SKARROW_STALL_SECONDS",
                c.value ? std::optional<std::string>(c.value) : std::nullopt);
        EXPECT_EQ(platform::StallSeconds(), c.seconds);
    }
}

} // namespace
