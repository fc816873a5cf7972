#include "platform/net/HtmlPageFetcher.h"

#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace {

std::mutex g_runStopMutex;
std::stop_token g_runStop; // the running crawl's stop; empty between runs

std::stop_token RunStop()
{
    std::lock_guard<std::mutex> lock(g_runStopMutex);
    return g_runStop;
}

} // namespace

void HtmlPageFetcher::SetRunStop(std::stop_token stop)
{
    std::lock_guard<std::mutex> lock(g_runStopMutex);
    g_runStop = std::move(stop);
}

// The fetch ahead and the callbacks of the load that took it over. The
// fetcher is declared last, so that its transfer has ended before the rest
// goes.
struct HtmlPageFetcher::Ahead {
    std::string url;
    std::string userAgent;
    int stallSeconds = 0;

    std::mutex mutex; // guards the members below, taken on the driver thread
    bool done = false;
    std::function<void()> onProgress;
    std::function<void()> onDone;

    HtmlPageFetcher fetcher;

    // Called on the client's driver thread; hands the news to the load that
    // took the fetch over, if one has by now.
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
    // The transfer ends within about a second; its result stays until
    // TakeResult (a fetch that had ended keeps its own).
    if (m_pending) {
        m_pending->Cancel();
        m_pending->Wait();
    }
    if (m_worker.joinable())
        m_worker.join();
    if (m_adopted)
        m_adopted->fetcher.Cancel();
}

HtmlPageFetcher::Result HtmlPageFetcher::TakeResult()
{
    if (m_adopted) {
        std::shared_ptr<Ahead> adopted = std::move(m_adopted);
        return adopted->fetcher.TakeResult();
    }
    if (m_pending) {
        std::shared_ptr<platform::net::PendingFetch> pending = std::move(m_pending);
        platform::net::Result& fetched = pending->Wait();
        Result result;
        result.status = fetched.status;
        result.contentType = std::move(fetched.contentType);
        result.finalUrl = std::move(fetched.finalUrl);
        result.errorCode = fetched.error;
        if (fetched.error != 0) {
            result.error = std::move(fetched.detail);
        } else if (fetched.status >= 400) {
            result.error = "status ";
            result.error += std::to_string(fetched.status);
        } else {
            result.ok = true;
            result.body = std::move(fetched.body);
        }
        return result;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::move(m_result);
}

void HtmlPageFetcher::StartUrl(std::string url, std::string userAgent, int stallSeconds,
                               std::function<void()> onProgress, std::function<void()> onDone)
{
    Cancel();
    m_adopted.reset();
    m_pending.reset();
    if (std::shared_ptr<Ahead> ahead = TakeAhead(url, userAgent, stallSeconds)) {
        m_adopted = std::move(ahead);
        m_adopted->Adopt(std::move(onProgress), std::move(onDone));
        return;
    }
    platform::net::Request request;
    request.kind = platform::net::Request::Kind::Page;
    request.url = std::move(url);
    request.userAgent = std::move(userAgent);
    request.stallSeconds = stallSeconds;
    request.stop = RunStop();
    if (onProgress)
        request.onProgress = [onProgress = std::move(onProgress)](std::uint64_t) { onProgress(); };
    request.onDone = std::move(onDone);
    m_pending = platform::net::Start(std::move(request));
}

void HtmlPageFetcher::StartFile(std::string path, std::function<void()> onDone)
{
    Cancel();
    m_adopted.reset();
    m_pending.reset();
    m_worker = std::thread([this, path = std::move(path), onDone = std::move(onDone)] {
        RunFile(path);
        onDone();
    });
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
