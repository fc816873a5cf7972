// The program's one owner of libcurl handles. Every transfer (a page, a
// picture; each redirect hop of it) runs on a CurlTransfer's easy handle in
// the shared multi handle (CurlMultiDriver). The CurlTransfer makes the
// process-wide global init happen before the first handle, sets the options
// every transfer shares (no signals, the stall bounds, the total time and size
// bounds, the stop check) and turns the way a transfer ended into one network
// error code (NetErrors.h).
//
// Only platform/net includes this header; the rest of the program sees curl
// through HttpClient.h.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace platform::net {

struct NetworkSettings;

struct CurlEasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlShareDeleter {
    void operator()(CURLSH* h) const { curl_share_cleanup(h); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;
using CurlShare = std::unique_ptr<CURLSH, CurlShareDeleter>;

// curl_global_init, once per process, before the first handle is made.
void CurlGlobalInit();
// Appends lines (ASCII or UTF-8 bytes, no CR LF) to a header list; false when
// out of memory (the list is then left as it was).
bool AppendHeader(CurlSlist& list, const char* line);
// Lets easy use the process-wide cache of open connections and resolved
// names (pages and pictures of one server then reuse their connections),
// and, when settings have cookies, the cookie jar they were loaded into once
// (curl's cookie engine: its domain, path, secure and expiry rules; never
// written back to a file).
// The returned holder keeps that cache alive: keep it until easy is gone.
std::shared_ptr<void> ShareConnections(CURL* easy, const NetworkSettings& settings);

// The bounds of one transfer. Connecting and every stretch without a byte
// fail after stallSeconds; the whole transfer (redirects included) after
// totalTime; a body (after content decoding) larger than maxBytes fails.
struct TransferBounds {
    int stallSeconds = 30;
    std::chrono::seconds totalTime{600};
    std::uint64_t maxBytes = std::uint64_t{100} << 20;
};

class CurlTransfer {
public:
    // Makes the easy handle; Handle() is null when curl cannot make one.
    CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* Handle() const { return m_easy.get(); }

    // The shared options, set anew for every hop: no signals, the error
    // buffer, the stall bounds, the time left until deadline as curl's total
    // bound, and the progress check that ends the transfer once stop is
    // requested. onProgress (may be empty) gets the body bytes accepted so
    // far, at most once a second while bytes arrive, on the driver thread.
    void Prepare(const TransferBounds& bounds, std::chrono::steady_clock::time_point deadline,
                 std::stop_token stop, std::function<void(std::uint64_t)> onProgress = {});

    // Counts n more body bytes; false (the write callback then returns 0 and
    // curl ends the transfer) once the body passes the size bound.
    bool AcceptBody(std::size_t n);
    std::uint64_t BodyBytes() const { return m_bytes; }
    // True once the transfer's stop is requested.
    bool StopRequested() const { return m_stop.stop_requested(); }

    // How the finished transfer ended, as a network error code (0: it did
    // not fail) and as a short ASCII text for traces.
    std::uint32_t ErrorCode(CURLcode code) const;
    std::string ErrorText(CURLcode code) const;

private:
    static int OnProgress(void* self, curl_off_t, curl_off_t now, curl_off_t, curl_off_t);

    CurlEasy m_easy;
    char m_errorBuffer[CURL_ERROR_SIZE] = "";
    std::stop_token m_stop;
    std::function<void(std::uint64_t)> m_onProgress;
    std::uint64_t m_maxBytes = 0;
    std::uint64_t m_bytes = 0;
    bool m_tooLarge = false;
    bool m_stopped = false;
    curl_off_t m_lastNow = 0;
    std::chrono::steady_clock::time_point m_lastReport{};
};

// The one mapping of curl's result codes to the network error codes the
// program reports (NetErrors.h).
std::uint32_t ErrorFromCurl(CURLcode code);

} // namespace platform::net
