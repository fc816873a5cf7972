#include "platform/net/CurlTransfer.h"

#include "platform/net/InternetSession.h"
#include "platform/net/Url.h"
#include "platform/text/CodePage.h"

#include <mutex>

namespace {

// The front end's stop flag (borrowed for the life of the program), read by
// every transfer's progress check; null until the crawl registers it.
std::atomic<const std::atomic<bool>*> g_stopFlag{nullptr};

} // namespace

namespace platform {

void SetTransferStopFlag(const std::atomic<bool>* flag)
{
    g_stopFlag = flag;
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

CurlTransfer::CurlTransfer()
{
    CurlGlobalInit();
    m_easy.reset(curl_easy_init());
}

void CurlTransfer::Prepare(const TransferBounds& bounds,
                           std::chrono::steady_clock::time_point deadline,
                           const std::atomic<bool>* cancel, std::function<void()> onProgress)
{
    m_cancel = cancel;
    m_onProgress = std::move(onProgress);
    m_maxBytes = bounds.maxBytes;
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

bool CurlTransfer::StopRequested() const
{
    if (m_cancel != nullptr && m_cancel->load())
        return true;
    const std::atomic<bool>* stop = g_stopFlag.load();
    return stop != nullptr && stop->load();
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
                t->m_onProgress();
        }
    }
    return 0;
}

DWORD CurlTransfer::ErrorCode(CURLcode code) const
{
    if (code == CURLE_OK)
        return 0;
    if (m_tooLarge)
        return ERROR_HTTP_REPLY_TOO_LARGE;
    if (m_stopped || code == CURLE_ABORTED_BY_CALLBACK)
        return ERROR_INTERNET_OPERATION_CANCELLED;
    if (code == CURLE_UNSUPPORTED_PROTOCOL && RedirectRefused())
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    return ErrorFromCurl(code);
}

bool CurlTransfer::RedirectRefused() const
{
    CURL* c = m_easy.get();
    if (c == nullptr)
        return false;
    char* last = nullptr;
    // A hop to a scheme the transfer does not allow ends it where the hop
    // would have gone: the address curl was at then is no web address.
    if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &last) != CURLE_OK || last == nullptr)
        curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &last);
    return last != nullptr && !Url::IsWebAddress(codepage::Utf8ToWide(last));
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

DWORD ErrorFromCurl(CURLcode code)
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
