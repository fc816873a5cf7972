// Fetches one page for the HTML engine's load: an http or https address
// through the HTTP client (HttpClient.h, a page request), or a local file
// named as a path. Only the page itself is fetched. Callbacks run on the
// client's driver thread (a file: on a worker thread); the engine turns them
// into messages for the loading thread.
//
// An adapter kept while the page loader still asks for pages this way; new
// code calls platform::net::Fetch or Start with a Request of kind Page.
#pragma once

#include "platform/kernel/WinTypes.h"
#include "platform/net/HttpClient.h"

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

class HtmlPageFetcher {
public:
    struct Result {
        bool ok = false;
        long status = 0;         // HTTP status of the final reply; 0 for files
        std::string body;        // the bytes as received (after content decoding)
        std::string contentType; // Content-Type of the final reply; empty for files
        std::string finalUrl;    // address after redirects (UTF-8, percent-encoded)
        std::string error;       // why it failed (ASCII, for traces)
        // The network error code (NetErrors.h) of a transfer that failed; 0
        // when it did not, for an error status and for files.
        DWORD errorCode = 0;
    };

    // Pages larger than this fail rather than exhaust memory.
    static constexpr std::size_t kMaxPageBytes = platform::net::kMaxPageBytes;

    HtmlPageFetcher() = default;
    HtmlPageFetcher(const HtmlPageFetcher&) = delete;
    HtmlPageFetcher& operator=(const HtmlPageFetcher&) = delete;
    // Cancels a running fetch and waits for its end (at most about a second).
    ~HtmlPageFetcher();

    // url: absolute http or https address (UTF-8); any other scheme fails. A fetch that makes
    // no progress for stallSeconds (connecting or reading) fails, and so does
    // one that outlasts platform::DownloadTimeBound() or is stopped through
    // the crawl run's stop (SetRunStop). onProgress is called now and then
    // while bytes arrive; onDone once at the end.
    void StartUrl(std::string url, std::string userAgent, int stallSeconds,
                  std::function<void()> onProgress, std::function<void()> onDone);
    // path: local file (POSIX, UTF-8).
    void StartFile(std::string path, std::function<void()> onDone);
    void Cancel();
    // The result, once onDone has run.
    Result TakeResult();

    // A page fetched ahead: the crawl knows the next page's address while it
    // still writes the current page and its pictures, so its fetch starts
    // then. The next StartUrl of the same address, agent and stall bound
    // takes that fetch over (running or done) instead of asking the server
    // again; any other StartUrl, a new Prefetch or DropPrefetch ends it.
    // One at a time, process-wide. A fetch ahead obeys the run's stop like
    // every page fetch.
    static void Prefetch(std::string url, std::string userAgent, int stallSeconds);
    static void DropPrefetch();
    struct Ahead; // the fetch ahead (HtmlPageFetcher.cpp)

    // The stop of the crawl run whose pages are fetched (the crawl thread
    // sets it when the run starts and clears it at its end): every page
    // fetch started meanwhile carries it. The page loader has no way yet to
    // hand a token to its load; once it calls the client itself, it passes
    // its own and this goes with the adapter.
    static void SetRunStop(std::stop_token stop);

private:
    // The fetch ahead of url, if one is waiting for exactly this request.
    static std::shared_ptr<Ahead> TakeAhead(const std::string& url, const std::string& userAgent,
                                            int stallSeconds);

    void RunFile(const std::string& path);

    // The page's transfer in the client, running or done.
    std::shared_ptr<platform::net::PendingFetch> m_pending;
    std::thread m_worker; // a local file's reader
    // A fetch ahead this fetcher took over: its own fetcher runs the transfer
    // and holds the result.
    std::shared_ptr<Ahead> m_adopted;
    std::mutex m_mutex;
    Result m_result; // a local file's
};
