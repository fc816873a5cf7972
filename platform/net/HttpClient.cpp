#include "platform/net/HttpClient.h"

#include "platform/files/CWholeFile.h"
#include "platform/files/Files.h"
#include "platform/net/CurlMultiDriver.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/NetErrors.h"
#include "platform/net/NetworkSettings.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <string_view>

namespace platform::net {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char a = text[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// The one check of every hop, the first included: only web addresses are
// fetched.
bool IsHttpAddress(std::string_view url)
{
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

bool IsRedirectStatus(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The text between the second and the third "/" (to the end when there is no
// third), as a picture's Host line names it: the host with a port or user
// part when the address holds one.
std::string HostPart(std::string_view url)
{
    std::size_t first = url.find('/');
    if (first == std::string_view::npos)
        return {};
    std::size_t second = url.find('/', first + 1);
    if (second == std::string_view::npos)
        return {};
    std::size_t third = url.find('/', second + 1);
    return std::string(url.substr(
        second + 1, third == std::string_view::npos ? std::string_view::npos : third - second - 1));
}

// A picture's request head after the request line: name, colon, one tab,
// value, in this order. The browser-like block the forum's picture servers
// have always been sent.
std::vector<std::string> PictureLines(const std::string& host, const std::string& referer)
{
    std::vector<std::string> lines = {
        "Host:\t",
        "Connection:\tkeep-alive",
        "Referer:\t",
        "Accept:\t*/*",
        "User-Agent:\tMozilla/4.0 Chrome/9.0.597.107",
        "Accept-Language:\tzh-CN,zh;q=0.8",
        "Accept-Encoding:\tgzip,deflate,sdch",
        "Accept-Charset:\tGBK,utf-8;q=0.7,*;q=0.3",
    };
    lines[0] += host;
    lines[2] += referer;
    return lines;
}

bool IsHostLine(std::string_view line)
{
    return StartsWithNoCase(line, "host:");
}

// curl sends a custom line as given only when it has a name, a colon and a
// value that is not blank; other lines (an empty "Referer:\t") it would drop.
bool SentAsGiven(std::string_view line)
{
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    return line.find_first_not_of(" \t", colon + 1) != std::string_view::npos;
}

// Lines (no CR LF) as curl's list of custom lines, so that the bytes on the
// wire are exactly the lines, each ended by CR LF. curl writes every list
// entry followed by CR LF; a line it would drop is therefore joined, with its
// CR LF, to the entry before it (or, when it is the first, to the one after
// it). The Host line is curl's request host, byte for byte. A trailing
// "Accept:" entry keeps curl from adding its own Accept line even when the
// lines' own was joined into another entry; curl sends no User-Agent,
// Accept-Encoding or Expect line unless asked to.
std::vector<std::string> CurlHeaderEntries(const std::vector<std::string>& lines)
{
    std::vector<std::string> entries;
    std::string pending; // lines waiting for an entry to join
    for (const std::string& line : lines) {
        if (IsHostLine(line) || SentAsGiven(line)) {
            entries.push_back(pending + line);
            pending.clear();
        } else if (!entries.empty()) {
            entries.back() += "\r\n";
            entries.back() += line;
        } else {
            pending += line;
            pending += "\r\n";
        }
    }
    if (!pending.empty() && !entries.empty()) {
        entries.back() += "\r\n";
        entries.back() += pending.substr(0, pending.size() - 2);
    }
    entries.emplace_back("Accept:");
    return entries;
}

// Where a redirect reply's Location value points, resolved against the
// address that was asked for as curl resolves it; empty when it names no
// address. Any scheme resolves: the hop rule refuses all but http and https.
std::string ResolveRedirect(const std::string& base, const std::string& location)
{
    if (location.empty())
        return {};
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, location.c_str(),
                     CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return {};
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || text == nullptr)
        return {};
    std::string target = text;
    curl_free(text);
    return target;
}

std::string Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Hands a stop of the request's token on to the fetch's own stop.
struct ForwardStop {
    std::stop_source* target;
    void operator()() const noexcept { target->request_stop(); }
};

// One request across its redirect hops, all on one easy handle. The
// callbacks, Check and Finished run on the driver thread and own the hop's
// state; the result crosses to the waiting threads under m_mutex.
class Exchange final : public PendingFetch, public CurlMultiDriver::Client {
public:
    Exchange(Request request, std::shared_ptr<const NetworkSettings> settings)
        : m_request(std::move(request)), m_settings(std::move(settings))
    {
    }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;
    ~Exchange() override
    {
        if (m_added)
            CurlMultiDriver::Shared().Remove(this);
        // m_file, if still open, drops its temporary file.
    }

    void Begin();

    Result& Wait() override;
    void Cancel() override { m_cancel.request_stop(); }

    CURL* Easy() const override { return m_curl.Handle(); }
    CURLcode Check() override;
    bool Finished(CURLcode code) override;

private:
    bool ToFile() const { return !m_request.file.empty(); }
    // Sets the handle up for the hop to m_address; false when out of memory.
    bool SetUpHop();
    // The request is over: the result is there for Wait.
    void Conclude(std::uint32_t error, std::string detail);
    void ConcludeTransfer(CURLcode code);

    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);

    Request m_request;
    std::shared_ptr<const NetworkSettings> m_settings;
    std::stop_source m_cancel; // the transfer's own stop: Cancel, or the request's token
    std::optional<std::stop_callback<ForwardStop>> m_forward;
    TransferBounds m_bounds;
    std::chrono::steady_clock::time_point m_deadline{};
    std::string m_address; // the hop's
    int m_redirects = 0;
    bool m_added = false;

    // Destroyed in reverse order: the easy handle goes, then the header list
    // and the connection cache it used.
    std::shared_ptr<void> m_share;
    CurlSlist m_headerList;
    CurlTransfer m_curl;

    // The hop in flight (driver thread).
    bool m_headDone = false; // the hop's final (non-1xx) head has arrived
    long m_status = 0;
    std::string m_location;   // that head's Location value, as sent
    std::string m_redirectTo; // where the hop's reply sends the request on; empty: it is the last
    std::vector<std::pair<std::string, std::string>> m_headers;
    bool m_endedAtHead = false; // ended on purpose at the head (an error status for a file target)
    std::chrono::steady_clock::time_point m_lastProgress{};
    std::string m_body;
    CWholeFile m_file;
    Result::FileStep m_fileFailed = Result::FileStep::None;
    int m_fileError = 0;

    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_finished = false;  // m_result is filled in
    bool m_collected = false; // the first Wait has finished the file target
    Result m_result;
};

void Exchange::Begin()
{
    m_address = m_request.url;
    if (m_address.empty())
        return Conclude(ERROR_INTERNET_INVALID_URL, "no address");
    if (!IsHttpAddress(m_address))
        return Conclude(ERROR_INTERNET_UNRECOGNIZED_SCHEME, "not an http or https address");
    if (Easy() == nullptr)
        return Conclude(ERROR_INTERNET_INTERNAL_ERROR, "cannot start a transfer");
    m_bounds.stallSeconds = m_request.stallSeconds > 0 ? m_request.stallSeconds : StallSeconds();
    m_bounds.totalTime = DownloadTimeBound();
    m_bounds.maxBytes = DownloadSizeBound();
    if (m_request.kind == Request::Kind::Page)
        m_bounds.maxBytes = std::min(m_bounds.maxBytes, kMaxPageBytes);
    // One time budget for the whole request, every redirect hop included.
    m_deadline = std::chrono::steady_clock::now() + m_bounds.totalTime;
    m_forward.emplace(m_request.stop, ForwardStop{&m_cancel});
    if (!SetUpHop())
        return Conclude(ERROR_INTERNET_INTERNAL_ERROR, "out of memory");
    if (!CurlMultiDriver::Shared().Add(this))
        return Conclude(ERROR_INTERNET_INTERNAL_ERROR, "cannot start a transfer");
    m_added = true;
}

bool Exchange::SetUpHop()
{
    CURL* easy = Easy();
    std::function<void(std::uint64_t)> progress;
    if (m_request.onProgress)
        progress = m_request.onProgress;
    m_curl.Prepare(m_bounds, m_deadline, m_cancel.get_token(), std::move(progress));
    m_headDone = false;
    m_status = 0;
    m_location.clear();
    m_redirectTo.clear();
    m_headers.clear();
    m_endedAtHead = false;
    m_lastProgress = std::chrono::steady_clock::now();

    CurlSlist list;
    if (m_request.kind == Request::Kind::Page) {
        // Without the extra lines the page still loads: a failed append is
        // not a failed load.
        if (!AppendHeader(
                list, "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8") ||
            !AppendHeader(list, "Accept-Language: zh-CN,zh;q=0.9"))
            list.reset();
        if (!m_request.userAgent.empty())
            curl_easy_setopt(easy, CURLOPT_USERAGENT, m_request.userAgent.c_str());
        // Every encoding curl can decode is offered, and decoded.
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    } else {
        for (const std::string& entry :
             CurlHeaderEntries(PictureLines(HostPart(m_address), m_request.referer))) {
            if (!AppendHeader(list, entry.c_str()))
                return false;
        }
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // The block's own Accept-Encoding line goes on the wire (curl sends a
        // custom line in place of its own); this only turns on decoding of
        // the two encodings it offers that curl can decode.
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    }
    curl_easy_setopt(easy, CURLOPT_URL, m_address.c_str());
    // Web addresses only; the hops are followed here, one rule for both kinds.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // No proxy set here leaves curl to the environment's (http_proxy,
    // https_proxy, all_proxy, no_proxy); nothing turns that off.
    if (!m_settings->proxy.empty())
        curl_easy_setopt(easy, CURLOPT_PROXY, m_settings->proxy.c_str());
    if (m_settings->maxReceiveSpeed > 0)
        curl_easy_setopt(easy, CURLOPT_MAX_RECV_SPEED_LARGE,
                         static_cast<curl_off_t>(m_settings->maxReceiveSpeed));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Exchange::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Exchange::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    m_headerList = std::move(list); // the last hop's list is no longer in use
    // A thread's pages and its pictures reuse their connections.
    if (!m_share)
        m_share = ShareConnections(easy, *m_settings);
    return true;
}

// Every header line of every reply of the hop; a blank line ends a reply
// head. Interim (1xx) heads are passed over.
size_t Exchange::OnHeader(char* data, size_t size, size_t count, void* self)
{
    auto* x = static_cast<Exchange*>(self);
    const std::size_t n = size * count;
    const std::string_view line(data, n);
    x->m_lastProgress = std::chrono::steady_clock::now();
    if (x->m_headDone)
        return n; // trailers
    if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(x->Easy(), CURLINFO_RESPONSE_CODE, &code);
        if (code >= 100 && code < 200)
            return n; // an interim head; the next status line starts anew
        x->m_headDone = true;
        x->m_status = code;
        if (IsRedirectStatus(code))
            x->m_redirectTo = ResolveRedirect(x->m_address, x->m_location);
        if (!x->m_redirectTo.empty() || !x->ToFile())
            return n;
        if (code < 200 || code > 299) {
            // Nothing of an error reply goes to the file: the rest of it is
            // not wanted.
            x->m_endedAtHead = true;
            return 0;
        }
        if (!x->m_file.OpenPosix(x->m_request.file.string())) {
            x->m_fileFailed = Result::FileStep::Create;
            x->m_fileError = x->m_file.Error();
            return 0;
        }
        return n;
    }
    try {
        if (StartsWithNoCase(line, "HTTP/")) {
            x->m_headers.clear(); // a new head
            x->m_location.clear();
            return n;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return n;
        x->m_headers.emplace_back(std::string(line.substr(0, colon)),
                                  Trimmed(line.substr(colon + 1)));
        // The head's own Location value; curl would know the target only
        // once the whole reply is read.
        if (StartsWithNoCase(line, "location:"))
            x->m_location = x->m_headers.back().second;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return n;
}

size_t Exchange::OnBody(char* data, size_t size, size_t count, void* self)
{
    auto* x = static_cast<Exchange*>(self);
    const std::size_t n = size * count;
    x->m_lastProgress = std::chrono::steady_clock::now();
    if (!x->m_redirectTo.empty())
        return n; // a redirect's body: read (the connection stays usable) and dropped
    if (!x->m_curl.AcceptBody(n))
        return 0;
    if (x->ToFile()) {
        if (!x->m_file.Write(data, n)) {
            x->m_fileFailed = Result::FileStep::Write;
            x->m_fileError = x->m_file.Error();
            return 0;
        }
        return n;
    }
    try {
        x->m_body.append(data, n);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return n;
}

// curl bounds connecting and slow transfers itself; this is the backstop for
// any stretch it does not watch, and the stop.
CURLcode Exchange::Check()
{
    if (m_curl.StopRequested())
        return CURLE_ABORTED_BY_CALLBACK;
    if (std::chrono::steady_clock::now() - m_lastProgress >
        std::chrono::seconds(m_bounds.stallSeconds + 5))
        return CURLE_OPERATION_TIMEDOUT;
    return CURLE_OK;
}

bool Exchange::Finished(CURLcode code)
{
    if (code != CURLE_OK || m_redirectTo.empty()) {
        ConcludeTransfer(code);
        return false;
    }
    // The one redirect rule: counted, and web addresses only.
    if (m_redirects >= kMaxRedirects) {
        Conclude(ERROR_HTTP_REDIRECT_FAILED, "too many redirects");
        return false;
    }
    if (!IsHttpAddress(m_redirectTo)) {
        Conclude(ERROR_INTERNET_UNRECOGNIZED_SCHEME, "redirect to an address not http or https");
        return false;
    }
    ++m_redirects;
    m_address = std::move(m_redirectTo);
    if (!SetUpHop()) {
        Conclude(ERROR_INTERNET_INTERNAL_ERROR, "out of memory");
        return false;
    }
    return true;
}

void Exchange::ConcludeTransfer(CURLcode code)
{
    // A transfer ended here on purpose, or by the file, is no network failure.
    const bool ours = m_endedAtHead || m_fileFailed != Result::FileStep::None;
    Conclude(ours ? 0 : m_curl.ErrorCode(code), ours ? std::string() : m_curl.ErrorText(code));
}

void Exchange::Conclude(std::uint32_t error, std::string detail)
{
    Result result;
    result.error = error;
    result.detail = std::move(detail);
    result.status = m_headDone ? m_status : 0;
    result.finalUrl = m_address;
    if (CURL* easy = Easy(); easy != nullptr && m_headDone) {
        char* effective = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
            effective != nullptr)
            result.finalUrl = effective;
        char* type = nullptr;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr)
            result.contentType = type;
    }
    result.headers = std::move(m_headers);
    result.fileFailed = m_fileFailed;
    result.fileError = m_fileError;
    result.ok = error == 0 && !m_endedAtHead && m_fileFailed == Result::FileStep::None &&
                result.status >= 200 && result.status <= 299;
    result.size = m_curl.BodyBytes();
    if (!ToFile())
        result.body = std::move(m_body);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_result = std::move(result);
        m_finished = true;
    }
    m_ended.notify_all();
    if (m_request.onDone)
        m_request.onDone();
}

Result& Exchange::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ended.wait(lock, [this] { return m_finished; });
    if (m_collected)
        return m_result;
    m_collected = true;
    // The file is put in place here, on the waiting thread: its sync to the
    // disk never holds up the other transfers.
    if (ToFile()) {
        // (A 2xx head opened the file, whatever body followed.)
        if (!m_result.ok) {
            m_file.Abort();
        } else if (!m_file.Commit()) {
            m_result.ok = false;
            m_result.fileFailed = Result::FileStep::Write;
            m_result.fileError = m_file.Error();
        }
        if (!m_result.ok)
            m_result.size = 0;
    }
    if (m_result.fileFailed != Result::FileStep::None)
        m_result.reason = DescribeFileError(m_result.fileError);
    else if (!m_result.ok)
        m_result.reason = FailureReason(m_result.error, m_result.status);
    return m_result;
}

// When the next page request to each host may start (the settings' wait).
class HostPacing {
public:
    // Takes the next start for host's page requests, at earliest
    // earliest; the one after it is a wait later.
    std::chrono::steady_clock::time_point Reserve(const std::string& host,
                                                  std::chrono::steady_clock::time_point earliest,
                                                  const NetworkSettings& settings)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (settings.waitSeconds <= 0) {
            m_next.erase(host);
            return earliest;
        }
        auto& next = m_next[host];
        const auto start = std::max(earliest, next);
        double factor = 1;
        if (settings.randomWait)
            factor = std::uniform_real_distribution<double>(0.5, 1.5)(m_random);
        next = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(settings.waitSeconds * factor));
        return start;
    }

    double Jitter()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::uniform_real_distribution<double>(0.0, 1.0)(m_random);
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::chrono::steady_clock::time_point> m_next;
    std::minstd_rand m_random{std::random_device{}()};
};

