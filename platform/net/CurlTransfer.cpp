#include "platform/net/CurlTransfer.h"

#include "platform/net/HttpClient.h"
#include "platform/net/NetErrors.h"
#include "platform/net/NetworkSettings.h"

#include <array>
#include <mutex>

namespace {

using platform::net::CurlEasy;
using platform::net::CurlShare;
using platform::net::NetworkSettings;

// Connections (and resolved names) kept between downloads, so that the
// pictures of one page reuse the connection to their server. Process-wide;
// the driver's thread and the threads that set transfers up both use it, so
// the share is locked. A transfer holds the share it started with;
// CloseIdleConnections puts a fresh one in place and the old one (with the
// connections it keeps) goes with its last transfer.
class ConnectionShare {
public:
    explicit ConnectionShare(const NetworkSettings& settings) : m_share(curl_share_init())
    {
        if (!m_share)
            return;
        curl_share_setopt(m_share.get(), CURLSHOPT_LOCKFUNC, &ConnectionShare::Lock);
        curl_share_setopt(m_share.get(), CURLSHOPT_UNLOCKFUNC, &ConnectionShare::Unlock);
        curl_share_setopt(m_share.get(), CURLSHOPT_USERDATA, this);
        curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        if (settings.HasCookies()) {
            m_cookies = true;
            curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
            LoadCookies(settings);
        }
    }

    // Whether the transfers of this share send (and keep, for the run) cookies.
    bool Cookies() const { return m_cookies; }
    ConnectionShare(const ConnectionShare&) = delete;
    ConnectionShare& operator=(const ConnectionShare&) = delete;

    CURLSH* get() const { return m_share.get(); }

    static std::shared_ptr<ConnectionShare> Current(const NetworkSettings& settings)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (!s_current)
            s_current = std::make_shared<ConnectionShare>(settings);
        return s_current;
    }
    static void Renew()
    {
        std::shared_ptr<ConnectionShare> old;
        std::lock_guard<std::mutex> lock(s_mutex);
        old.swap(s_current); // released outside the lock, after it
    }

private:
    // Fills the share's jar once, through a handle of its own that never
    // transfers: curl reads the file ("RELOAD") and takes each line.
    void LoadCookies(const NetworkSettings& settings)
    {
        CurlEasy loader(curl_easy_init());
        if (!loader)
            return;
        curl_easy_setopt(loader.get(), CURLOPT_SHARE, m_share.get());
        if (!settings.cookiesFile.empty()) {
            curl_easy_setopt(loader.get(), CURLOPT_COOKIEFILE, settings.cookiesFile.c_str());
            curl_easy_setopt(loader.get(), CURLOPT_COOKIELIST, "RELOAD");
        }
        for (const std::string& line : settings.cookieLines)
            curl_easy_setopt(loader.get(), CURLOPT_COOKIELIST, line.c_str());
    }

    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        static_cast<ConnectionShare*>(self)->MutexFor(data).lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* self)
    {
        static_cast<ConnectionShare*>(self)->MutexFor(data).unlock();
    }
    std::mutex& MutexFor(curl_lock_data data)
    {
        auto i = static_cast<std::size_t>(data);
        return m_locks[i < m_locks.size() ? i : 0];
    }

    // The locks outlive the share handle (declared first, destroyed last):
    // curl locks while it closes the kept connections.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> m_locks;
    CurlShare m_share;
    bool m_cookies = false;

    static std::mutex s_mutex;
    static std::shared_ptr<ConnectionShare> s_current;
};
std::mutex ConnectionShare::s_mutex;
std::shared_ptr<ConnectionShare> ConnectionShare::s_current;

} // namespace

namespace platform {

void CloseIdleConnections()
{
    ConnectionShare::Renew();
}

} // namespace platform

namespace platform::net {

void CurlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool AppendHeader(CurlSlist& list, const char* line)
{
    curl_slist* grown = curl_slist_append(list.get(), line);
    if (grown == nullptr)
        return false;
    (void)list.release(); // grown is the same list, one entry longer
    list.reset(grown);
    return true;
}

std::shared_ptr<void> ShareConnections(CURL* easy, const NetworkSettings& settings)
{
    std::shared_ptr<ConnectionShare> share = ConnectionShare::Current(settings);
    if (easy != nullptr && share->get() != nullptr) {
        curl_easy_setopt(easy, CURLOPT_SHARE, share->get());
        // The engine sends the share's cookies only when turned on; "" names
        // no file to read.
        if (share->Cookies())
            curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
    return share;
}

CurlTransfer::CurlTransfer()
{
    CurlGlobalInit();
    m_easy.reset(curl_easy_init());
}

void CurlTransfer::Prepare(const TransferBounds& bounds,
                           std::chrono::steady_clock::time_point deadline, std::stop_token stop,
                           std::function<void(std::uint64_t)> onProgress)
{
    m_stop = std::move(stop);
    m_onProgress = std::move(onProgress);
    m_maxBytes = bounds.maxBytes;
    m_bytes = 0;
    m_tooLarge = false;
    m_stopped = false;
    m_lastNow = 0;
    m_errorBuffer[0] = '\0';
    CURL* c = m_easy.get();
    if (c == nullptr)
        return;
    const long stall = bounds.stallSeconds > 0 ? bounds.stallSeconds : 1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // 0 would mean "no bound" to curl: an exhausted budget still gets 1 ms.
    const long leftMs = left.count() > 0 ? static_cast<long>(left.count()) : 1L;
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, stall);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stall);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, leftMs);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
}

bool CurlTransfer::AcceptBody(std::size_t n)
{
    m_bytes += n;
    if (m_bytes > m_maxBytes) {
        m_tooLarge = true;
        return false;
    }
    return true;
}

// curl calls this at least once a second, also while nothing arrives, so a
// stop ends the transfer within about a second.
int CurlTransfer::OnProgress(void* self, curl_off_t, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* t = static_cast<CurlTransfer*>(self);
    if (t->StopRequested()) {
        t->m_stopped = true;
        return 1;
    }
    if (now != t->m_lastNow) {
        t->m_lastNow = now;
        auto clock = std::chrono::steady_clock::now();
        if (clock - t->m_lastReport >= std::chrono::seconds(1)) {
            t->m_lastReport = clock;
            if (t->m_onProgress)
                t->m_onProgress(t->m_bytes);
        }
    }
    return 0;
}

std::uint32_t CurlTransfer::ErrorCode(CURLcode code) const
{
    if (code == CURLE_OK)
        return 0;
    if (m_tooLarge)
        return ERROR_HTTP_REPLY_TOO_LARGE;
    if (m_stopped || code == CURLE_ABORTED_BY_CALLBACK)
        return ERROR_INTERNET_OPERATION_CANCELLED;
    return ErrorFromCurl(code);
}

std::string CurlTransfer::ErrorText(CURLcode code) const
{
    if (code == CURLE_OK)
        return {};
    if (m_tooLarge)
        return "reply too large";
    if (m_stopped || code == CURLE_ABORTED_BY_CALLBACK)
        return "cancelled";
    return m_errorBuffer[0] != '\0' ? m_errorBuffer : curl_easy_strerror(code);
}

std::uint32_t ErrorFromCurl(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return 0;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_ABORTED_BY_CALLBACK:
        return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_UNSUPPORTED_PROTOCOL: // the scheme was checked first: an HTTP/0.9 answer
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return ERROR_INTERNET_SEC_CERT_ERROR;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_TOO_MANY_REDIRECTS:
        return ERROR_HTTP_REDIRECT_FAILED;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

} // namespace platform::net
