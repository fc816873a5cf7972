#include "platform/net/HtmlPageFetcher.h"

#include "platform/net/CurlTransfer.h"
#include "platform/net/InternetSession.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace {

struct Transfer {
    // Declared first, released last: the connection cache outlives the
    // easy handle that uses it.
    std::shared_ptr<void> share;
    platform::net::CurlTransfer curl;
    std::string body;
};

size_t OnWrite(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (!t->curl.AcceptBody(n))
        return 0;
    t->body.append(data, n);
    return n;
}

} // namespace

// The fetch ahead and the callbacks of the load that took it over. The
// fetcher is declared last, so that its worker is joined before the rest
// goes.
struct HtmlPageFetcher::Ahead {
    std::string url;
    std::string userAgent;
    int stallSeconds = 0;

    std::mutex mutex; // guards the members below, taken by the worker
    bool done = false;
    std::function<void()> onProgress;
    std::function<void()> onDone;

    HtmlPageFetcher fetcher;

    // Called on the worker; hands the news to the load that took the fetch
    // over, if one has by now.
    void Progress()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (onProgress)
            onProgress();
    }
    void Done()
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        if (onDone)
            onDone();
    }
    // A fetch that ended before it was taken over is told at once.
    void Adopt(std::function<void()> progress, std::function<void()> finished)
    {
        std::lock_guard<std::mutex> lock(mutex);
        onProgress = std::move(progress);
        onDone = std::move(finished);
        if (done)
            onDone();
    }
};

namespace {
std::mutex g_aheadMutex;
std::shared_ptr<HtmlPageFetcher::Ahead> g_ahead;
} // namespace

void HtmlPageFetcher::Prefetch(std::string url, std::string userAgent, int stallSeconds)
{
    // The earlier fetch ahead goes first, so that the new one's own start
    // finds none to take over.
    DropPrefetch();
    auto ahead = std::make_shared<Ahead>();
    ahead->url = url;
    ahead->userAgent = userAgent;
    ahead->stallSeconds = stallSeconds;
    Ahead* raw = ahead.get();
    ahead->fetcher.StartUrl(
        std::move(url), std::move(userAgent), stallSeconds, [raw] { raw->Progress(); },
        [raw] { raw->Done(); });
    std::lock_guard<std::mutex> lock(g_aheadMutex);
    g_ahead = std::move(ahead);
}

void HtmlPageFetcher::DropPrefetch()
{
    std::shared_ptr<Ahead> old;
    std::lock_guard<std::mutex> lock(g_aheadMutex);
    old.swap(g_ahead); // released after the lock
}

std::shared_ptr<HtmlPageFetcher::Ahead>
HtmlPageFetcher::TakeAhead(const std::string& url, const std::string& userAgent, int stallSeconds)
{
    std::shared_ptr<Ahead> ahead;
    {
        std::lock_guard<std::mutex> lock(g_aheadMutex);
        ahead.swap(g_ahead);
    }
    if (ahead && ahead->url == url && ahead->userAgent == userAgent &&
        ahead->stallSeconds == stallSeconds)
        return ahead;
    return nullptr; // a fetch ahead of another page is not wanted any more
}

HtmlPageFetcher::~HtmlPageFetcher()
{
    Cancel();
}

void HtmlPageFetcher::Cancel()
{
    m_cancel = true;
    if (m_worker.joinable())
        m_worker.join();
    m_cancel = false;
    // The result stays with the fetch taken over until TakeResult.
    if (m_adopted)
        m_adopted->fetcher.Cancel();
}

HtmlPageFetcher::Result HtmlPageFetcher::TakeResult()
{
    if (m_adopted) {
        std::shared_ptr<Ahead> adopted = std::move(m_adopted);
        return adopted->fetcher.TakeResult();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_result);
}

void HtmlPageFetcher::StartUrl(std::string url, std::string userAgent, int stallSeconds,
                               std::function<void()> onProgress, std::function<void()> onDone)
{
    Cancel();
    m_adopted.reset();
    if (std::shared_ptr<Ahead> ahead = TakeAhead(url, userAgent, stallSeconds)) {
        m_adopted = std::move(ahead);
        m_adopted->Adopt(std::move(onProgress), std::move(onDone));
        return;
    }
    m_worker =
        std::thread([this, url = std::move(url), userAgent = std::move(userAgent), stallSeconds,
                     onProgress = std::move(onProgress), onDone = std::move(onDone)]() mutable {
            RunUrl(std::move(url), std::move(userAgent), stallSeconds, std::move(onProgress));
            onDone();
        });
}

void HtmlPageFetcher::StartFile(std::string path, std::function<void()> onDone)
{
    Cancel();
    m_adopted.reset();
    m_worker = std::thread([this, path = std::move(path), onDone = std::move(onDone)] {
        RunFile(path);
        onDone();
    });
}

void HtmlPageFetcher::RunUrl(std::string url, std::string userAgent, int stallSeconds,
                             std::function<void()> onProgress)
{
    Result result;
    Transfer transfer;
    CURL* c = transfer.curl.Handle();
    platform::net::CurlSlist headers;
    if (c == nullptr) {
        result.error = "cannot start a transfer";
        result.errorCode = ERROR_INTERNET_INTERNAL_ERROR;
    } else {
        // Without the extra lines the page still loads: a failed append is
        // not a failed load.
        if (!platform::net::AppendHeader(
                headers,
                "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8") ||
            !platform::net::AppendHeader(headers, "Accept-Language: zh-CN,zh;q=0.9"))
            headers.reset();
        platform::net::TransferBounds bounds;
        bounds.stallSeconds = stallSeconds;
        bounds.totalTime = platform::DownloadTimeBound();
        bounds.maxBytes = kMaxPageBytes;
        transfer.curl.Prepare(bounds, std::chrono::steady_clock::now() + bounds.totalTime,
                              &m_cancel, std::move(onProgress));
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        // Web pages only, also after a redirect: a file: address never
        // reads a local file here.
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 20L);
        curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
        // The thread's pages (and its pictures) reuse one connection: no
        // new handshake per page.
        transfer.share = platform::net::ShareConnections(c);
        CURLcode code = curl_easy_perform(c);
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
        char* type = nullptr;
        if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
            result.contentType = type;
        char* effective = nullptr;
        if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
            effective != nullptr)
            result.finalUrl = effective;
        else
            result.finalUrl = url;
        if (code != CURLE_OK) {
            result.error = transfer.curl.ErrorText(code);
            result.errorCode = transfer.curl.ErrorCode(code);
        } else if (result.status >= 400) {
            result.error = "status " + std::to_string(result.status);
        } else {
            result.ok = true;
            result.body = std::move(transfer.body);
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_result = std::move(result);
}

void HtmlPageFetcher::RunFile(const std::string& path)
{
    Result result;
    result.finalUrl = path;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.error = "no such file";
    } else if (static_cast<std::size_t>(info.st_size) > kMaxPageBytes) {
        result.error = "reply too large";
    } else {
        std::ifstream in(path, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.is_open() || in.bad()) {
            result.error = "cannot read the file";
        } else {
            result.ok = true;
            result.body = std::move(body);
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_result = std::move(result);
}
