#include "platform/net/InternetSession.h"

#include "platform/net/CurlMultiDriver.h"
#include "platform/net/CurlTransfer.h"

#include "platform/text/CodePage.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::net::CurlEasy;
using platform::net::CurlShare;
using platform::net::CurlSlist;
using platform::net::CurlTransfer;

// Connections (and resolved names) kept between downloads, so that the
// pictures of one page reuse the connection to their server. Process-wide;
// any thread may download, so the share is locked. A transfer holds the
// share it started with; CloseIdleConnections puts a fresh one in place and
// the old one (with the connections it keeps) goes with its last transfer.
class ConnectionShare {
public:
    ConnectionShare() : m_share(curl_share_init())
    {
        if (!m_share)
            return;
        curl_share_setopt(m_share.get(), CURLSHOPT_LOCKFUNC, &ConnectionShare::Lock);
        curl_share_setopt(m_share.get(), CURLSHOPT_UNLOCKFUNC, &ConnectionShare::Unlock);
        curl_share_setopt(m_share.get(), CURLSHOPT_USERDATA, this);
        curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(m_share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    }
    ConnectionShare(const ConnectionShare&) = delete;
    ConnectionShare& operator=(const ConnectionShare&) = delete;

    CURLSH* get() const { return m_share.get(); }

    static std::shared_ptr<ConnectionShare> Current()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (!s_current)
            s_current = std::make_shared<ConnectionShare>();
        return s_current;
    }
    static void Renew()
    {
        std::shared_ptr<ConnectionShare> old;
        std::lock_guard<std::mutex> lock(s_mutex);
        old.swap(s_current); // released outside the lock, after it
    }

private:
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

    static std::mutex s_mutex;
    static std::shared_ptr<ConnectionShare> s_current;
};
std::mutex ConnectionShare::s_mutex;
std::shared_ptr<ConnectionShare> ConnectionShare::s_current;

// ---- Errors -----------------------------------------------------------------

struct ErrorText {
    DWORD code;
    const char* text;   // the description the log lines carry
    const char* reason; // the few words a failed page's status line ends with
};
constexpr ErrorText kErrorTexts[] = {
    {ERROR_INTERNET_TIMEOUT, "操作超时", "超时"},
    {ERROR_INTERNET_INTERNAL_ERROR, "出现了内部错误", "网络错误"},
    {ERROR_INTERNET_INVALID_URL, "URL 无效", "地址无效"},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, "无法识别 URL 的协议，只能下载 http 和 https 地址",
     "不是 http/https 地址"},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, "无法解析服务器的名称或地址", "无法解析主机"},
    {ERROR_INTERNET_OPERATION_CANCELLED, "操作已取消", "已取消"},
    {ERROR_INTERNET_CANNOT_CONNECT, "无法与服务器建立连接", "连接被拒绝"},
    {ERROR_INTERNET_CONNECTION_ABORTED, "与服务器的连接意外终止", "连接中断"},
    {ERROR_INTERNET_CONNECTION_RESET, "与服务器的连接被重置", "连接被重置"},
    {ERROR_INTERNET_SEC_CERT_ERROR, "服务器的安全证书无效", "证书无效"},
    {ERROR_HTTP_INVALID_SERVER_RESPONSE, "服务器返回的响应无效", "服务器回复无效"},
    {ERROR_HTTP_REDIRECT_FAILED, "重定向失败（次数过多）", "重定向次数过多"},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, "安全通道出错", "安全连接失败"},
    {ERROR_HTTP_REPLY_TOO_LARGE, "文件超过了下载的大小上限", "超过下载大小上限"},
};

const ErrorText* FindErrorText(DWORD error)
{
    for (const ErrorText& row : kErrorTexts) {
        if (row.code == error)
            return &row;
    }
    for (const ErrorText& row : kErrorTexts) {
        if (row.code == ERROR_INTERNET_INTERNAL_ERROR)
            return &row;
    }
    return nullptr;
}

// ---- Addresses and the header block ------------------------------------------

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

bool IsHttpAddress(std::string_view url)
{
    return StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
}

// The text between the second and the third "/" (to the end when there is no
// third), as the Host line names it.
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

bool IsHostLine(std::string_view line)
{
    return StartsWithNoCase(line, "host:");
}

