#include "crawl/PageLoad.h"

#include "platform/codec/HtmlCharsetSniffer.h"
#include "platform/dom/DomBuilder.h"
#include "platform/net/HtmlPageFetcher.h"
#include "platform/net/InternetSession.h"
#include "platform/net/Url.h"
#include "platform/text/CodePage.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace crawl {

namespace {

std::atomic<int> g_stallSeconds{platform::StallSeconds()};

// Addresses are measured as the loaders always measured them: 260 bytes or
// longer is no address that loads.
constexpr std::size_t kMaxAddressBytes = 260;

// The address as the fetch asks for it (UTF-8, resolved); nothing when it
// is too long or malformed.
std::optional<std::string> FetchAddress(const std::string& address)
{
    if (address.empty() || address.size() >= kMaxAddressBytes ||
        address.find('\0') != std::string::npos)
        return std::nullopt;
    const auto url = platform::Url::Resolve(u"", codepage::Utf8ToWide(address));
    if (!url)
        return std::nullopt;
    return codepage::WideToUtf8(*url);
}

} // namespace

void SetPageStallSeconds(int seconds)
{
    g_stallSeconds = seconds;
}

int PageStallSeconds()
{
    return g_stallSeconds.load();
}

LoadedPage LoadPage(const std::string& address)
{
    LoadedPage page;
    // Every page of the walk - the task's, a next link the server gave, the
    // first page of a detour, a record's last address - is loaded from the
    // web only: anything else (a file: address, a local path, an unknown
    // scheme) would read a local file and save it as a thread page.
    if (!platform::Url::IsWebAddress(codepage::Utf8ToWide(address))) {
        page.failureReason = platform::FailureReason(ERROR_INTERNET_UNRECOGNIZED_SCHEME, 0);
        return page;
    }
    const std::optional<std::string> url = FetchAddress(address);
    if (!url)
        return page;

    HtmlPageFetcher fetcher;
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    fetcher.StartUrl(*url, kPageUserAgent, PageStallSeconds(), {}, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return done; });
    }
    fetcher.Cancel(); // the fetch has ended: join its worker
    HtmlPageFetcher::Result result = fetcher.TakeResult();
    if (!result.ok) {
        page.failureReason = platform::FailureReason(result.errorCode, result.status);
        return page;
    }
    std::string charset;
    const std::u16string text =
        HtmlCharsetSniffer::Decode(result.body, result.contentType, &charset);
    result.body.clear();
    page.tree =
        std::make_unique<DomTree>(DomBuilder::Parse(text), codepage::Utf8ToWide(result.finalUrl),
                                  platform::Url::QueryEncodingOf(charset));
    return page;
}

void FetchPageAhead(const std::string& address)
{
    if (!platform::Url::IsWebAddress(codepage::Utf8ToWide(address)))
        return;
    if (const std::optional<std::string> url = FetchAddress(address))
        HtmlPageFetcher::Prefetch(*url, kPageUserAgent, PageStallSeconds());
}

void DropPageAhead()
{
    HtmlPageFetcher::DropPrefetch();
}

} // namespace crawl
