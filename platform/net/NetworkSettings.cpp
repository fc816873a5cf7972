/*
 * Holds the run's network settings as one immutable shared object behind a mutex, and provides the
 * parsers and retry rules that use them. SetNetworkSettings replaces that object as a whole, so a
 * request that took the earlier pointer from CurrentNetworkSettings goes on reading the same
 * values. The other functions keep no state: byte rates with k or m suffixes, proxy address checks
 * and masking, the choice of which failures are transient, exponential backoff with jitter, and
 * Retry-After read as seconds or as an HTTP date.
 */
#include "platform/net/NetworkSettings.h"

#include "platform/net/CurlMultiDriver.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetErrors.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace platform::net {

namespace {

std::mutex g_mutex;
// Starts out as default settings and is only ever replaced by another make_shared result, so
// CurrentNetworkSettings never returns null.
std::shared_ptr<const NetworkSettings> g_settings = std::make_shared<const NetworkSettings>();

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

void SetNetworkSettings(NetworkSettings settings)
{
    // The per-host connection bound goes to the shared curl multi driver before the new settings
    // are published.
    CurlMultiDriver::Shared().SetMaxHostConnections(settings.maxHostConnections);
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The pointer is swapped rather than the object changed, so readers holding the old
        // pointer still see values that belong together.
        g_settings = std::make_shared<const NetworkSettings>(std::move(settings));
    }
    // The kept connections may lead through another proxy, and the cookie
    // jar is the settings' own: both start afresh.
    platform::CloseIdleConnections();
}

std::shared_ptr<const NetworkSettings> CurrentNetworkSettings()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_settings;
}

std::optional<std::int64_t> ParseByteRate(const std::string& text)
{
    if (text.empty())
        return 0;
    char* end = nullptr;
    // strtod would also accept leading spaces, signs, "inf" or "nan". Requiring a digit first
    // rules those out, so "-5k" and " 5" give nothing.
    if (!std::isdigit(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    const double value = std::strtod(text.c_str(), &end);
    double factor = 1;
    // What follows the number must be exactly k, m or nothing, in either case. "1.5m" gives 1.5 ×
    // 1048576 = 1572864, while "200kb" and "200 k" give nothing.
    const std::string unit = Lower(end);
    if (unit == "k")
        factor = 1024;
    else if (unit == "m")
        factor = 1024 * 1024;
    else if (!unit.empty())
        return std::nullopt;
    const double bytes = value * factor;
    // The 1e15 bound keeps the cast to int64 in range.
    if (!std::isfinite(bytes) || bytes > 1e15)
        return std::nullopt;
    return static_cast<std::int64_t>(bytes);
}

bool IsProxyAddress(const std::string& text)
{
    if (text.empty() || text.find_first_of(" \t\r\n") != std::string::npos)
        return false;
    const std::size_t scheme = text.find("://");
    if (scheme != std::string::npos) {
        static const char* const kSchemes[] = {"http",    "https",  "socks4",
                                               "socks4a", "socks5", "socks5h"};
        const std::string name = Lower(text.substr(0, scheme));
        if (std::none_of(std::begin(kSchemes), std::end(kSchemes),
                         [&name](const char* s) { return name == s; }))
            return false;
    }
    const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t at = text.rfind('@');
    const std::size_t host = at != std::string::npos && at >= hostStart ? at + 1 : hostStart;
    return host < text.size() && text[host] != '/' && text[host] != ':';
}

std::string ProxyForDisplay(const std::string& text)
{
    const std::size_t scheme = text.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t at = text.rfind('@');
    // When there is no '@' after the scheme there are no credentials, and the text is returned
    // unchanged.
    if (at == std::string::npos || at < start)
        return text;
    return text.substr(0, start) + "***@" + text.substr(at + 1);
}

bool IsTransientFailure(std::uint32_t error, long httpStatus)
{
    switch (error) {
    case ERROR_INTERNET_TIMEOUT:
    case ERROR_INTERNET_CANNOT_CONNECT:
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
        return true;
    // Error 0 means the transfer itself succeeded, so only the HTTP status decides. Any code not
    // listed above, such as a certificate error, counts as final.
    case 0:
        break;
    default:
        return false;
    }
    switch (httpStatus) {
    case 408:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504:
        return true;
    default:
        return false;
    }
}

std::chrono::milliseconds BackoffDelay(int attempt, double jitter)
{
    constexpr double kCapMs = 60000;
    // Attempt 1 gives 1000 ms and attempt 3 gives 4000 ms. Attempts below 1 behave like 1. The
    // doublings stop at 6, so attempt 7 and later start from 64000 ms, which the 60 s cap cuts to
    // 60000. With jitter 1, attempt 2 gives 2000 × 1.5 = 3000 ms.
    const int doublings = std::clamp(attempt - 1, 0, 6);
    const double base = 1000.0 * static_cast<double>(1 << doublings);
    const double factor = 1 + 0.5 * std::clamp(jitter, 0.0, 1.0);
    return std::chrono::milliseconds(static_cast<long long>(std::min(kCapMs, base * factor)));
}

std::optional<int> RetryAfterSeconds(const std::string& value, std::time_t now)
{
    constexpr long long kCap = 300;
    const std::size_t first = value.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const std::size_t last = value.find_last_not_of(" \t");
    const std::string text = value.substr(first, last - first + 1);
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // Digits only: seconds (a huge number is still only the cap).
        if (text.size() > 6)
            return static_cast<int>(kCap);
        return static_cast<int>(std::min(kCap, std::atoll(text.c_str())));
    }
    // curl's own reader of HTTP dates (the three forms HTTP allows).
    const std::time_t when = curl_getdate(text.c_str(), nullptr);
    // curl_getdate returns -1 for text it cannot read as a date.
    if (when == -1)
        return std::nullopt;
    const long long seconds = static_cast<long long>(when) - static_cast<long long>(now);
    // A date already past gives 0, and a date 120 s after now gives 120.
    return static_cast<int>(std::clamp(seconds, 0LL, kCap));
}

} // namespace platform::net