bool HasAcceptEncodingLine(std::string_view block)
{
    for (std::size_t pos = 0; pos < block.size();) {
        if (StartsWithNoCase(block.substr(pos), "accept-encoding:"))
            return true;
        std::size_t end = block.find('\n', pos);
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return false;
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

// The header block as curl's list of custom lines, so that the bytes on the
// wire are exactly the block's. curl writes every list entry followed by
// CR LF; a line it would drop is therefore joined, with its CR LF, to the
// entry before it (or, when it is the first, to the one after it). The Host
// line is curl's request host ("Host:" and the rest, byte for byte); on a
// redirect hop its value is replaced by the new address's host part. A
// trailing "Accept:" entry keeps curl from adding its own Accept line even
// when the block's was joined into another entry; curl sends no
// User-Agent, Accept-Encoding or Expect line unless asked to.
std::vector<std::string> CurlHeaderEntries(std::string_view block, const std::string* newHost)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < block.size()) {
        std::size_t end = block.find('\n', pos);
        std::string_view line =
            block.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }

    std::vector<std::string> entries;
    std::string pending; // lines waiting for an entry to join
    for (std::string& line : lines) {
        if (IsHostLine(line) && newHost != nullptr) {
            std::size_t value = line.find_first_not_of(" \t", 5);
            line = line.substr(0, value == std::string::npos ? line.size() : value) + *newHost;
        }
        if (IsHostLine(line) || SentAsGiven(line)) {
            entries.push_back(pending + line);
            pending.clear();
        } else if (!entries.empty()) {
            entries.back() += "\r\n" + line;
        } else {
            pending += line + "\r\n";
        }
    }
    if (!pending.empty() && !entries.empty())
        entries.back() += "\r\n" + pending.substr(0, pending.size() - 2);
    entries.emplace_back("Accept:");
    return entries;
}

// Where a redirect reply's Location value points, resolved against the
// address that was asked for as curl resolves it; empty when it names no
// address. Any scheme resolves: the caller refuses all but http and https.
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

} // namespace

// ---- The transfer behind a CHttpFile -----------------------------------------

// One hop of a download. The transfer runs in the shared multi handle; its
// callbacks run on the driver's thread and hand the reply to the thread that
// reads it through the members below (guarded by mutex).
struct CHttpFile::Impl final : platform::net::CurlMultiDriver::Client {
    // Destroyed in reverse order: the transfer leaves the driver (the
    // destructor), then the easy handle goes, then the connection cache it
    // used.
    std::shared_ptr<void> share;
    CurlTransfer transfer;
    CurlSlist headerList;
    bool added = false;

    // The reader pauses the transfer while this much of the body waits.
    static constexpr std::size_t kMaxWaiting = std::size_t{1} << 20;

    std::mutex mutex;
    std::condition_variable changed;
    bool headDone = false; // the final (non-1xx) reply head has arrived
    long status = 0;
    std::string location; // the final head's Location value, as sent
    bool finished = false;
    CURLcode result = CURLE_OK;
    DWORD readError = 0;
    bool paused = false;

    std::string body; // received, not yet read
    std::size_t bodyPos = 0;
    std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
    int stallSeconds = 30;

    ~Impl()
    {
        if (added)
            platform::net::CurlMultiDriver::Shared().Remove(this);
    }

    CURL* Easy() const override { return transfer.Handle(); }

    // Every header line of every reply of the hop; a blank line ends a reply
    // head. Interim (1xx) heads are passed over.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        const std::size_t n = size * count;
        const std::string_view line(data, n);
        const bool blank = line == "\r\n" || line == "\n";
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->lastProgress = std::chrono::steady_clock::now();
        if (impl->headDone)
            return n;
        if (StartsWithNoCase(line, "location:")) {
            // The head's own Location value; curl would know the target
            // only once the whole reply is read.
            std::string_view value = line.substr(9);
            const std::size_t first = value.find_first_not_of(" \t\r\n");
            const std::size_t last = value.find_last_not_of(" \t\r\n");
            impl->location = first == std::string_view::npos
                                 ? std::string()
                                 : std::string(value.substr(first, last - first + 1));
        } else if (blank) {
            long code = 0;
            curl_easy_getinfo(impl->Easy(), CURLINFO_RESPONSE_CODE, &code);
            if (code < 100 || code >= 200) {
                impl->headDone = true;
                impl->status = code;
                impl->changed.notify_all();
            } else {
                impl->location.clear(); // an interim head's
            }
        }
        return n;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        const std::size_t n = size * count;
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->lastProgress = std::chrono::steady_clock::now();
        // A reader that falls behind holds the transfer (curl hands the same
        // bytes again once Read lets it go on) rather than the body piling
        // up in memory.
        if (impl->body.size() - impl->bodyPos >= kMaxWaiting) {
            impl->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (!impl->transfer.AcceptBody(n))
            return 0;
        if (impl->bodyPos == impl->body.size()) {
            impl->body.clear();
            impl->bodyPos = 0;
        }
        impl->body.append(data, n);
        impl->changed.notify_all();
        return n;
    }

