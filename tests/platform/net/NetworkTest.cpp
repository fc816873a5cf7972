// The run's network settings at work in the HTTP client, against loopback
// servers that fail on purpose: which failures are tried again and after how
// long, the stop during a back-off, the wait between page requests as the
// server sees it, cookies by curl's rules, the proxy (a raw server that
// counts what passes through it), and a browser's cookie store.
#include "platform/net/BrowserCookies.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetErrors.h"
#include "platform/net/NetworkSettings.h"
#include "support/FixtureForum.h"
#include "support/LoopbackServer.h"
#include "support/RawLoopbackServer.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::net::NetworkSettings;
using platform::net::Request;
using platform::net::RetryNotice;
using Kind = platform::net::Request::Kind;

Request MakeRequest(Kind kind, const std::string& url)
{
    Request request;
    request.kind = kind;
    request.url = url;
    request.userAgent = "Mozilla/5.0 (X11; Linux x86_64) Skarrow/1.0";
    return request;
}

std::string HttpDate(std::time_t when)
{
    char text[64];
    std::tm tm{};
    gmtime_r(&when, &tm);
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A second of back-off lasts a millisecond here; the seconds told
        // are still the back-off's own.
        env.Set("SKARROW_RETRY_SECOND_MS", "1");
        env.Set("http_proxy", std::nullopt);
        env.Set("HTTP_PROXY", std::nullopt);
        env.Set("https_proxy", std::nullopt);
        env.Set("all_proxy", std::nullopt);
        env.Set("ALL_PROXY", std::nullopt);
        env.Set("no_proxy", std::nullopt);
        env.Set("NO_PROXY", std::nullopt);
        Use(NetworkSettings{});
    }
    void TearDown() override
    {
        platform::net::SetNetworkSettings(NetworkSettings{});
        platform::CloseIdleConnections();
    }
    static void Use(const NetworkSettings& settings)
    {
        platform::net::SetNetworkSettings(settings);
    }

    // Fetches request, collecting its retry notices.
    platform::net::Result Fetch(Request request, std::vector<RetryNotice>* notices)
    {
        request.onRetry = [notices](const RetryNotice& notice) { notices->push_back(notice); };
        return platform::net::Fetch(request);
    }

    // A route that answers status (with extra headers) the first `failures`
    // times, then "ok".
    void FailFirst(const std::string& path, int failures, int status,
                   std::vector<std::pair<std::string, std::string>> headers = {})
    {
        auto count = std::make_shared<std::atomic<int>>(0);
        server.Handle(path, [=](const httplib::Request&, httplib::Response& res) {
            if (count->fetch_add(1) < failures) {
                res.status = status;
                for (const auto& [name, value] : headers)
                    res.set_header(name, value);
                res.set_content("busy", "text/plain");
                return;
            }
            res.set_content("<html><body>ok</body></html>", "text/html");
        });
    }

    ScopedEnv env;
    TempDir dir;
    LoopbackServer server;
};

// ---- The rules, as values ------------------------------------------------------

