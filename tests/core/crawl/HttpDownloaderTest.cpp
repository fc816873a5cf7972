// The picture downloader against loopback servers: the header block as it
// reaches the wire, statuses, redirects, failures and what they leave on disk
// and in the log.
#include "core/crawl/CHttpDownloader.h"
#include "core/log/CLog.h"
#include "platform/files/CWholeFile.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetworkSettings.h"
#include "support/DebugCapture.h"
#include "support/FixtureForum.h"
#include "support/LoopbackServer.h"
#include "support/RawLoopbackServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;

namespace {

std::string ExpectedBlock(const std::string& path, const std::string& host,
                          const std::string& referer)
{
    return "GET " + path + " HTTP/1.1\r\n" + "Host:\t" + host + "\r\n" +
           "Connection:\tkeep-alive\r\n" + "Referer:\t" + referer + "\r\n" + "Accept:\t*/*\r\n" +
           "User-Agent:\tMozilla/4.0 Chrome/9.0.597.107\r\n" +
           "Accept-Language:\tzh-CN,zh;q=0.8\r\n" + "Accept-Encoding:\tgzip,deflate,sdch\r\n" +
           "Accept-Charset:\tGBK,utf-8;q=0.7,*;q=0.3\r\n" + "\r\n";
}

class HttpDownloaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("SKARROW_STALL_SECONDS", "2", 1);
        // Each download as one attempt: the retries have tests of their own.
        platform::net::NetworkSettings once;
        once.retries = 0;
        platform::net::SetNetworkSettings(once);
    }
    void TearDown() override
    {
        platform::net::SetNetworkSettings({});
        // Kept connections would hold the test servers' workers.
        platform::CloseIdleConnections();
        ::unsetenv("SKARROW_STALL_SECONDS");
    }

    // Backslash path of a file in the test's folder, as an old config.ini
    // may name it.
    std::string Local(const std::string& name) const { return dir.text() + "\\" + name; }

    BOOL Fetch(const std::string& url, const std::string& name, const std::string& referer = "",
               std::stop_token stop = {})
    {
        CHttpDownloader downloader;
        downloader.SetRequest(url.c_str(), Local(name).c_str(), referer.c_str());
        downloader.m_stop = std::move(stop);
        BOOL ok = downloader.Download();
        message = downloader.m_message;
        return ok;
    }

    // Log lines reach the debugger stream too (no log file is open in these
    // tests); they are collected here, with their CR LF line ends.
    DebugCapture debug;
    TempDir dir;
    std::string message;
    // Destroyed after TearDown has closed the connections kept for reuse.
    LoopbackServer server;
};

// ---- The header block on the wire -------------------------------------------

TEST_F(HttpDownloaderTest, HeaderBlockReachesTheWireByteForByte)
{
    struct Case {
        const char* name;
        std::string path;
        std::string referer;
    };
    const Case cases[] = {
        {"page referer", "/photo/2010/11/03/bridge.jpg",
         "http://bbs.example/post-free-5120-2.shtml"},
        {"empty referer keeps its line and tab", "/a.jpg", ""},
        {"query in the address", "/show.php?id=5", "http://bbs.example/p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawLoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc");
        ASSERT_TRUE(Fetch(server.Url(c.path), "a.jpg", c.referer));
        auto heads = server.Heads();
        ASSERT_EQ(heads.size(), 1u);
        // The Host line carries the port, as the address does.
        EXPECT_EQ(heads[0],
                  ExpectedBlock(c.path, "127.0.0.1:" + std::to_string(server.Port()), c.referer));
        EXPECT_EQ(ReadFileBytes(dir / "a.jpg"), "abc");
    }
}