    // curl bounds connecting and slow transfers itself; this is the
    // backstop for any stretch it does not watch, and the stop flag.
    CURLcode Check() override
    {
        if (transfer.StopRequested())
            return CURLE_ABORTED_BY_CALLBACK;
        std::lock_guard<std::mutex> lock(mutex);
        if (paused)
            return CURLE_OK; // waiting for the reader, not for the server
        auto idle = std::chrono::steady_clock::now() - lastProgress;
        if (idle > std::chrono::seconds(stallSeconds + 5))
            return CURLE_OPERATION_TIMEDOUT;
        return CURLE_OK;
    }

    void Finished(CURLcode code) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        result = code;
        changed.notify_all();
    }

    // The error of a finished transfer (mutex held or the transfer over).
    DWORD Error() const { return transfer.ErrorCode(result); }

    void WaitForHead()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return headDone || finished; });
    }
};

// ---- CInternetException -----------------------------------------------------

BOOL CInternetException::GetErrorMessage(char* buffer, UINT maxChars, UINT* helpContext) const
{
    if (helpContext != nullptr)
        *helpContext = 0;
    if (buffer == nullptr || maxChars == 0 || m_dwError == 0)
        return FALSE;
    std::string_view text = platform::InternetErrorDescription(m_dwError);
    std::size_t length = 0;
    while (length < text.size()) {
        std::size_t next = length + static_cast<std::size_t>(codepage::CharLength(text, length));
        if (next > maxChars - 1)
            break;
        length = next;
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return TRUE;
}

// ---- CHttpFile ----------------------------------------------------------------

CHttpFile::CHttpFile(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CHttpFile::~CHttpFile()
{
    Close();
}

BOOL CHttpFile::QueryInfo(DWORD infoLevel, void* buffer, DWORD* bufferLength, DWORD*)
{
    if (!m_impl || buffer == nullptr || bufferLength == nullptr)
        return FALSE;
    if (infoLevel != (HTTP_QUERY_FLAG_NUMBER | HTTP_QUERY_STATUS_CODE) || *bufferLength < 4 ||
        m_impl->status <= 0)
        return FALSE;
    DWORD status = static_cast<DWORD>(m_impl->status);
    std::memcpy(buffer, &status, sizeof status);
    *bufferLength = sizeof status;
    return TRUE;
}

UINT CHttpFile::Read(void* buffer, UINT count)
{
    if (!m_impl || buffer == nullptr || count == 0)
        return 0;
    Impl& impl = *m_impl;
    std::unique_lock<std::mutex> lock(impl.mutex);
    impl.changed.wait(lock, [&impl] { return impl.bodyPos < impl.body.size() || impl.finished; });
    std::size_t available = impl.body.size() - impl.bodyPos;
    if (available == 0) {
        if (impl.result != CURLE_OK && impl.readError == 0)
            impl.readError = impl.Error();
        return 0;
    }
    std::size_t n = std::min<std::size_t>(available, count);
    std::memcpy(buffer, impl.body.data() + impl.bodyPos, n);
    impl.bodyPos += n;
    // A paused transfer goes on once the waiting body is read.
    if (impl.paused && impl.bodyPos == impl.body.size()) {
        impl.paused = false;
        impl.lastProgress = std::chrono::steady_clock::now();
        lock.unlock();
        platform::net::CurlMultiDriver::Shared().Resume(&impl);
    }
    return static_cast<UINT>(n);
}

DWORD CHttpFile::GetReadError() const
{
    return m_impl ? m_impl->readError : 0;
}

void CHttpFile::Close()
{
    m_impl.reset();
}

// ---- CInternetSession ---------------------------------------------------------

// The context value is the caller's tag for its callbacks; no callback is
// ever made, so it is not kept.
CInternetSession::CInternetSession(const char*, DWORD, DWORD, const char*, const char*, DWORD)
{
    platform::net::CurlGlobalInit();
}

CInternetSession::~CInternetSession()
{
    Close();
}

void CInternetSession::Close()
{
    m_open = false;
}

std::unique_ptr<CHttpFile> CInternetSession::OpenURL(const char* url, DWORD context, DWORD,
                                                     const char* headers, long headersLength,
                                                     CInternetException* error)
{
    auto fail = [&](DWORD code) -> std::unique_ptr<CHttpFile> {
        if (error != nullptr) {
            error->m_dwError = code;
            error->m_dwContext = context;
        }
        return nullptr;
    };
    if (error != nullptr)
        *error = CInternetException(0, context);
    if (url == nullptr || *url == '\0')
        return fail(ERROR_INTERNET_INVALID_URL);

    std::string_view block;
    if (headers != nullptr)
        block = headersLength < 0
                    ? std::string_view(headers)
                    : std::string_view(headers, static_cast<std::size_t>(headersLength));
    platform::net::TransferBounds bounds;
    bounds.stallSeconds = platform::StallSeconds();
    bounds.totalTime = platform::DownloadTimeBound();
    bounds.maxBytes = platform::DownloadSizeBound();
    // One time budget for the whole download, every redirect hop included.
    const auto deadline = std::chrono::steady_clock::now() + bounds.totalTime;
    // A reply is decoded only when the block itself offers an encoding, so
    // that curl never adds an Accept-Encoding line of its own.
    const bool offersEncoding = HasAcceptEncodingLine(block);

    std::string address = url;
    for (int hop = 0;; ++hop) {
        // Only web addresses are fetched, also where a redirect points.
        if (!IsHttpAddress(address))
            return fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME);

        auto impl = std::make_unique<CHttpFile::Impl>();
        impl->stallSeconds = bounds.stallSeconds;
        if (impl->Easy() == nullptr)
            return fail(ERROR_INTERNET_INTERNAL_ERROR);

        std::string newHost;
        if (hop > 0)
            newHost = HostPart(address);
        std::vector<std::string> entries = CurlHeaderEntries(block, hop > 0 ? &newHost : nullptr);
        for (const std::string& entry : entries) {
            if (!platform::net::AppendHeader(impl->headerList, entry.c_str()))
                return fail(ERROR_INTERNET_INTERNAL_ERROR);
        }

        CURL* easy = impl->Easy();
        impl->transfer.Prepare(bounds, deadline, nullptr);
        curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, impl->headerList.get());
        // The block's own line goes on the wire (curl sends a custom line in
        // place of its own); this only turns on decoding of gzip and deflate.
        if (offersEncoding)
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CHttpFile::Impl::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, impl.get());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CHttpFile::Impl::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, impl.get());
        impl->share = platform::net::ShareConnections(easy);

        // Every download runs in the one shared multi handle, beside the
        // others; this thread waits for the reply's head.
        if (!platform::net::CurlMultiDriver::Shared().Add(impl.get()))
            return fail(ERROR_INTERNET_INTERNAL_ERROR);
        impl->added = true;
        impl->WaitForHead();

        long status = 0;
        std::string redirect;
        {
            std::lock_guard<std::mutex> lock(impl->mutex);
            if (!impl->headDone) {
                DWORD code = impl->Error();
                return fail(code != 0 ? code : ERROR_HTTP_INVALID_SERVER_RESPONSE);
            }
            status = impl->status;
            redirect = impl->location;
        }
        if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
            if (std::string target = ResolveRedirect(address, redirect); !target.empty()) {
                if (hop >= kMaxRedirects)
                    return fail(ERROR_HTTP_REDIRECT_FAILED);
                address = std::move(target);
                continue; // impl (and its unread body) goes now
            }
        }
        return std::make_unique<CHttpFile>(std::move(impl));
    }
}