HostPacing& Pacing()
{
    static HostPacing pacing;
    return pacing;
}

std::string HeaderValue(const Result& result, std::string_view name)
{
    for (const auto& [key, value] : result.headers) {
        if (key.size() == name.size() && StartsWithNoCase(key, name))
            return value;
    }
    return {};
}

// One request with its retries: each attempt is an Exchange of its own;
// the back-off and the host's wait are slept on the thread that waits for
// the result, so the driver thread never sleeps.
class RetryingFetch final : public PendingFetch {
public:
    explicit RetryingFetch(Request request)
        : m_request(std::move(request)), m_settings(CurrentNetworkSettings())
    {
    }
    RetryingFetch(const RetryingFetch&) = delete;
    RetryingFetch& operator=(const RetryingFetch&) = delete;

    // Starts the first attempt now, or, when the host's wait says later,
    // when Wait is called.
    void Begin()
    {
        m_forward.emplace(m_request.stop, ForwardStop{&m_stop});
        Schedule(std::chrono::steady_clock::now());
        if (m_startAt <= std::chrono::steady_clock::now())
            StartAttempt();
    }

    Result& Wait() override
    {
        std::lock_guard<std::mutex> waiting(m_waitMutex);
        if (m_done)
            return m_result;
        const int retries = std::max(0, m_settings->retries);
        for (int attempt = 1;; ++attempt) {
            if (!m_current && !SleepUntil(m_startAt))
                return Stopped();
            if (!m_current)
                StartAttempt();
            Result& result = m_current->Wait();
            const bool again = !result.ok && attempt <= retries && !m_stop.stop_requested() &&
                               result.fileFailed == Result::FileStep::None &&
                               IsTransientFailure(result.error, result.status);
            if (!again)
                return Finish(std::move(result));
            RetryNotice notice;
            notice.reason = result.reason;
            notice.attempt = attempt;
            notice.retries = retries;
            const std::optional<int> after =
                result.status != 0
                    ? RetryAfterSeconds(HeaderValue(result, "retry-after"), std::time(nullptr))
                    : std::nullopt;
            const std::chrono::milliseconds delay =
                after ? std::chrono::milliseconds(std::chrono::seconds(*after))
                      : BackoffDelay(attempt, Pacing().Jitter());
            notice.seconds = static_cast<int>((delay.count() + 999) / 1000);
            if (m_request.onRetry)
                m_request.onRetry(notice);
            m_current.reset();
            // A second of back-off lasts RetrySecondLength().
            Schedule(std::chrono::steady_clock::now() + delay * RetrySecondLength().count() / 1000);
        }
    }