TEST(NetworkRules, TransientFailuresBackOffAndRetryAfter)
{
    using platform::net::IsTransientFailure;
    for (long status : {408L, 429L, 500L, 502L, 503L, 504L})
        EXPECT_TRUE(IsTransientFailure(0, status)) << status;
    for (long status : {200L, 301L, 400L, 401L, 403L, 404L, 410L, 501L})
        EXPECT_FALSE(IsTransientFailure(0, status)) << status;
    for (std::uint32_t error : {ERROR_INTERNET_TIMEOUT, ERROR_INTERNET_CANNOT_CONNECT,
                                ERROR_INTERNET_CONNECTION_RESET, ERROR_INTERNET_CONNECTION_ABORTED})
        EXPECT_TRUE(IsTransientFailure(error, 0)) << error;
    for (std::uint32_t error :
         {ERROR_INTERNET_SEC_CERT_ERROR, ERROR_INTERNET_SECURITY_CHANNEL_ERROR,
          ERROR_INTERNET_OPERATION_CANCELLED, ERROR_INTERNET_NAME_NOT_RESOLVED,
          ERROR_HTTP_REPLY_TOO_LARGE, ERROR_INTERNET_UNRECOGNIZED_SCHEME})
        EXPECT_FALSE(IsTransientFailure(error, 503)) << error;

    // 1, 2, 4 ... seconds, times 1 to 1.5, never over a minute.
    const long long low[] = {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000};
    const long long high[] = {1500, 3000, 6000, 12000, 24000, 48000, 60000, 60000, 60000};
    for (int attempt = 1; attempt <= 9; ++attempt) {
        using platform::net::BackoffDelay;
        EXPECT_EQ(BackoffDelay(attempt, 0.0).count(), low[attempt - 1]) << attempt;
        EXPECT_EQ(BackoffDelay(attempt, 1.0).count(), high[attempt - 1]) << attempt;
        EXPECT_EQ(BackoffDelay(attempt, 0.5).count(), std::min(60000LL, low[attempt - 1] * 5 / 4))
            << attempt;
    }

    using platform::net::RetryAfterSeconds;
    const std::time_t now = 1800000000;
    EXPECT_EQ(RetryAfterSeconds("10", now), 10);
    EXPECT_EQ(RetryAfterSeconds(" 0 ", now), 0);
    EXPECT_EQ(RetryAfterSeconds("301", now), 300);
    EXPECT_EQ(RetryAfterSeconds("99999999999999999999", now), 300);
    EXPECT_EQ(RetryAfterSeconds(HttpDate(now + 120), now), 120);
    EXPECT_EQ(RetryAfterSeconds(HttpDate(now - 50), now), 0);
    EXPECT_EQ(RetryAfterSeconds(HttpDate(now + 86400), now), 300);
    EXPECT_EQ(RetryAfterSeconds("soon", now), std::nullopt);
    EXPECT_EQ(RetryAfterSeconds("-5", now), std::nullopt);
    EXPECT_EQ(RetryAfterSeconds("", now), std::nullopt);
}

TEST(NetworkRules, RatesAndProxyAddresses)
{
    using platform::net::ParseByteRate;
    EXPECT_EQ(ParseByteRate(""), 0);
    EXPECT_EQ(ParseByteRate("0"), 0);
    EXPECT_EQ(ParseByteRate("300000"), 300000);
    EXPECT_EQ(ParseByteRate("200k"), 200 * 1024);
    EXPECT_EQ(ParseByteRate("200K"), 200 * 1024);
    EXPECT_EQ(ParseByteRate("1.5m"), 1536 * 1024);
    for (const char* bad : {"k", "-1", "12x", "200 k", "1e400", "fast"})
        EXPECT_EQ(ParseByteRate(bad), std::nullopt) << bad;

    using platform::net::IsProxyAddress;
    for (const char* good :
         {"http://proxy:3128", "https://p.example", "socks5://127.0.0.1:1080",
          "socks5h://user:pw@host:1080", "proxy.example:8080", "HTTP://user@proxy"})
        EXPECT_TRUE(IsProxyAddress(good)) << good;
    for (const char* bad : {"", "ftp://proxy", "http://", "http://user:pw@", "with space:1"})
        EXPECT_FALSE(IsProxyAddress(bad)) << bad;
    EXPECT_EQ(platform::net::ProxyForDisplay("socks5h://user:secret@host:1080"),
              "socks5h://***@host:1080");
    EXPECT_EQ(platform::net::ProxyForDisplay("http://host:3128"), "http://host:3128");
}

// ---- Retries -------------------------------------------------------------------

