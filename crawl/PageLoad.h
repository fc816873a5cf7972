// Loads one thread page from the web: fetch -> decode -> DOM. Only the page
// itself is requested (no picture, stylesheet, script or frame), nothing of
// it runs, and only http and https addresses are loaded, on every redirect.
//
// Addresses are UTF-8 as the crawl holds them. Threads: any; a load
// blocks the calling thread until the page is in or has failed.
#pragma once

#include "platform/dom/DomTree.h"

#include <memory>
#include <string>

namespace crawl {

// Sent as the User-Agent of page requests (ASCII).
inline constexpr char kPageUserAgent[] = "Mozilla/5.0 (X11; Linux x86_64) Skarrow/1.0";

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
};

// Loads the page at address (an http or https address; anything else fails
// with the words for an unrecognised scheme).
LoadedPage LoadPage(const std::string& address);

// Starts fetching address ahead of its load, so that its round trip
// overlaps the caller's work on the page before it: the next LoadPage of the
// same address takes that fetch over. A fetch ahead no load takes is ended
// by the next call or by DropPageAhead.
void FetchPageAhead(const std::string& address);
void DropPageAhead();

} // namespace crawl