    void Cancel() override { m_stop.request_stop(); }

private:
    void Schedule(std::chrono::steady_clock::time_point earliest)
    {
        m_startAt = earliest;
        if (m_request.kind == Request::Kind::Page)
            m_startAt = Pacing().Reserve(HostPart(m_request.url), earliest, *m_settings);
    }

    void StartAttempt()
    {
        Request attempt = m_request;
        attempt.stop = m_stop.get_token();
        attempt.onRetry = nullptr;
        auto exchange = std::make_shared<Exchange>(std::move(attempt), m_settings);
        exchange->Begin();
        m_current = std::move(exchange);
    }

    // Sleeps until when; false when the stop came first.
    bool SleepUntil(std::chrono::steady_clock::time_point when)
    {
        std::mutex mutex;
        std::unique_lock<std::mutex> lock(mutex);
        std::condition_variable_any wake;
        const std::stop_token stop = m_stop.get_token();
        wake.wait_until(lock, stop, when, [] { return false; });
        return !stop.stop_requested();
    }

    Result& Stopped()
    {
        Result result;
        result.error = ERROR_INTERNET_OPERATION_CANCELLED;
        result.detail = "cancelled";
        result.finalUrl = m_request.url;
        result.reason = FailureReason(result.error, 0);
        return Finish(std::move(result));
    }

