// How every request of a run goes out, pages and pictures alike: how often a
// transient failure is tried again, the pause between page requests to one
// host, the receive speed bound, the cookies sent and the proxy used. The
// crawl sets them once at the start of a run (SetNetworkSettings); each
// request takes the settings current when it starts.
//
// Texts are UTF-8 (paths, addresses); cookie lines are Netscape cookies.txt
// lines. Cookies and proxy credentials are secrets: nothing here writes them
// anywhere, and no log line or trace carries them.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::net {

struct NetworkSettings {
    // A transient failure is tried again this many times (0: never).
    int retries = 3;
    // Seconds between two page requests to one host; randomWait makes each
    // gap 0.5 to 1.5 times that.
    int waitSeconds = 0;
    bool randomWait = false;
    // Bytes a second one transfer receives at most; 0: no bound.
    std::int64_t maxReceiveSpeed = 0;
    // Transfers to one host at a time; 0: no bound of ours.
    int maxHostConnections = 0;
    // A Netscape cookies.txt read by curl's cookie engine; empty: none.
    std::string cookiesFile;
    // More cookies, one Netscape line each (a browser's store).
    std::vector<std::string> cookieLines;
    // The proxy of every request; empty: the environment's (http_proxy,
    // https_proxy, all_proxy, no_proxy), as curl reads it.
    std::string proxy;

    bool HasCookies() const { return !cookiesFile.empty() || !cookieLines.empty(); }
};

// Puts settings in place for the requests started from now on; the
// connections (and cookies) kept so far are dropped.
void SetNetworkSettings(NetworkSettings settings);
// The settings in place (defaults until SetNetworkSettings).
std::shared_ptr<const NetworkSettings> CurrentNetworkSettings();

// "200k", "1.5m", "300000", "0" (k and m as 1024 and 1024 * 1024, either
// case) as bytes a second; nothing for any other text. Empty is 0.
std::optional<std::int64_t> ParseByteRate(const std::string& text);
// A proxy address curl can use: [scheme://][user[:password]@]host[:port]
// with scheme http, https, socks4, socks4a, socks5 or socks5h.
bool IsProxyAddress(const std::string& text);
// The proxy address with any credentials replaced by "***", for messages.
std::string ProxyForDisplay(const std::string& text);

// Whether a request that failed so is worth trying again: a time-out, a
// refused, reset or cut connection, or HTTP 408, 429, 500, 502, 503, 504.
bool IsTransientFailure(std::uint32_t error, long httpStatus);
// The wait before the attempt-th retry (1 for the first): 1, 2, 4 ...
// seconds times a jitter factor of 1 to 1.5 (jitter in [0, 1]), at most 60 s.
std::chrono::milliseconds BackoffDelay(int attempt, double jitter);
// A Retry-After value (seconds, or an HTTP date read against now) as the
// seconds to wait, at most 300; nothing when it is neither.
std::optional<int> RetryAfterSeconds(const std::string& value, std::time_t now);

} // namespace platform::net
