/*
 * Turns one address into a parsed page. LoadPage checks the scheme and builds a request, then
 * reuses a fetch of the same address started by FetchPageAhead or fetches anew. It decodes the
 * body by its sniffed charset and builds the DOM tree. A login is detected from the result: a 403,
 * a password input, or a redirect to an address naming a login. The stall bound is shared state,
 * copied into each request when it is built.
 */
#include "core/crawl/PageLoad.h"

#include "platform/codec/HtmlCharsetSniffer.h"
#include "platform/dom/DomBuilder.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetErrors.h"
#include "platform/net/Url.h"
#include "platform/text/CodePage.h"

#include <atomic>
#include <optional>

namespace crawl {

namespace {

// Starts from the platform's stall bound. It is atomic because SetPageStallSeconds and loads on
// other threads may touch it at once.
std::atomic<int> g_stallSeconds{platform::StallSeconds()};

// Addresses are measured as the loaders always measured them: 260 bytes or
// longer is no address that loads.
constexpr std::size_t kMaxAddressBytes = 260;

// The request for address (resolved, UTF-8); nothing when it is too long or
// malformed.
std::optional<platform::net::Request> PageRequest(const std::string& address, std::stop_token stop,
                                                  const PageRetryListener& onRetry,
                                                  const PageProgressListener& onProgress)
{
    // An empty address, one of 260 bytes or more, or one holding a NUL gives no request, and
    // LoadPage then fails with an empty reason.
    if (address.empty() || address.size() >= kMaxAddressBytes ||
        address.find('\0') != std::string::npos)
        return std::nullopt;
    const auto url = platform::Url::Resolve(u"", codepage::Utf8ToWide(address));
    if (!url)
        return std::nullopt;
    platform::net::Request request;
    request.kind = platform::net::Request::Kind::Page;
    request.url = codepage::WideToUtf8(*url);
    request.userAgent = kPageUserAgent;
    request.stallSeconds = PageStallSeconds();
    request.stop = std::move(stop);
    request.onRetry = onRetry;
    request.onProgress = onProgress;
    return request;
}

bool HasPasswordField(const DomTree& tree)
{
    std::vector<DomNode*> elements;
    tree.document().CollectElements(elements);
    for (const DomNode* element : elements) {
        if (!element->Is(u"input"))
            continue;
        const std::u16string* type = element->Attribute(u"type");
        // Only an attribute of exactly eight characters can match "password", so others are
        // skipped before the copy is made. The lowering is ASCII only, so "PassWord" matches.
        if (type == nullptr || type->size() != 8)
            continue;
        std::u16string lower = *type;
        for (char16_t& c : lower)
            c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
        if (lower == u"password")
            return true;
    }
    return false;
}

bool NamesALogin(std::string address)
{
    for (char& c : address)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    for (const char* word : {"login", "logon", "signin", "passport"}) {
        if (address.find(word) != std::string::npos)
            return true;
    }
    return false;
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

LoadedPage LoadPage(const std::string& address, std::stop_token stop, PageAhead* ahead,
                    const PageRetryListener& onRetry, const PageProgressListener& onProgress)
{
    PageAhead taken;
    // The ahead fetch is moved out at once, so *ahead is empty on every return. A fetch of another
    // address is dropped with taken when the function returns.
    if (ahead != nullptr)
        std::swap(taken, *ahead);
    LoadedPage page;
    // Every page of the walk - the task's, a next link the server gave, the
    // first page of a detour, a record's last address - is loaded from the
    // web only: anything else (a file: address, a local path, an unknown
    // scheme) would read a local file and save it as a thread page.
    if (!platform::Url::IsWebAddress(codepage::Utf8ToWide(address))) {
        page.failureReason = platform::FailureReason(ERROR_INTERNET_UNRECOGNIZED_SCHEME, 0);
        return page;
    }
    const std::optional<platform::net::Request> request =
        PageRequest(address, stop, onRetry, onProgress);
    if (!request)
        return page;

    // A fetch is reused only when it was started for this exact address string; otherwise the
    // request is fetched now, blocking until it is done, failed or stopped.
    platform::net::Result result = taken.fetch && taken.address == address
                                       ? std::move(taken.fetch->Wait())
                                       : platform::net::Fetch(*request);
    if (!result.ok) {
        page.failureReason = platform::FailureReason(result.error, result.status);
        // Only a 403 with no transport error counts as a login wall; every other failure leaves
        // looksLikeLogin false.
        page.looksLikeLogin = result.error == 0 && result.status == 403;
        return page;
    }
    std::string charset;
    const std::u16string text =
        HtmlCharsetSniffer::Decode(result.body, result.contentType, &charset);
    result.body.clear();
    page.tree =
        std::make_unique<DomTree>(DomBuilder::Parse(text), codepage::Utf8ToWide(result.finalUrl),
                                  platform::Url::QueryEncodingOf(charset));
    page.looksLikeLogin = HasPasswordField(*page.tree) ||
                          (result.finalUrl != request->url && NamesALogin(result.finalUrl));
    return page;
}

PageAhead FetchPageAhead(const std::string& address, std::stop_token stop,
                         const PageRetryListener& onRetry, const PageProgressListener& onProgress)
{
    PageAhead ahead;
    if (!platform::Url::IsWebAddress(codepage::Utf8ToWide(address)))
        return ahead;
    if (std::optional<platform::net::Request> request =
            PageRequest(address, std::move(stop), onRetry, onProgress)) {
        ahead.address = address;
        ahead.fetch = platform::net::Start(std::move(*request));
    }
    return ahead;
}

} // namespace crawl