    Result& Finish(Result&& result)
    {
        m_result = std::move(result);
        m_done = true;
        return m_result;
    }

    Request m_request;
    std::shared_ptr<const NetworkSettings> m_settings;
    std::stop_source m_stop; // Cancel, or the request's token
    std::optional<std::stop_callback<ForwardStop>> m_forward;
    std::chrono::steady_clock::time_point m_startAt{};
    std::mutex m_waitMutex; // one Wait at a time
    std::shared_ptr<Exchange> m_current;
    bool m_done = false;
    Result m_result;
};

// A whole number from the environment within [low, high]; fallback otherwise.
long long BoundFromEnvironment(const char* name, long long low, long long high, long long fallback)
{
    const char* text = std::getenv(name);
    if (text != nullptr && *text != '\0') {
        char* end = nullptr;
        long long value = std::strtoll(text, &end, 10);
        if (end != nullptr && *end == '\0' && value >= low && value <= high)
            return value;
    }
    return fallback;
}

} // namespace

Result Fetch(const Request& request)
{
    std::shared_ptr<PendingFetch> pending = Start(request);
    return std::move(pending->Wait());
}

std::shared_ptr<PendingFetch> Start(Request request)
{
    auto fetch = std::make_shared<RetryingFetch>(std::move(request));
    fetch->Begin();
    return fetch;
}

} // namespace platform::net

namespace platform {

int StallSeconds()
{
    return static_cast<int>(net::BoundFromEnvironment("SKARROW_STALL_SECONDS", 1, 3600, 30));
}

std::chrono::seconds DownloadTimeBound()
{
    return std::chrono::seconds(
        net::BoundFromEnvironment("SKARROW_DOWNLOAD_SECONDS", 1, 86400, 600));
}

std::chrono::milliseconds RetrySecondLength()
{
    return std::chrono::milliseconds(
        net::BoundFromEnvironment("SKARROW_RETRY_SECOND_MS", 1, 1000, 1000));
}

std::uint64_t DownloadSizeBound()
{
    return static_cast<std::uint64_t>(
        net::BoundFromEnvironment("SKARROW_DOWNLOAD_MAX_BYTES", 1, 1LL << 40, 100LL << 20));
}

} // namespace platform