TEST_F(NetworkTest, TransientFailuresAreTriedAgainForBothKinds)
{
    struct Case {
        const char* name;
        int status;
        int failures;
        std::vector<std::pair<std::string, std::string>> headers;
        bool ok;
        int requests;
        std::vector<int> seconds; // told per retry; 0: the back-off's own (1 or 2)
    };
    const Case cases[] = {
        {"503 once", 503, 1, {}, true, 2, {0}},
        {"429 with Retry-After", 429, 1, {{"Retry-After", "120"}}, true, 2, {120}},
        {"503 with a date",
         503,
         1,
         {{"Retry-After", HttpDate(std::time(nullptr) + 30)}},
         true,
         2,
         {30}},
        {"500 until the retries end", 500, 10, {}, false, 4, {0, 0, 0}},
        {"404 is final", 404, 10, {}, false, 1, {}},
        {"403 is final", 403, 10, {}, false, 1, {}},
        {"410 is final", 410, 10, {}, false, 1, {}},
    };
    int route = 0;
    for (Kind kind : {Kind::Page, Kind::Picture}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == Kind::Page ? " page" : " picture"));
            const std::string path = "/r" + std::to_string(++route);
            FailFirst(path, c.failures, c.status, c.headers);
            Request request = MakeRequest(kind, server.Url(path));
            if (kind == Kind::Picture)
                request.file = dir.path() / ("pic" + std::to_string(route));
            std::vector<RetryNotice> notices;
            const platform::net::Result result = Fetch(request, &notices);
            EXPECT_EQ(result.ok, c.ok);
            EXPECT_EQ(server.RequestCount(path), c.requests);
            ASSERT_EQ(notices.size(), c.seconds.size());
            for (std::size_t i = 0; i < notices.size(); ++i) {
                EXPECT_EQ(notices[i].reason, "HTTP " + std::to_string(c.status));
                EXPECT_EQ(notices[i].attempt, static_cast<int>(i) + 1);
                EXPECT_EQ(notices[i].retries, 3);
                if (c.seconds[i] != 0) {
                    // A date is read against the clock: a second may pass.
                    EXPECT_NEAR(notices[i].seconds, c.seconds[i], 1);
                } else {
                    // 1 to 1.5 s, 2 to 3 s, 4 to 6 s, told rounded up.
                    EXPECT_GE(notices[i].seconds, 1 << i);
                    EXPECT_LE(notices[i].seconds, ((1 << i) * 3 + 1) / 2);
                }
            }
            if (!c.ok) {
                EXPECT_EQ(result.status, c.status);
            }
        }
    }
}

TEST_F(NetworkTest, NoRetriesMeansOneAttempt)
{
    NetworkSettings settings;
    settings.retries = 0;
    Use(settings);
    FailFirst("/busy", 1, 503);
    std::vector<RetryNotice> notices;
    const platform::net::Result result =
        Fetch(MakeRequest(Kind::Page, server.Url("/busy")), &notices);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status, 503);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(server.RequestCount("/busy"), 1);
}

TEST_F(NetworkTest, ARefusedPortAndAResetMidBodyAreTriedAgain)
{
    // Nothing listens: refused each time, tried 1 + 2 times.
    NetworkSettings settings;
    settings.retries = 2;
    Use(settings);
    std::vector<RetryNotice> notices;
    platform::net::Result result =
        Fetch(MakeRequest(Kind::Page, FixtureForum::RefusedUrl("/page")), &notices);
    EXPECT_EQ(result.error, ERROR_INTERNET_CANNOT_CONNECT);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].reason, "连接被拒绝");
    EXPECT_EQ(notices[1].attempt, 2);
    EXPECT_EQ(notices[1].retries, 2);

    // The reply ends (the connection closes) after 5 of 100 bytes; the
    // retry gets it whole. The picture's file holds only the whole body.
    RawLoopbackServer raw(
        "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nhalf.");
    const std::string whole(100, 'p');
    notices.clear();
    Request picture = MakeRequest(Kind::Picture, raw.Url("/img/a.jpg"));
    picture.file = dir.path() / "a.jpg";
    picture.onRetry = [&](const RetryNotice& notice) {
        notices.push_back(notice);
        raw.SetReply("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\n" + whole);
    };
    result = platform::net::Fetch(picture);
    EXPECT_TRUE(result.ok) << result.detail;
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].reason, "连接中断");
    EXPECT_EQ(raw.Heads().size(), 2u);
    std::ifstream in(dir.path() / "a.jpg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), whole);
}