TEST_F(HttpDownloaderTest, RedirectToAnotherHostNamesThatHostInTheHostLine)
{
    RawLoopbackServer target("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\npict");
    RawLoopbackServer origin("HTTP/1.1 302 Found\r\nLocation: " + target.Url("/moved/b.jpg") +
                             "\r\nContent-Length: 0\r\n\r\n");
    ASSERT_TRUE(Fetch(origin.Url("/b.jpg"), "b.jpg", "http://bbs.example/t"));
    ASSERT_EQ(origin.Heads().size(), 1u);
    ASSERT_EQ(target.Heads().size(), 1u);
    EXPECT_EQ(origin.Heads()[0],
              ExpectedBlock("/b.jpg", "127.0.0.1:" + std::to_string(origin.Port()),
                            "http://bbs.example/t"));
    EXPECT_EQ(target.Heads()[0],
              ExpectedBlock("/moved/b.jpg", "127.0.0.1:" + std::to_string(target.Port()),
                            "http://bbs.example/t"));
    EXPECT_EQ(ReadFileBytes(dir / "b.jpg"), "pict");
}

// ---- Statuses ------------------------------------------------------------------

TEST_F(HttpDownloaderTest, StatusDecidesSuccessAndFile)
{
    struct Case {
        int status;
        std::string body;
        bool ok;
    };
    const Case cases[] = {
        {200, "\x89PNG\r\n\x1a\n\0binary"s, true},
        {200, "", true}, // an empty body still gives an (empty) file
        {206, "part", true},
        {204, "", true},
        {304, "", false},
        {404, "not here", false},
        {500, "oops", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        std::string path = "/s" + std::to_string(c.status) + (c.body.empty() ? "e" : "") + ".png";
        server.Serve(path, c.body, "image/png", c.status);
        std::string name = path.substr(1);
        BOOL ok = Fetch(server.Url(path), name);
        EXPECT_EQ(ok != FALSE, c.ok);
        EXPECT_EQ(std::filesystem::exists(dir / name), c.ok);
        if (c.ok) {
            EXPECT_EQ(ReadFileBytes(dir / name), c.body);
        } else {
            std::string line =
                "下载" + server.Url(path) + "出错 " + std::to_string(c.status) + "\n";
            EXPECT_EQ(message, line);
            EXPECT_NE(debug.Text().find("下载" + server.Url(path) + "出错 " +
                                        std::to_string(c.status) + "\n"),
                      std::string::npos);
        }
    }
}

TEST_F(HttpDownloaderTest, SuccessOverwritesAndLogsNothing)
{
    server.Serve("/p.jpg", "new", "image/jpeg");
    WriteFileBytes(dir / "p.jpg", "an older and longer file");
    ASSERT_TRUE(Fetch(server.Url("/p.jpg"), "p.jpg"));
    EXPECT_EQ(ReadFileBytes(dir / "p.jpg"), "new");
    EXPECT_EQ(debug.Text(), "");
}

TEST_F(HttpDownloaderTest, CompressedRepliesAreDecodedBeforeTheyAreWritten)
{
    // The block offers gzip, deflate and sdch; what the server compressed
    // with the first two is decoded, an encoding that cannot be decoded
    // fails rather than being saved as the picture.
    struct Case {
        const char* encoding; // nullptr: no Content-Encoding line
        std::string body;
        const char* written; // nullptr: the download fails, no file
    };
    const Case cases[] = {
        {"gzip",
         "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x4b\x4c\x4a\x06\x00\xc2\x41\x24\x35\x03\x00"
         "\x00\x00"s,
         "abc"},
        {"deflate",
         "\x78\x9c\x4b\x49\x4d\xcb\x49\x2c\x49\x4d\x51\x28\xc8\x4c\x2e\x29\x2d\x4a\x05\x00\x35"
         "\x36\x06\x56"s,
         "deflated picture"},
        {nullptr, "\x1f\x8b plain bytes"s, "\x1f\x8b plain bytes"},
        {"sdch", "dictionary-compressed"s, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding ? c.encoding : "(none)");
        // A failed download leaves an earlier file as it was: none here.
        std::filesystem::remove(dir / "z.gif");
        std::string head = "HTTP/1.1 200 OK\r\n";
        if (c.encoding)
            head += "Content-Encoding: "s + c.encoding + "\r\n";
        RawLoopbackServer server(head + "Content-Length: " + std::to_string(c.body.size()) +
                                 "\r\n\r\n" + c.body);
        EXPECT_EQ(Fetch(server.Url("/z.gif"), "z.gif"), c.written != nullptr);
        if (c.written)
            EXPECT_EQ(ReadFileBytes(dir / "z.gif"), c.written);
        else
            EXPECT_FALSE(std::filesystem::exists(dir / "z.gif"));
        // The block's own Accept-Encoding line went out, no second one.
        ASSERT_EQ(server.Heads().size(), 1u);
        EXPECT_EQ(server.Heads()[0],
                  ExpectedBlock("/z.gif", "127.0.0.1:" + std::to_string(server.Port()), ""));
    }
}

TEST_F(HttpDownloaderTest, FollowsRedirectChainsAndGivesUpOnLoops)
{
    server.Serve("/final.jpg", "final", "image/jpeg");
    server.Redirect("/r1.jpg", server.Url("/r2.jpg"), 301);
    server.Redirect("/r2.jpg", "/final.jpg", 307); // relative location
    ASSERT_TRUE(Fetch(server.Url("/r1.jpg"), "r.jpg"));
    EXPECT_EQ(ReadFileBytes(dir / "r.jpg"), "final");

    server.Redirect("/loop.jpg", "/loop.jpg", 302);
    EXPECT_FALSE(Fetch(server.Url("/loop.jpg"), "loop.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "loop.jpg"));
    EXPECT_EQ(message, "无法下载 " + server.Url("/loop.jpg") +
                           ", 错误码：12156, 错误描述：重定向失败（次数过多）\n");
    // The first request and the redirects the rule allows, no more.
    EXPECT_EQ(server.RequestCount("/loop.jpg"), platform::net::kMaxRedirects + 1);
}

TEST_F(HttpDownloaderTest, OnlyWebAddressesAreFetched)
{
    WriteFileBytes(dir / "secret.txt", "secret");
    const std::string fileUrl = "file://" + (dir / "secret.txt").string();
    EXPECT_FALSE(Fetch(fileUrl, "f.jpg"));
    EXPECT_EQ(message, "无法下载 " + fileUrl +
                           ", 错误码：12006, 错误描述：无法识别 URL 的协议，只能下载 http 和 "
                           "https 地址\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "f.jpg"));

    // Nor where a redirect points.
    server.Redirect("/to-file.jpg", fileUrl, 302);
    EXPECT_FALSE(Fetch(server.Url("/to-file.jpg"), "g.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "g.jpg"));
    EXPECT_NE(message.find("错误码：12006"), std::string::npos) << message;
}

// ---- Failures before any request ----------------------------------------------------

TEST_F(HttpDownloaderTest, IncompleteRequestsFailSilently)
{
    struct Case {
        std::string url;
        std::string local;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(server.Port()), Local("x.jpg")}, // no third "/"
        {"", Local("x.jpg")},
        {server.Url("/x.jpg"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " -> " + c.local);
        CHttpDownloader downloader;
        downloader.SetRequest(c.url.c_str(), c.local.c_str(), "");
        EXPECT_FALSE(downloader.Download());
        EXPECT_TRUE(downloader.m_message.empty());
    }
    EXPECT_EQ(debug.Text(), "");
    EXPECT_TRUE(server.Requests().empty());
}

// ---- Network and file failures --------------------------------------------------------

TEST_F(HttpDownloaderTest, RefusedConnectionIsANetworkError)
{
    const std::string url = FixtureForum::RefusedUrl("/a.jpg");
    EXPECT_FALSE(Fetch(url, "a.jpg"));
    EXPECT_EQ(message, "无法下载 " + url + ", 错误码：12029, 错误描述：无法与服务器建立连接\n");
    EXPECT_NE(debug.Text().find("无法下载 " + url), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.jpg"));
}

TEST_F(HttpDownloaderTest, MissingPictureFolderIsReportedWithThePath)
{
    server.Serve("/c.jpg", "c", "image/jpeg");
    EXPECT_FALSE(Fetch(server.Url("/c.jpg"), "no-such-folder\\c.jpg"));
    EXPECT_EQ(message, "无法创建图片 " + Local("no-such-folder\\c.jpg") + "\n");
}

TEST_F(HttpDownloaderTest, StalledServerFailsWithinTheBound)
{
    // SKARROW_STALL_SECONDS is 2 here: neither a reply that never comes nor
    // a body that never comes holds the download.
    server.SetStall("/never.jpg", LoopbackServer::Stall::NoAnswer);
    server.SetStall("/headonly.jpg", LoopbackServer::Stall::HeadersOnly);

    EXPECT_FALSE(Fetch(server.Url("/never.jpg"), "never.jpg"));
    EXPECT_EQ(message,
              "无法下载 " + server.Url("/never.jpg") + ", 错误码：12002, 错误描述：操作超时\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "never.jpg"));

    EXPECT_FALSE(Fetch(server.Url("/headonly.jpg"), "headonly.jpg"));
    EXPECT_EQ(message,
              "下载" + server.Url("/headonly.jpg") + "中断, 错误码：12002, 错误描述：操作超时\n");
    // The partly written (here: empty) file is gone again.
    EXPECT_FALSE(std::filesystem::exists(dir / "headonly.jpg"));
}

TEST_F(HttpDownloaderTest, BodyCutShortLeavesNoPartFileAndTheEarlierFileAsItWas)
{
    RawLoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part");
    EXPECT_FALSE(Fetch(server.Url("/cut.jpg"), "cut.jpg"));
    EXPECT_EQ(message, "下载" + server.Url("/cut.jpg") +
                           "中断, 错误码：12030, 错误描述：与服务器的连接意外终止\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "cut.jpg"));
    // The body goes to a temporary file that replaces the final name only
    // when complete: a file already there is left as it was.
    WriteFileBytes(dir / "cut.jpg", "an earlier copy");
    EXPECT_FALSE(Fetch(server.Url("/cut.jpg"), "cut.jpg"));
    EXPECT_EQ(ReadFileBytes(dir / "cut.jpg"), "an earlier copy");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(HttpDownloaderTest, EveryFailureGivesAShortReasonForTheStatusLine)
{
    server.Serve("/ok.jpg", "ok", "image/jpeg");
    server.SetStall("/never.jpg", LoopbackServer::Stall::NoAnswer);
    const std::string refused = FixtureForum::RefusedUrl("/a.jpg");
    struct Case {
        std::string url;
        std::string name;
        std::string reason;
    };
    const Case cases[] = {
        {server.Url("/gone.jpg"), "gone.jpg", "HTTP 404"},
        {server.Url("/never.jpg"), "never.jpg", "操作超时"},
        {refused, "a.jpg", "无法与服务器建立连接"},
        {server.Url("/ok.jpg"), "no-such-folder\\ok.jpg", platform::DescribeFileError(ENOENT)},
        {server.Url("/ok.jpg"), "ok.jpg", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CHttpDownloader downloader;
        downloader.SetRequest(c.url.c_str(), Local(c.name).c_str(), "");
        EXPECT_EQ(downloader.Download() != FALSE, c.reason.empty());
        EXPECT_EQ(downloader.m_reason, c.reason);
        EXPECT_EQ(downloader.m_size, c.reason.empty() ? 2u : 0u);
    }
}

TEST_F(HttpDownloaderTest, EveryDownloadEndsWithinItsBounds)
{
    // A body that trickles for ever never stalls, so only the total bounds
    // end it: time (here 2 s) and size (here 64 bytes).
    struct Case {
        const char* name;
        const char* variable;
        const char* value;
        std::string message;
    };
    RawLoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nstart");
    server.SetTrickle("0123456789abcdef", 100);
    const std::string url = server.Url("/slow.jpg");
    const Case cases[] = {
        {"time", "SKARROW_DOWNLOAD_SECONDS", "2",
         "下载" + url + "中断, 错误码：12002, 错误描述：操作超时\n"},
        {"size", "SKARROW_DOWNLOAD_MAX_BYTES", "64",
         "下载" + url + "中断, 错误码：12900, 错误描述：文件超过了下载的大小上限\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv(c.variable, c.value, 1);
        EXPECT_FALSE(Fetch(url, "slow.jpg"));
        ::unsetenv(c.variable);
        EXPECT_EQ(message, c.message);
        EXPECT_FALSE(std::filesystem::exists(dir / "slow.jpg"));
    }
}

TEST_F(HttpDownloaderTest, StopEndsTheDownloadInFlightAndRemovesItsPart)
{
    RawLoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nstart");
    server.SetTrickle("x", 100);
    std::stop_source stop;
    std::thread presser([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stop.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Fetch(server.Url("/slow.jpg"), "slow.jpg", "", stop.get_token()));
    const auto took = std::chrono::steady_clock::now() - start;
    presser.join();
    // The trickle would go on for the whole 10-minute bound; this is a hang
    // check with room for a loaded machine, not a speed measurement.
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(message,
              "下载" + server.Url("/slow.jpg") + "中断, 错误码：12017, 错误描述：操作已取消\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "slow.jpg"));
}

// ---- Downloads side by side -------------------------------------------------------

// "p<i>.jpg", built by appending: g++ 12 at -O3 warns falsely (-Wrestrict,
// GCC bug 105651) on a literal + std::string chain.
std::string PictureFile(int i)
{
    std::string name = "p";
    name += std::to_string(i);
    name += ".jpg";
    return name;
}

TEST_F(HttpDownloaderTest, DownloadsFromSeveralThreadsRunSideBySideAndLargeBodiesArriveWhole)
{
    // Each picture is held by the server until four requests are in at
    // once (or a bound passes): only downloads that really run side by side
    // see four in flight. The state is shared with the server's threads,
    // which may outlive a failed test.
    struct Seen {
        std::mutex mutex;
        std::condition_variable arrived;
        int inFlight = 0;
        int mostInFlight = 0;
        // Many of curl's reads and the file's buffered writes long: every
        // byte still arrives in order.
        std::string large = std::string(5u << 20, '\0');
    };
    auto seen = std::make_shared<Seen>();
    for (std::size_t i = 0; i < seen->large.size(); ++i)
        seen->large[i] = static_cast<char>((i * 7919u) >> 3);
    server.Handle("/p.jpg", [seen](const httplib::Request&, httplib::Response& reply) {
        std::unique_lock<std::mutex> lock(seen->mutex);
        seen->mostInFlight = std::max(seen->mostInFlight, ++seen->inFlight);
        seen->arrived.notify_all();
        seen->arrived.wait_for(lock, std::chrono::seconds(10),
                               [&] { return seen->mostInFlight >= 4; });
        --seen->inFlight;
        lock.unlock();
        reply.set_content(seen->large, "image/jpeg");
    });

    std::vector<std::thread> workers;
    std::vector<BOOL> fetched(4, FALSE);
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&, i] {
            CHttpDownloader downloader;
            const std::string name = PictureFile(i);
            std::string address = server.Url("/p.jpg");
            address += '?';
            address += std::to_string(i);
            downloader.SetRequest(address.c_str(), Local(name).c_str(), "");
            fetched[static_cast<std::size_t>(i)] = downloader.Download();
            if (!downloader.m_message.empty())
                ADD_FAILURE() << downloader.m_message;
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(seen->mostInFlight, 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(fetched[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(ReadFileBytes(dir / PictureFile(i)) == seen->large);
    }
}

} // namespace
