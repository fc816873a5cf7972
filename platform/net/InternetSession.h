// HTTP downloads as the system's code asks for them (a session, an opened
// address, a reply read chunk by chunk), over libcurl.
//
// What callers rely on:
// - the header block given to OpenURL goes on the wire byte for byte, in its
//   order, and the client adds no Host, Accept, User-Agent, Accept-Encoding
//   or Expect line of its own;
// - redirects are followed (at most kMaxRedirects); on every hop the "Host:"
//   line of the block names the new address's host (the text between its
//   second and third "/");
// - only http and https addresses are fetched, on every hop;
// - the reply body is delivered as received, except that a gzip or deflate
//   content encoding is decoded when the block's Accept-Encoding line offered
//   it (the line itself goes out unchanged);
// - nothing waits for ever: connecting and every later stretch of the
//   transfer fail after StallSeconds() without progress, the whole download
//   after DownloadTimeBound(), a body larger than DownloadSizeBound() fails;
// - the program's stop flag (SetTransferStopFlag) ends a transfer in flight
//   within about a second.
//
// Addresses and header texts are UTF-8; addresses are normally ASCII.
// Nothing here throws: failures come back as results.
#pragma once

#include "platform/kernel/WinTypes.h"
#include "platform/net/Inet.h"
#include "platform/text/CString.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0; // the system's proxy settings
constexpr DWORD INTERNET_FLAG_TRANSFER_ASCII = 0x00000001;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;

// Network error codes (the numbers the system's log lines carry).
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
// (ERROR_INTERNET_INVALID_URL 12005 and ERROR_INTERNET_UNRECOGNIZED_SCHEME
// 12006, a scheme other than http or https, come from Inet.h.)
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_INTERNET_SEC_CERT_ERROR = 12045;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_HTTP_REDIRECT_FAILED = 12156;
constexpr DWORD ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
// The program's own code (the platform has none for it): the body passed the
// size bound of a download.
constexpr DWORD ERROR_HTTP_REPLY_TOO_LARGE = 12900;

// A network failure: its code and the platform's description of it.
class CInternetException {
public:
    explicit CInternetException(DWORD error = 0, DWORD context = 1)
        : m_dwError(error), m_dwContext(context)
    {
    }
    // Copies the description (NUL-terminated, cut to maxChars - 1
    // bytes on a character boundary) into buffer; FALSE when there is none.
    BOOL GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext = nullptr) const;

    DWORD m_dwError;   // 0: no failure
    DWORD m_dwContext; // the context value of the session that failed
};

// An opened HTTP reply. The transfer stays open until Close (or
// destruction); reading pulls the body from the network as it is asked for.
class CHttpFile {
public:
    struct Impl;
    explicit CHttpFile(std::unique_ptr<Impl> impl);
    CHttpFile(const CHttpFile&) = delete;
    CHttpFile& operator=(const CHttpFile&) = delete;
    ~CHttpFile();

    // HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER into a 32-bit number
    // (*bufferLength at least 4) is the one query answered; FALSE otherwise.
    BOOL QueryInfo(DWORD infoLevel, void* buffer, DWORD* bufferLength, DWORD* index = nullptr);
    // Up to count bytes of the body; 0 at its end, and 0 when the transfer
    // failed, which GetReadError then tells.
    UINT Read(void* buffer, UINT count);
    // 0, or the network error that ended the body early (a stall, a reset, a
    // body shorter than announced).
    DWORD GetReadError() const;
    // Ends the transfer; an unread rest of the body is dropped.
    void Close();

private:
    std::unique_ptr<Impl> m_impl;
};

class CInternetSession {
public:
    static constexpr int kMaxRedirects = 10;

    // agent: the client's own agent text; it is never sent (the header
    // block carries the User-Agent). accessType INTERNET_OPEN_TYPE_PRECONFIG
    // takes the proxy from the environment (http_proxy, no_proxy, ...).
    explicit CInternetSession(const char* agent = nullptr, DWORD context = 1,
                              DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG,
                              const char* proxy = nullptr, const char* proxyBypass = nullptr,
                              DWORD flags = 0);
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;
    ~CInternetSession();

    // Opens url and waits for the final reply's status and headers.
    // headers: CR LF separated lines (headersLength bytes; -1 = up to the
    // NUL). Returns the reply, or nullptr with *error filled when the
    // address could not be fetched (refused, unknown host, time-out, bad
    // address, a scheme other than http/https, too many redirects).
    std::unique_ptr<CHttpFile> OpenURL(const char* url, DWORD context = 1,
                                       DWORD flags = INTERNET_FLAG_TRANSFER_ASCII,
                                       const char* headers = nullptr, long headersLength = -1,
                                       CInternetException* error = nullptr);
    void Close();

private:
    bool m_open = true;
};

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
// The flag that asks every transfer in flight to end (the crawl's stop flag,
// borrowed for the life of the program; null: none). Transfers read it.
void SetTransferStopFlag(const std::atomic<bool>* flag);
// Closes the connections kept open for reuse once no transfer uses them
// (the crawl thread calls it at the end of a run).
void CloseIdleConnections();
// The description of a network error code; the internal-error text
// for a code without one of its own.
const char* InternetErrorDescription(DWORD error);
// The few words a status line appends to say why a page or a picture
// failed: "HTTP <status>" for a reply with an error status (400 and above,
// error 0), else the short reason of the network error code ("超时",
// "无法解析主机", "连接被拒绝", ...); empty when neither tells anything.
std::string FailureReason(DWORD error, long httpStatus);
} // namespace platform