TEST_F(NetworkTest, StopEndsTheBackOffAtOnce)
{
    // A real second per second here: only the stop can end five minutes.
    env.Set("SKARROW_RETRY_SECOND_MS", std::nullopt);
    FailFirst("/later", 10, 503, {{"Retry-After", "300"}});
    for (Kind kind : {Kind::Page, Kind::Picture}) {
        std::stop_source stop;
        Request request = MakeRequest(kind, server.Url("/later"));
        if (kind == Kind::Picture)
            request.file = dir.path() / "later.jpg";
        request.stop = stop.get_token();
        int told = 0;
        request.onRetry = [&](const RetryNotice& notice) {
            ++told;
            EXPECT_EQ(notice.seconds, 300);
            std::thread([&stop] { stop.request_stop(); }).detach();
        };
        const platform::net::Result result = platform::net::Fetch(request);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, ERROR_INTERNET_OPERATION_CANCELLED);
        EXPECT_EQ(told, 1);
    }
}

// ---- The wait between page requests --------------------------------------------

TEST_F(NetworkTest, PageRequestsToOneHostKeepTheWaitPicturesDoNot)
{
    NetworkSettings settings;
    settings.waitSeconds = 1;
    Use(settings);
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> pages, pictures;
    const auto record = [&](std::vector<std::chrono::steady_clock::time_point>& into) {
        return [&](const httplib::Request&, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                into.push_back(std::chrono::steady_clock::now());
            }
            res.set_content("x", "text/html");
        };
    };
    server.Handle("/page", record(pages));
    server.Handle("/pic", record(pictures));
    // A fetch started ahead waits its turn too.
    auto ahead = platform::net::Start(MakeRequest(Kind::Page, server.Url("/page")));
    EXPECT_TRUE(ahead->Wait().ok);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(platform::net::Fetch(MakeRequest(Kind::Page, server.Url("/page"))).ok);
        Request picture = MakeRequest(Kind::Picture, server.Url("/pic"));
        picture.file = dir.path() / ("p" + std::to_string(i));
        EXPECT_TRUE(platform::net::Fetch(picture).ok);
    }
    ASSERT_EQ(pages.size(), 3u);
    ASSERT_EQ(pictures.size(), 2u);
    // Measured where the requests arrive (a little slack for the connect).
    for (std::size_t i = 1; i < pages.size(); ++i)
        EXPECT_GE(pages[i] - pages[i - 1], std::chrono::milliseconds(900)) << i;
    // The pictures went out right after their page.
    EXPECT_LT(pictures[0] - pages[1], std::chrono::milliseconds(900));
}

// ---- Cookies ---------------------------------------------------------------------

TEST_F(NetworkTest, CookiesGoOnlyWhereCurlsRulesSendThem)
{
    const std::filesystem::path file = dir.path() / "cookies.txt";
    {
        std::ofstream out(file);
        out << "# Netscape HTTP Cookie File\n"
               "127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\tabc123\n"
               "127.0.0.1\tFALSE\t/forum\tFALSE\t0\tforum_only\tyes\n"
               "127.0.0.1\tFALSE\t/\tFALSE\t1000\texpired\tno\n"
               ".other.example\tTRUE\t/\tFALSE\t0\telsewhere\tno\n";
    }
    NetworkSettings settings;
    settings.cookiesFile = file.string();
    settings.cookieLines = {"127.0.0.1\tFALSE\t/\tFALSE\t0\tfrom_browser\t42"};
    Use(settings);
    server.Serve("/forum/t.shtml", "page");
    server.Serve("/img/p.jpg", "pic", "image/jpeg");
    EXPECT_TRUE(platform::net::Fetch(MakeRequest(Kind::Page, server.Url("/forum/t.shtml"))).ok);
    Request picture = MakeRequest(Kind::Picture, server.Url("/img/p.jpg"));
    picture.file = dir.path() / "p.jpg";
    EXPECT_TRUE(platform::net::Fetch(picture).ok);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string page = requests[0].Header("Cookie");
    const std::string pic = requests[1].Header("Cookie");
    for (const char* sent : {"session=abc123", "from_browser=42"}) {
        EXPECT_NE(page.find(sent), std::string::npos) << page;
        EXPECT_NE(pic.find(sent), std::string::npos) << pic;
    }
    EXPECT_NE(page.find("forum_only=yes"), std::string::npos) << page;
    EXPECT_EQ(pic.find("forum_only"), std::string::npos) << pic;
    // (curl counts 127.0.0.1 as a secure origin: a secure cookie would go.)
    for (const char* kept : {"expired", "elsewhere"}) {
        EXPECT_EQ(page.find(kept), std::string::npos) << page;
        EXPECT_EQ(pic.find(kept), std::string::npos) << pic;
    }
    // Read, never written back.
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}).find("from_browser"),
              std::string::npos);

    // Without cookies in the settings nothing is sent.
    Use(NetworkSettings{});
    server.ClearRequests();
    EXPECT_TRUE(platform::net::Fetch(MakeRequest(Kind::Page, server.Url("/forum/t.shtml"))).ok);
    EXPECT_EQ(server.Requests().at(0).Header("Cookie"), "");
}

