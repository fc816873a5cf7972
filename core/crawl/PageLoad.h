// Loads one thread page from the web: fetch -> decode -> DOM. Only the page
// itself is requested (no picture, stylesheet, script or frame), nothing of
// it runs, and only http and https addresses are loaded, on every redirect.
//
// Addresses are UTF-8 as the crawl holds them. Threads: any; a load blocks
// the calling thread until the page is in, has failed or is stopped.
#pragma once

#include "platform/dom/DomTree.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace platform::net {
class PendingFetch;
struct RetryNotice;
} // namespace platform::net

namespace crawl {

// Sent as the User-Agent of page requests (ASCII).
// SKARROW_VERSION: project()'s version (CMakeLists.txt).
inline constexpr char kPageUserAgent[] = "Mozilla/5.0 (X11; Linux x86_64) Skarrow/" SKARROW_VERSION;

// A load that makes no progress for this many seconds (connecting or
// reading) fails. Default: the download stall bound (30 s, or
// SKARROW_STALL_SECONDS); tests shorten it. Read at the start of a load.
void SetPageStallSeconds(int seconds);
int PageStallSeconds();

struct LoadedPage {
    // The page as parsed, its links resolved against the final address
    // (after redirects) with the page's own encoding for their queries;
    // null when the load failed.
    std::unique_ptr<DomTree> tree;
    // Why the load failed: the few words a status line appends ("HTTP 404",
    // "连接被拒绝", "超时", ...); empty when it did not, or when nothing more
    // is known (an address too long or malformed).
    std::string failureReason;
    // The answer looks like the forum asking for a login: a 403, or a page
    // with a password field, or one a redirect led to an address naming a
    // login ("login", "logon", "signin", "passport"). Only a page that is no
    // thread page is taken as the login (a thread page may hold a small
    // login form for guests).
    bool looksLikeLogin = false;
};

// Told on the loading thread before a failed page request is tried again.
using PageRetryListener = std::function<void(const platform::net::RetryNotice& notice)>;
// Told the page's bytes so far while they arrive, at most about once a
// second, on the transfer's own thread (a slow page is seen moving).
using PageProgressListener = std::function<void(std::uint64_t bytesSoFar)>;

// A page fetched ahead of its load, so that its round trip overlaps the
// work on the page before it. Dropping it ends the fetch.
struct PageAhead {
    std::string address;
    std::shared_ptr<platform::net::PendingFetch> fetch;
};

// Loads the page at address (an http or https address; anything else fails
// with the words for an unrecognised scheme). When ahead holds a fetch of
// the same address, the load takes it over instead of asking again; ahead is
// emptied either way.
LoadedPage LoadPage(const std::string& address, std::stop_token stop = {},
                    PageAhead* ahead = nullptr, const PageRetryListener& onRetry = {},
                    const PageProgressListener& onProgress = {});

// Starts fetching address ahead of its load; an empty value when address
// cannot be loaded. onRetry is told while the load waits for it.
PageAhead FetchPageAhead(const std::string& address, std::stop_token stop = {},
                         const PageRetryListener& onRetry = {},
                         const PageProgressListener& onProgress = {});

} // namespace crawl
