// InternetCrackUrlA: splits an address into scheme, user, password, host,
// port, path and extra information. The searches for "@" go by whole
// characters.
#include "platform/net/Inet.h"

#include "platform/text/CodePage.h"

#include <cctype>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace {

// One row of the scheme table. port is the default used when the address gives none, and needsHost
// makes an address without "//" or with an empty host fail.
struct SchemeName {
    const char* name;
    INTERNET_SCHEME scheme;
    INTERNET_PORT port;
    bool needsHost; // "scheme://host" required
};

const SchemeName kSchemes[] = {
    {"ftp", INTERNET_SCHEME_FTP, 21, true},       {"gopher", INTERNET_SCHEME_GOPHER, 70, true},
    {"http", INTERNET_SCHEME_HTTP, 80, true},     {"https", INTERNET_SCHEME_HTTPS, 443, true},
    {"file", INTERNET_SCHEME_FILE, 0, false},     {"news", INTERNET_SCHEME_NEWS, 119, false},
    {"mailto", INTERNET_SCHEME_MAILTO, 0, false}, {"socks", INTERNET_SCHEME_SOCKS, 1080, true},
};

// Hands one part to the caller as the record asks (see Inet.h).
bool StorePart(std::string_view part, char*& pointer, DWORD& length, const char* urlStart)
{
    // Only a zero length together with a null pointer skips the part.
    if (length == 0 && pointer == nullptr)
        return true;
    if (pointer == nullptr) {
        // Every part is a view into url, so the offset from urlStart locates the same bytes in the
        // caller's own text, with no copy made.
        pointer = const_cast<char*>(urlStart) + (part.data() - urlStart);
        length = static_cast<DWORD>(part.size());
        return true;
    }
    // The buffer needs room for the NUL. For example, "host" into 4 bytes fails and sets length to
    // 5, the size to ask for next time.
    if (length <= part.size()) {
        length = static_cast<DWORD>(part.size() + 1);
        return false;
    }
    std::memcpy(pointer, part.data(), part.size());
    pointer[part.size()] = '\0';
    length = static_cast<DWORD>(part.size());
    return true;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

} // namespace

BOOL InternetCrackUrlA(const char* url, DWORD length, DWORD, URL_COMPONENTS* parts)
{
    if (url == nullptr || parts == nullptr || parts->dwStructSize < URL_COMPONENTS_SIZE)
        return Fail(ERROR_INVALID_PARAMETER);
    // A zero length means url is NUL-terminated.
    std::string_view s(url, length != 0 ? length : std::strlen(url));

    // Scheme: a letter, then letters, digits, "+", "-", "."; one letter alone
    // is a drive ("C:\dir") and no scheme.
    std::size_t colon = 0;
    while (colon < s.size() &&
           (std::isalpha(static_cast<unsigned char>(s[colon])) ||
            (colon > 0 && (std::isdigit(static_cast<unsigned char>(s[colon])) || s[colon] == '+' ||
                           s[colon] == '-' || s[colon] == '.'))))
        ++colon;
    // The scheme must have at least two characters and be followed by ':'. For example, "C:\dir"
    // stops at 1 and "/tmp/page.html" stops at 0, so both fail.
    if (colon < 2 || colon >= s.size() || s[colon] != ':')
        return Fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    std::string_view scheme = s.substr(0, colon);
    const SchemeName* known = nullptr;
    for (const auto& k : kSchemes) {
        if (scheme.size() == std::strlen(k.name) &&
            strncasecmp(scheme.data(), k.name, scheme.size()) == 0)
            known = &k;
    }
    // A well-formed scheme not in kSchemes gets INTERNET_SCHEME_DEFAULT and, below, port 0.
    INTERNET_SCHEME nScheme = known ? known->scheme : INTERNET_SCHEME_DEFAULT;

    std::string_view rest = s.substr(colon + 1);
    std::string_view user, password, host, path, extra;
    INTERNET_PORT port = known ? known->port : INTERNET_INVALID_PORT_NUMBER;
    if (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/') {
        rest = rest.substr(2);
        std::size_t end = 0;
        // The authority runs up to the first '/', '?', '#' or backslash. Whatever follows, that
        // character included, is left for the path and extra info.
        while (end < rest.size() && rest[end] != '/' && rest[end] != '?' && rest[end] != '#' &&
               rest[end] != '\\')
            ++end;
        std::string_view authority = rest.substr(0, end);
        rest = rest.substr(end);
        int at = -1;
        // The loop keeps the last '@', so "a@b@host" gives the user info "a@b" and the host
        // "host".
        for (int pos = 0; (pos = codepage::FindChar(authority, '@', pos)) >= 0; ++pos)
            at = pos;
        if (at >= 0) {
            std::string_view info = authority.substr(0, static_cast<std::size_t>(at));
            authority = authority.substr(static_cast<std::size_t>(at) + 1);
            int c = codepage::FindChar(info, ':');
            user = c >= 0 ? info.substr(0, static_cast<std::size_t>(c)) : info;
            if (c >= 0)
                password = info.substr(static_cast<std::size_t>(c) + 1);
        }
        // A colon counts as the port separator only when it comes after any ']'. "[::1]:8080"
        // gives port 8080, but "[::1]" keeps its brackets in the host and keeps the default port.
        std::size_t portColon = authority.rfind(':');
        std::size_t bracket = authority.rfind(']');
        host = authority;
        if (portColon != std::string_view::npos &&
            (bracket == std::string_view::npos || portColon > bracket)) {
            host = authority.substr(0, portColon);
            std::string_view digits = authority.substr(portColon + 1);
            // "host:" with no digits keeps the scheme's default port. Any non-digit, or a value
            // above 65535, fails.
            if (!digits.empty()) {
                unsigned long value = 0;
                for (char c : digits) {
                    if (!std::isdigit(static_cast<unsigned char>(c)))
                        return Fail(ERROR_INTERNET_INVALID_URL);
                    value = value * 10 + static_cast<unsigned long>(c - '0');
                    if (value > 65535)
                        return Fail(ERROR_INTERNET_INVALID_URL);
                }
                port = static_cast<INTERNET_PORT>(value);
            }
        }
        if (host.empty() && known != nullptr && known->needsHost)
            return Fail(ERROR_INTERNET_INVALID_URL);
    } else if (known != nullptr && known->needsHost) {
        return Fail(ERROR_INTERNET_INVALID_URL);
    }
    std::size_t extraStart = rest.find_first_of("?#");
    path = rest.substr(0, extraStart);
    if (extraStart != std::string_view::npos)
        extra = rest.substr(extraStart);

    // The scheme and port are set before the parts are stored, so the caller receives them even
    // when a buffer proves too small.
    parts->nScheme = nScheme;
    parts->nPort = port;
    bool ok = StorePart(scheme, parts->lpszScheme, parts->dwSchemeLength, url);
    // StorePart comes before "&& ok", so every part is still stored after one fails. Each buffer
    // that is too small then reports the length it needs.
    ok = StorePart(host, parts->lpszHostName, parts->dwHostNameLength, url) && ok;
    ok = StorePart(user, parts->lpszUserName, parts->dwUserNameLength, url) && ok;
    ok = StorePart(password, parts->lpszPassword, parts->dwPasswordLength, url) && ok;
    ok = StorePart(path, parts->lpszUrlPath, parts->dwUrlPathLength, url) && ok;
    ok = StorePart(extra, parts->lpszExtraInfo, parts->dwExtraInfoLength, url) && ok;
    if (!ok)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    return TRUE;
}