TEST(CookieFiles, AFileThatCannotBeReadIsSaid)
{
    TempDir dir;
    std::string problem;
    EXPECT_FALSE(platform::net::CheckCookieFile((dir.path() / "none.txt").string(), &problem));
    EXPECT_NE(problem.find("无法读取 Cookie 文件"), std::string::npos) << problem;
    EXPECT_FALSE(platform::net::CheckCookieFile(dir.path().string(), &problem));
    std::ofstream(dir.path() / "c.txt") << "# Netscape HTTP Cookie File\n";
    EXPECT_TRUE(platform::net::CheckCookieFile((dir.path() / "c.txt").string(), &problem));
}

// ---- Proxies ---------------------------------------------------------------------

TEST_F(NetworkTest, RequestsPassThroughTheProxyTheSettingsOrTheEnvironmentName)
{
    RawLoopbackServer proxy("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    // An address only the proxy can reach.
    const std::string target = "http://forum.invalid/thread/1.shtml";

    // The environment's, as curl reads it.
    env.Set("http_proxy", proxy.Url(""));
    EXPECT_TRUE(platform::net::Fetch(MakeRequest(Kind::Page, target)).ok);
    ASSERT_EQ(proxy.Heads().size(), 1u);
    EXPECT_EQ(proxy.Heads()[0].rfind("GET " + target + " HTTP/1.1\r\n", 0), 0u) << proxy.Heads()[0];
    // no_proxy names the host: the proxy is passed by (and the name does
    // not resolve).
    env.Set("no_proxy", "forum.invalid");
    EXPECT_FALSE(platform::net::Fetch(MakeRequest(Kind::Page, target)).ok);
    EXPECT_EQ(proxy.Heads().size(), 1u);
    env.Set("no_proxy", std::nullopt);

    // The settings' proxy wins over the environment's, with credentials.
    env.Set("http_proxy", "http://127.0.0.1:1");
    NetworkSettings settings;
    settings.proxy = "http://user:secret@127.0.0.1:" + std::to_string(proxy.Port());
    Use(settings);
    Request picture = MakeRequest(Kind::Picture, "http://forum.invalid/img/a.jpg");
    picture.file = std::filesystem::path(dir.path()) / "a.jpg";
    EXPECT_TRUE(platform::net::Fetch(picture).ok);
    EXPECT_TRUE(platform::net::Fetch(MakeRequest(Kind::Page, target)).ok);
    const auto heads = proxy.Heads();
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads[1].rfind("GET http://forum.invalid/img/a.jpg HTTP/1.1\r\n", 0), 0u);
    // "user:secret" in Base64.
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_NE(heads[i].find("Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"),
                  std::string::npos)
            << heads[i];
}

// ---- A browser's cookie store ------------------------------------------------------

void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
}

