// Fetches one picture over HTTP and writes it, byte for byte as received, to
// a local file: the crawl makes one per picture of a page. The request is the
// HTTP client's picture request (platform/net/HttpClient.h), with its fixed
// block of browser-like header lines. Failures are written to the program
// log, one line each; nothing is shown to the user.
//
// Encoding: all four strings are UTF-8; the local path has '/' between its
// parts.
#pragma once

#include "platform/kernel/WinTypes.h"
#include <string>
#include <vector>

#include <cstdint>
#include <functional>
#include <stop_token>

namespace platform::net {
struct RetryNotice;
}

class CHttpDownloader {
public:
    CHttpDownloader() = default;

    void SetRequest(std::string url, std::string localPath, std::string referer);
    // TRUE only when the final reply had a 2xx status and its whole body was
    // written to m_localPath. The body goes to a temporary file beside it
    // that replaces m_localPath only when complete: on any failure, and
    // whenever the process ends midway, m_localPath is left as it was.
    BOOL Download();

    std::string m_url;       // absolute address of the file to fetch
    std::string m_localPath; // full path of the local file to create or overwrite
    std::string m_referer;   // sent in the Referer line (may be empty)
    // Requested (the crawl run's stop): the download in flight ends within
    // about a second and fails as cancelled.
    std::stop_token m_stop;
    // Optional: the bytes so far while the body arrives, at most about once
    // a second, on the transfer's own thread.
    std::function<void(std::uint64_t bytesSoFar)> m_onProgress;
    std::string m_message; // the log line of the last download; empty when none
    // Why the last download failed, short, for the status line: "HTTP 404",
    // the network error's text ("操作超时", ...) or the file error's
    // ("磁盘空间不足", ...). Empty after a success.
    std::string m_reason;
    std::uint64_t m_size = 0; // bytes written by the last successful download
    // FALSE: the log line is written when it is built. TRUE: it is only kept
    // in m_message, for a caller that downloads on another thread and writes
    // the lines in page order itself.
    BOOL m_bLogLater = FALSE;
    // Optional: told (on the downloading thread) before a failed request is
    // tried again, as the run's network settings ask.
    std::function<void(const platform::net::RetryNotice&)> m_onRetry;

private:
    void Log();
};
