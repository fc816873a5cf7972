#include "platform/net/HtmlPageFetcher.h"

#include <curl/curl.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace {

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;

struct Transfer {
    std::string body;
    bool tooLarge = false;
    std::atomic<bool>* cancel = nullptr;
    std::function<void()>* onProgress = nullptr;
    curl_off_t lastNow = 0;
    std::chrono::steady_clock::time_point lastReport{};
};

size_t OnWrite(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (t->body.size() + n > HtmlPageFetcher::kMaxPageBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->body.append(data, n);
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->cancel->load())
        return 1;
    if (now != t->lastNow) {
        t->lastNow = now;
        auto clock = std::chrono::steady_clock::now();
        if (clock - t->lastReport >= std::chrono::seconds(1)) {
            t->lastReport = clock;
            if (*t->onProgress)
                (*t->onProgress)();
        }
    }
    return 0;
}

} // namespace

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
}

HtmlPageFetcher::Result HtmlPageFetcher::TakeResult()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_result);
}

void HtmlPageFetcher::StartUrl(std::string url, std::string userAgent, int stallSeconds,
                               std::function<void()> onProgress, std::function<void()> onDone)
{
    Cancel();
    GlobalInit();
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
    transfer.cancel = &m_cancel;
    transfer.onProgress = &onProgress;
    CurlPtr curl(curl_easy_init());
    if (!curl) {
        result.error = "cannot start a transfer";
    } else {
        char errorText[CURL_ERROR_SIZE] = "";
        SlistPtr headers(curl_slist_append(
            nullptr, "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
        curl_slist* more = curl_slist_append(headers.get(), "Accept-Language: zh-CN,zh;q=0.9");
        if (more == nullptr)
            headers.reset();
        CURL* c = curl.get();
        long stall = stallSeconds > 0 ? stallSeconds : 1;
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,file");
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 20L);
        curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(c, CURLOPT_USERAGENT, userAgent.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, stall);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stall);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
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
            if (transfer.tooLarge)
                result.error = "page too large";
            else if (m_cancel)
                result.error = "cancelled";
            else
                result.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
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
        result.error = "page too large";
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