TEST(BrowserCookies, FirefoxsDefaultProfileIsReadFromACopy)
{
    TempDir home;
    const auto root = home.path() / ".mozilla" / "firefox";
    std::filesystem::create_directories(root / "abc.default-release");
    std::filesystem::create_directories(root / "old.default");
    std::ofstream(root / "profiles.ini")
        << "[Profile1]\nName=old\nIsRelative=1\nPath=old.default\nDefault=1\n\n"
           "[Profile0]\nName=default-release\nIsRelative=1\nPath=abc.default-release\n\n"
           "[Install4F96D1932A9F858E]\nDefault=abc.default-release\nLocked=1\n";
    const auto store = root / "abc.default-release" / "cookies.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    Exec(db, "CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT, "
             "path TEXT, expiry INTEGER, isSecure INTEGER, isHttpOnly INTEGER)");
    Exec(db, "INSERT INTO moz_cookies (name, value, host, path, expiry, isSecure, isHttpOnly) "
             "VALUES ('sid', 's3cr3t', '.forum.example', '/', 1900000000, 1, 1), "
             "('lang', 'zh', 'forum.example', '/bbs', 1900000000000, 0, 0)");
    // The browser keeps its store open (and locked) while it runs.
    Exec(db, "BEGIN EXCLUSIVE");
    std::vector<std::string> lines;
    std::string problem;
    ASSERT_TRUE(platform::net::ReadBrowserCookies("firefox", lines, &problem, home.path()))
        << problem;
    Exec(db, "COMMIT");
    sqlite3_close(db);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "#HttpOnly_.forum.example\tTRUE\t/\tTRUE\t1900000000\tsid\ts3cr3t",
                         "forum.example\tFALSE\t/bbs\tFALSE\t1900000000\tlang\tzh"}));
    // Only the copy was opened: no file of ours beside the store.
    for (const auto& entry : std::filesystem::directory_iterator(root / "abc.default-release"))
        EXPECT_EQ(entry.path().filename(), "cookies.sqlite");

    // No profile: said, with where it was looked for.
    TempDir empty;
    lines.clear();
    EXPECT_FALSE(platform::net::ReadBrowserCookies("firefox", lines, &problem, empty.path()));
    EXPECT_NE(problem.find("profiles.ini"), std::string::npos) << problem;
}

TEST(BrowserCookies, ChromiumsUnencryptedCookiesAreReadEncryptedOnesSaid)
{
    TempDir home;
    const auto profile = home.path() / ".config" / "chromium" / "Default" / "Network";
    std::filesystem::create_directories(profile);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((profile / "Cookies").c_str(), &db), SQLITE_OK);
    Exec(db, "CREATE TABLE cookies (host_key TEXT, name TEXT, value TEXT, encrypted_value BLOB, "
             "path TEXT, expires_utc INTEGER, is_secure INTEGER, is_httponly INTEGER)");
    // 13 ... microseconds since 1601: 1900000000 in Unix seconds.
    Exec(db, "INSERT INTO cookies VALUES ('forum.example', 'plain', 'v', x'', '/', "
             "13544473600000000, 0, 0), ('forum.example', 'locked', '', x'763130aabb', '/', 0, "
             "0, 0)");
    sqlite3_close(db);
    std::vector<std::string> lines;
    std::string problem;
    ASSERT_TRUE(platform::net::ReadBrowserCookies("chromium", lines, &problem, home.path()))
        << problem;
    EXPECT_EQ(lines,
              (std::vector<std::string>{"forum.example\tFALSE\t/\tFALSE\t1900000000\tplain\tv"}));

    ASSERT_EQ(sqlite3_open((profile / "Cookies").c_str(), &db), SQLITE_OK);
    Exec(db, "DELETE FROM cookies WHERE name = 'plain'");
    sqlite3_close(db);
    lines.clear();
    EXPECT_FALSE(platform::net::ReadBrowserCookies("chromium", lines, &problem, home.path()));
    EXPECT_NE(problem.find("--cookies"), std::string::npos) << problem;
    EXPECT_FALSE(platform::net::ReadBrowserCookies("chrome", lines, &problem, home.path()));
    EXPECT_NE(problem.find("google-chrome"), std::string::npos) << problem;
}

} // namespace