// ---- platform helpers -------------------------------------------------------------

namespace platform::net {

std::shared_ptr<void> ShareConnections(CURL* easy)
{
    std::shared_ptr<ConnectionShare> share = ConnectionShare::Current();
    if (easy != nullptr && share->get() != nullptr)
        curl_easy_setopt(easy, CURLOPT_SHARE, share->get());
    return share;
}

} // namespace platform::net

namespace platform {

void CloseIdleConnections()
{
    ConnectionShare::Renew();
}

namespace {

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

int StallSeconds()
{
    return static_cast<int>(BoundFromEnvironment("SKARROW_STALL_SECONDS", 1, 3600, 30));
}

std::chrono::seconds DownloadTimeBound()
{
    return std::chrono::seconds(BoundFromEnvironment("SKARROW_DOWNLOAD_SECONDS", 1, 86400, 600));
}

std::uint64_t DownloadSizeBound()
{
    return static_cast<std::uint64_t>(
        BoundFromEnvironment("SKARROW_DOWNLOAD_MAX_BYTES", 1, 1LL << 40, 100LL << 20));
}

const char* InternetErrorDescription(DWORD error)
{
    const ErrorText* row = FindErrorText(error);
    return row != nullptr ? row->text : "";
}

std::string FailureReason(DWORD error, long httpStatus)
{
    if (error == 0 && httpStatus >= 400)
        return "HTTP " + std::to_string(httpStatus);
    if (error == 0)
        return {};
    const ErrorText* row = FindErrorText(error);
    return row != nullptr ? row->reason : "";
}

} // namespace platform
