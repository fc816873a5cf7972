// The program's one HTTP client, for pages and pictures alike. Every transfer
// runs in the shared multi handle (CurlMultiDriver), on its one thread; Fetch
// blocks the calling thread until the result is there, Start leaves the
// transfer running and hands back what Wait() collects.
//
// What callers rely on:
// - each kind sends its own request head, byte for byte:
//   a page: curl's request line and Host line, the request's User-Agent,
//   curl's Accept-Encoding (every encoding it can decode), an Accept line
//   that puts HTML first and "Accept-Language: zh-CN,zh;q=0.9";
//   a picture: the fixed browser-like block (name, colon, tab, value) with the
//   request's Referer - an empty referer still gives its line - and nothing
//   else, over HTTP/1.1; its gzip and deflate replies are decoded;
// - one redirect rule for both kinds: a 301, 302, 303, 307 or 308 reply with
//   a Location is followed, at most kMaxRedirects times, and only to an http
//   or https address; a picture's Host line names each hop's host;
// - one error mapping for both kinds: a failure is one network error code
//   (NetErrors.h) and its short reason;
// - nothing waits for ever: connecting and every later stretch fail after
//   the stall bound without progress, the whole request after
//   DownloadTimeBound(), a body larger than DownloadSizeBound() (a page's also
//   larger than kMaxPageBytes) fails;
// - the request's stop token (or PendingFetch::Cancel) ends the transfer
//   within about a second;
// - the run's network settings (NetworkSettings.h) apply to both kinds: a
//   transient failure is tried again after a back-off (Retry-After
//   honoured), told through onRetry first; page requests to one host keep
//   the settings' wait between their starts; the proxy, the receive speed
//   bound and the cookies go with every request. The stop ends a back-off
//   or a wait at once.
//
// Texts: addresses as the callers hold them (a page's UTF-8 and
// percent-encoded, a picture's as the page gave it, normally ASCII), the
// referer and the reasons UTF-8. Nothing here throws: failures come back as
// results.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace platform::net {

// The most redirects one request follows, pages and pictures alike (as
// browsers do; pictures followed 10 before pages and pictures shared one rule).
inline constexpr int kMaxRedirects = 20;
// Pages larger than this fail rather than exhaust memory.
inline constexpr std::uint64_t kMaxPageBytes = std::uint64_t{64} << 20;

// A failed attempt that is tried again: why, how long until then, and which
// retry it is (attempt of retries).
struct RetryNotice {
    std::string reason; // the status line's few words ("HTTP 503", "超时", ...)
    int seconds = 0;    // the back-off, in whole seconds (rounded up)
    int attempt = 1;
    int retries = 1;
};

struct Request {
    enum class Kind { Page, Picture };
    Kind kind = Kind::Page;
    std::string url;       // absolute http or https address
    std::string referer;   // pictures: the Referer line's value (may be empty)
    std::string userAgent; // pages: the User-Agent line's value
    // Seconds without progress after which the transfer fails; 0: StallSeconds().
    int stallSeconds = 0;
    // Empty: the body is kept in Result::body. Otherwise the body of a 2xx
    // reply is written to this file (a file-system path) whole: into a
    // temporary file beside it, renamed over it only when complete; on any
    // failure (and when the fetch is dropped before Wait) the file is left as
    // it was. A link at this name is replaced, never written through.
    std::filesystem::path file;
    std::stop_token stop; // requested: the transfer ends within about a second
    // Optional: the body bytes so far, at most once a second while they
    // arrive, on the driver thread.
    std::function<void(std::uint64_t bytesSoFar)> onProgress;
    // Optional: an attempt's transfer has ended (when it is not tried again,
    // Wait then returns without waiting for the network). Runs once an attempt, on the driver
    // thread with its lock held, or inside Start when the request fails at once: it must be short
    // and must not start, wait for or drop a fetch.
    std::function<void()> onDone;
    // Optional: an attempt failed and is tried again after notice.seconds;
    // on the thread that waits for the result (Fetch's caller, Wait's).
    std::function<void(const RetryNotice& notice)> onRetry;
};

struct Result {
    // Which step of writing the file target failed.
    enum class FileStep { None, Create, Write };

    bool ok = false;         // a 2xx reply whose whole body was received (and written, for a file)
    long status = 0;         // the HTTP status of the last reply; 0 when none came
    std::uint32_t error = 0; // the network error code (NetErrors.h); 0 when none
    // The few words a status line appends for a failure ("HTTP 404",
    // "超时", ...: platform::FailureReason), or, when the file target failed,
    // its file error's words (platform::DescribeFileError).
    std::string reason;
    std::string detail;   // curl's own words for a failed transfer (ASCII, for traces)
    std::string finalUrl; // the address of the last hop
    std::string contentType;
    std::vector<std::pair<std::string, std::string>> headers; // the last reply's, in order
    std::string body; // without a file target: the body as received (decoded), whatever the status
    std::uint64_t size = 0; // body bytes (written, for a file)
    FileStep fileFailed = FileStep::None;
    int fileError = 0; // errno of that failure
};

// A request running in the background (Start). Dropping the last reference
// before the transfer ends ends it.
class PendingFetch {
public:
    virtual ~PendingFetch() = default;
    // Waits for the transfer's end (its retries included) and returns its result, kept here (the
    // caller may move out of it). The first Wait puts a file target in place,
    // or drops its temporary file.
    virtual Result& Wait() = 0;
    // Ends the transfer as a stop of its token does; Wait still returns.
    virtual void Cancel() = 0;
};

// Runs request and blocks the calling thread until its result is there.
Result Fetch(const Request& request);
// Starts request; it runs in the driver thread.
std::shared_ptr<PendingFetch> Start(Request request);

} // namespace platform::net

namespace platform {
// Seconds without progress after which a download fails: 30, or the value
// of the environment variable SKARROW_STALL_SECONDS (a whole number from 1
// to 3600) so that tests of stalled servers finish quickly.
int StallSeconds();
// The bound on one whole download (every redirect hop included): 10 minutes,
// or SKARROW_DOWNLOAD_SECONDS (1 to 86400).
std::chrono::seconds DownloadTimeBound();
// The bound on one download's body, after decoding: 100 MiB, or
// SKARROW_DOWNLOAD_MAX_BYTES (1 to 2^40).
std::uint64_t DownloadSizeBound();
// How long one second of a retry's back-off really lasts: a second, or
// SKARROW_RETRY_SECOND_MS milliseconds (1 to 1000), so that tests and
// benchmarks of retries need not sleep for seconds. The seconds told are
// the back-off's own.
std::chrono::milliseconds RetrySecondLength();
// Closes the connections kept open for reuse once no transfer uses them
// (the crawl thread calls it at the end of a run).
void CloseIdleConnections();
} // namespace platform
