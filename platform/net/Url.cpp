// A compact URL parser and serializer after the URL standard. Works on UTF-16
// text; percent-encodes as UTF-8, a special address's query in the
// document's encoding. Hosts outside ASCII go through IDNA (libidn2, used
// only here).
#include "platform/net/Url.h"

#include "platform/text/CodePage.h"

#include <idn2.h>

#include <memory>
#include <vector>

namespace {

using U16 = std::u16string;
using U16View = std::u16string_view;

// Holds the parsed form of one address. opaque decides whether Serialize writes opaquePath or the
// host-and-segments form. Each text field is stored already percent-encoded. segments hold the
// path pieces without their separators, and an empty last segment stands for a trailing slash.
struct Parsed {
    U16 scheme; // lower case, without ':'
    U16 userinfo;
    bool hasHost = false;
    U16 host;
    U16 port; // digits, default port removed
    bool opaque = false;
    U16 opaquePath;
    std::vector<U16> segments;
    bool hasQuery = false;
    U16 query;
    bool hasFragment = false;
    U16 fragment;
};

bool IsAlpha(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

char16_t Lower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

U16 LowerAscii(U16View s)
{
    U16 out(s);
    for (auto& c : out)
        c = Lower(c);
    return out;
}

// The six special schemes change how parsing works: a backslash counts as a slash, the host is
// decoded and checked strictly, and an empty path gets one empty segment.
bool IsSpecial(U16View scheme)
{
    return scheme == u"http" || scheme == u"https" || scheme == u"ftp" || scheme == u"file" ||
           scheme == u"ws" || scheme == u"wss";
}

// Gives an empty view for file and for every non-special scheme, so a port there is never dropped.
U16View DefaultPort(U16View scheme)
{
    if (scheme == u"http" || scheme == u"ws")
        return u"80";
    if (scheme == u"https" || scheme == u"wss")
        return u"443";
    if (scheme == u"ftp")
        return u"21";
    return {};
}

enum class EncodeSet { Fragment, Query, SpecialQuery, Path, Userinfo, Opaque };

bool NeedsEncoding(char16_t c, EncodeSet set)
{
    // Controls, DEL and every unit above 0x7E, surrogates included, are encoded in each set. The
    // sets differ only in which printable ASCII characters they add.
    if (c < 0x20 || c == 0x7F || c > 0x7E)
        return true;
    switch (set) {
    case EncodeSet::Opaque:
        return false;
    case EncodeSet::Fragment:
        return c == u' ' || c == u'"' || c == u'<' || c == u'>' || c == u'`';
    case EncodeSet::Query:
        return c == u' ' || c == u'"' || c == u'#' || c == u'<' || c == u'>';
    case EncodeSet::SpecialQuery:
        return c == u' ' || c == u'"' || c == u'#' || c == u'<' || c == u'>' || c == u'\'';
    case EncodeSet::Path:
        return c == u' ' || c == u'"' || c == u'#' || c == u'<' || c == u'>' || c == u'?' ||
               c == u'`' || c == u'{' || c == u'}';
    case EncodeSet::Userinfo:
        return c == u' ' || c == u'"' || c == u'#' || c == u'<' || c == u'>' || c == u'?' ||
               c == u'`' || c == u'{' || c == u'}' || c == u'/' || c == u':' || c == u';' ||
               c == u'=' || c == u'@' || c == u'[' || c == u'\\' || c == u']' || c == u'^' ||
               c == u'|';
    }
    return false;
}

using QueryEncoding = platform::Url::QueryEncoding;

// Percent-encodes what the set asks for; characters outside ASCII go as
// their UTF-8 bytes (their GB18030 bytes when gb18030). A lone surrogate
// becomes U+FFFD.
U16 Encode(U16View s, EncodeSet set, bool gb18030 = false)
{
    static const char16_t hex[] = u"0123456789ABCDEF";
    U16 out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (!NeedsEncoding(c, set)) {
            out += c;
            continue;
        }
        std::u16string_view one = s.substr(i, 1);
        // A valid high-and-low surrogate pair is converted as one code point, so U+1F600 becomes
        // the four bytes %F0%9F%98%80 instead of two replacement characters.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            one = s.substr(i, 2);
            ++i;
        }
        std::string bytes =
            gb18030 && c > 0x7F ? codepage::WideToGb18030(one) : codepage::WideToUtf8(one);
        for (unsigned char b : bytes) {
            out += u'%';
            // Each byte becomes three units with upper-case hex; for example, 0xE4 becomes "%E4".
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
    return out;
}

bool IsSingleDot(U16View s)
{
    // Lower-casing makes "%2E" count as a dot too.
    return s == u"." || LowerAscii(s) == u"%2e";
}

bool IsDoubleDot(U16View s)
{
    U16 l = LowerAscii(s);
    return l == u".." || l == u".%2e" || l == u"%2e." || l == u"%2e%2e";
}

bool IsDriveLetter(U16View s)
{
    // Matches "C:" and "C|", the two ways a file path can write a drive.
    return s.size() == 2 && IsAlpha(s[0]) && (s[1] == u':' || s[1] == u'|');
}

// Adds the segments of a path (without the leading separator) to segments,
// removing dot segments.
void AppendPath(std::vector<U16>& segments, U16View path, bool special, bool isFile)
{
    // The loop runs once more after the last separator, so "a/" yields the segments "a" and "",
    // and an empty path yields one empty segment.
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < path.size() && !(path[end] == u'/' || (special && path[end] == u'\\')))
            ++end;
        U16View segment = path.substr(start, end - start);
        bool last = end >= path.size();
        // ".." removes the previous segment, but never a drive letter that is the first segment of
        // a file path. "a/b/../c" gives a, c. A trailing ".." leaves an empty segment, so "a/b/.."
        // serializes as "/a/".
        if (IsDoubleDot(segment)) {
            if (!segments.empty() &&
                !(isFile && segments.size() == 1 && IsDriveLetter(segments[0])))
                segments.pop_back();
            if (last)
                segments.emplace_back();
        } else if (IsSingleDot(segment)) {
            if (last)
                segments.emplace_back();
        } else {
            U16 encoded = Encode(segment, EncodeSet::Path);
            // A leading "C|" in a file path is written as "C:". '|' is not in the path set, so it
            // is still present after Encode.
            if (isFile && segments.empty() && IsDriveLetter(encoded))
                encoded[1] = u':';
            segments.push_back(std::move(encoded));
        }
        if (last)
            break;
        start = end + 1;
    }
}

struct Idn2Deleter {
    void operator()(char* p) const { idn2_free(p); }
};

// A host with characters outside ASCII, converted to its ASCII form with
// IDNA (UTS 46 non-transitional, as browsers do); an ASCII host is left as
// it is. False when IDNA refuses the name.
bool ToAsciiHost(U16& host)
{
    bool ascii = true;
    for (char16_t c : host)
        ascii = ascii && c < 0x80;
    if (ascii)
        return true;
    std::string utf8 = codepage::WideToUtf8(host);
    char* out = nullptr;
    // The result buffer is handed straight to a unique_ptr with Idn2Deleter, so it is freed on
    // every return path, including the failure one.
    int rc = idn2_to_ascii_8z(utf8.c_str(), &out, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    std::unique_ptr<char, Idn2Deleter> owned(out);
    if (rc != IDN2_OK || !owned)
        return false;
    host.clear();
    // The ASCII result is widened one byte at a time.
    for (const char* p = owned.get(); *p != '\0'; ++p)
        host += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return true;
}

bool ParseHost(U16View raw, bool special, U16& host)
{
    // A bracketed IPv6 host is only checked for hex digits, ':' and '.'. It keeps its brackets and
    // is lower-cased, so "[::1]" stays "[::1]".
    if (!raw.empty() && raw.front() == u'[') {
        if (raw.back() != u']')
            return false;
        for (char16_t c : raw.substr(1, raw.size() - 2)) {
            if (!(IsDigit(c) || (Lower(c) >= u'a' && Lower(c) <= u'f') || c == u':' || c == u'.'))
                return false;
        }
        host = LowerAscii(raw);
        return true;
    }
    // A non-special host is only screened for forbidden characters. It keeps its case, and
    // anything outside ASCII is percent-encoded.
    if (!special) {
        for (char16_t c : raw) {
            if (c == u' ' || c == u'#' || c == u'/' || c == u'<' || c == u'>' || c == u'?' ||
                c == u'@' || c == u'[' || c == u'\\' || c == u']' || c == u'^' || c == u'|')
                return false;
        }
        host = Encode(raw, EncodeSet::Opaque);
        return true;
    }
    // Percent-decode (ASCII only), then lower-case and check.
    U16 decoded;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        auto hexValue = [](char16_t c) -> int {
            if (IsDigit(c))
                return c - u'0';
            c = Lower(c);
            if (c >= u'a' && c <= u'f')
                return c - u'a' + 10;
            return -1;
        };
        // An escape is decoded only when both hex digits are present, so "ex%41mple" becomes
        // "exAmple" and is lowered to "example" later.
        if (raw[i] == u'%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 &&
            hexValue(raw[i + 2]) >= 0) {
            decoded += static_cast<char16_t>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
            i += 2;
        } else {
            decoded += raw[i];
        }
    }
    if (decoded.empty())
        return false;
    if (!ToAsciiHost(decoded))
        return false;
    // After IDNA the host must be plain ASCII without the forbidden characters. A '%' that did not
    // form a valid escape, as in "a%zz", ends up here and fails.
    for (char16_t c : decoded) {
        if (c <= 0x20 || c >= 0x7F || c == u'#' || c == u'%' || c == u'/' || c == u':' ||
            c == u'<' || c == u'>' || c == u'?' || c == u'@' || c == u'[' || c == u'\\' ||
            c == u']' || c == u'^' || c == u'|')
            return false;
    }
    host = LowerAscii(decoded);
    return true;
}

// Authority "userinfo@host:port" of a special or non-special address.
bool ParseAuthority(U16View authority, Parsed& url)
{
    bool special = IsSpecial(url.scheme);
    // The last '@' ends the userinfo, so "a@b@host" gives userinfo "a%40b" and host "host".
    std::size_t at = authority.rfind(u'@');
    if (at != U16View::npos) {
        url.userinfo = Encode(authority.substr(0, at), EncodeSet::Userinfo);
        // Keep the separator between name and password readable.
        std::size_t colon = authority.substr(0, at).find(u':');
        if (colon != U16View::npos)
            url.userinfo = Encode(authority.substr(0, colon), EncodeSet::Userinfo) + u":" +
                           Encode(authority.substr(colon + 1, at - colon - 1), EncodeSet::Userinfo);
        authority = authority.substr(at + 1);
    }
    U16View hostPart = authority;
    U16View portPart;
    bool hasPort = false;
    std::size_t bracket = authority.rfind(u']');
    std::size_t colon = authority.rfind(u':');
    // The port colon must be the last colon and come after any ']', so the colons inside
    // "[::1]:8080" stay with the host.
    if (colon != U16View::npos && (bracket == U16View::npos || colon > bracket)) {
        hostPart = authority.substr(0, colon);
        portPart = authority.substr(colon + 1);
        hasPort = true;
    }
    if (hostPart.empty()) {
        if (special && url.scheme != u"file")
            return false;
        url.hasHost = true;
        url.host.clear();
        return !hasPort || portPart.empty();
    }
    if (!ParseHost(hostPart, special, url.host))
        return false;
    url.hasHost = true;
    if (hasPort && !portPart.empty()) {
        unsigned long value = 0;
        for (char16_t c : portPart) {
            if (!IsDigit(c))
                return false;
            value = value * 10 + static_cast<unsigned long>(c - u'0');
            if (value > 65535)
                return false;
        }
        U16 digits = u"";
        for (char c : std::to_string(value))
            digits += static_cast<char16_t>(c);
        url.port = digits == DefaultPort(url.scheme) ? U16() : digits;
    }
    return true;
}

// Splits rest (after the scheme or of a relative reference) into the part
// before "?" / "#", the query and the fragment.
void SplitTail(U16View rest, U16View& head, Parsed& url, QueryEncoding query)
{
    // The fragment is cut off first, because a '?' after '#' belongs to the fragment. "a?b#c?d"
    // gives query "b" and fragment "c?d".
    std::size_t hash = rest.find(u'#');
    if (hash != U16View::npos) {
        url.hasFragment = true;
        url.fragment = Encode(rest.substr(hash + 1), EncodeSet::Fragment);
        rest = rest.substr(0, hash);
    }
    std::size_t q = rest.find(u'?');
    if (q != U16View::npos) {
        url.hasQuery = true;
        const bool special = IsSpecial(url.scheme);
        // The document's encoding holds only for special addresses (the
        // URL standard keeps UTF-8 for the others).
        url.query = Encode(rest.substr(q + 1), special ? EncodeSet::SpecialQuery : EncodeSet::Query,
                           special && query == QueryEncoding::Gb18030);
        rest = rest.substr(0, q);
    }
    head = rest;
}

bool IsSlash(char16_t c, bool special)
{
    return c == u'/' || (special && c == u'\\');
}

// Parses "//authority/path" (the two slashes already removed).
bool ParseAuthorityAndPath(U16View head, Parsed& url)
{
    bool special = IsSpecial(url.scheme);
    std::size_t end = 0;
    // The authority ends at the first slash, or at the first backslash for special schemes.
    while (end < head.size() && !IsSlash(head[end], special))
        ++end;
    if (!ParseAuthority(head.substr(0, end), url))
        return false;
    if (url.scheme == u"file" && url.host == u"localhost")
        url.host.clear();
    url.segments.clear();
    if (end < head.size())
        AppendPath(url.segments, head.substr(end + 1), special, url.scheme == u"file");
    else if (special)
        url.segments.emplace_back();
    return true;
}

std::optional<Parsed> Parse(U16View input, const Parsed* base,
                            QueryEncoding query = QueryEncoding::Utf8)
{
    // Leading and trailing C0 controls and spaces go; tabs and line breaks
    // inside are dropped.
    std::size_t b = 0, e = input.size();
    // Everything at or below 0x20 counts as a space or C0 control and is trimmed from both ends.
    while (b < e && input[b] <= 0x20)
        ++b;
    while (e > b && input[e - 1] <= 0x20)
        --e;
    U16 text;
    for (char16_t c : input.substr(b, e - b)) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            text += c;
    }
    U16View s = text;

    Parsed url;
    std::size_t colon = U16View::npos;
    // A scheme is a letter followed by letters, digits, '+', '-' or '.', ending in ':'. Text such
    // as "1http:" or "a b:" has no scheme and is read as a relative reference.
    if (!s.empty() && IsAlpha(s[0])) {
        std::size_t i = 1;
        while (i < s.size() &&
               (IsAlpha(s[i]) || IsDigit(s[i]) || s[i] == u'+' || s[i] == u'-' || s[i] == u'.'))
            ++i;
        if (i < s.size() && s[i] == u':')
            colon = i;
    }

    if (colon != U16View::npos) {
        url.scheme = LowerAscii(s.substr(0, colon));
        U16View rest = s.substr(colon + 1);
        bool special = IsSpecial(url.scheme);
        // This applies only when the scheme is special, matches the base's scheme, is not file,
        // and no slash follows the colon. The scheme is cleared, and the relative branch below
        // takes the base's scheme back.
        if (special && base != nullptr && base->scheme == url.scheme && url.scheme != u"file" &&
            (rest.empty() || !IsSlash(rest[0], true))) {
            // "http:page.html" against an http base: relative.
            s = rest;
            url.scheme.clear();
        } else {
            U16View head;
            // Query and fragment are split off before the path, so '?' and '#' never reach the
            // authority.
            SplitTail(rest, head, url, query);
            if (special) {
                std::size_t slashes = 0;
                while (slashes < head.size() && IsSlash(head[slashes], true))
                    ++slashes;
                if (url.scheme == u"file") {
                    if (slashes >= 2) {
                        if (!ParseAuthorityAndPath(head.substr(2), url))
                            return std::nullopt;
                    } else {
                        url.hasHost = true;
                        // "file:x.txt" against a file base takes the base's host and directory.
                        // One leading slash, or no file base, starts from an empty host and the
                        // root.
                        if (slashes == 0 && base != nullptr && base->scheme == u"file") {
                            url.host = base->host;
                            url.segments = base->segments;
                            if (!url.segments.empty())
                                url.segments.pop_back();
                        }
                        AppendPath(url.segments, head.substr(slashes), true, true);
                    }
                    return url;
                }
                if (!ParseAuthorityAndPath(head.substr(slashes), url))
                    return std::nullopt;
                return url;
            }
            // For a non-special scheme, "//" begins an authority and a single "/" begins a path.
            // Anything else, such as "mailto:a@b", is kept as an encoded opaque path.
            if (head.size() >= 2 && head[0] == u'/' && head[1] == u'/') {
                if (!ParseAuthorityAndPath(head.substr(2), url))
                    return std::nullopt;
                return url;
            }
            if (!head.empty() && head[0] == u'/') {
                AppendPath(url.segments, head.substr(1), false, false);
                return url;
            }
            url.opaque = true;
            url.opaquePath = Encode(head, EncodeSet::Opaque);
            return url;
        }
    }

    // A relative reference: needs a base.
    if (base == nullptr)
        return std::nullopt;
    // Against an opaque base, only a reference that is just a fragment resolves; it keeps the base
    // and replaces its fragment. Any other reference fails.
    if (base->opaque) {
        if (!s.empty() && s[0] == u'#') {
            Parsed out = *base;
            out.hasFragment = true;
            out.fragment = Encode(s.substr(1), EncodeSet::Fragment);
            return out;
        }
        return std::nullopt;
    }
    url.scheme = base->scheme;
    bool special = IsSpecial(url.scheme);
    U16View head;
    SplitTail(s, head, url, query);
    // "//other/x" keeps the base's scheme and takes a new authority and path.
    if (head.size() >= 2 && IsSlash(head[0], special) && IsSlash(head[1], special)) {
        if (!ParseAuthorityAndPath(head.substr(2), url))
            return std::nullopt;
        return url;
    }
    // From here on, the reference inherits the base's authority.
    url.userinfo = base->userinfo;
    url.hasHost = base->hasHost;
    url.host = base->host;
    url.port = base->port;
    // A path starting with a slash replaces the base's path completely.
    if (!head.empty() && IsSlash(head[0], special)) {
        AppendPath(url.segments, head.substr(1), special, url.scheme == u"file");
        return url;
    }
    url.segments = base->segments;
    // With no path, as in "?q", "#f" or an empty reference, the base's path is kept. The base's
    // query is kept only when the reference has none, and the base's fragment is never kept.
    if (head.empty()) {
        if (!url.hasQuery) {
            url.hasQuery = base->hasQuery;
            url.query = base->query;
        }
        return url;
    }
    // Dropping the base's last segment resolves the reference against its directory. Base
    // "/a/b.html" with "c.html" gives "/a/c.html", and with "../x" it gives "/x".
    if (!url.segments.empty())
        url.segments.pop_back();
    AppendPath(url.segments, head, special, url.scheme == u"file");
    return url;
}

U16 Serialize(const Parsed& url)
{
    U16 out = url.scheme + u":";
    if (url.opaque) {
        out += url.opaquePath;
    } else {
        if (url.hasHost) {
            out += u"//";
            if (!url.userinfo.empty())
                out += url.userinfo + u"@";
            out += url.host;
            if (!url.port.empty())
                out += u":" + url.port;
        } else if (url.segments.size() > 1 && url.segments[0].empty()) {
            out += u"/.";
        }
        for (const auto& segment : url.segments)
            out += u"/" + segment;
    }
    if (url.hasQuery)
        out += u"?" + url.query;
    if (url.hasFragment)
        out += u"#" + url.fragment;
    return out;
}

} // namespace

namespace platform {

Url::QueryEncoding Url::QueryEncodingOf(std::string_view charsetLabel)
{
    std::string label(charsetLabel);
    // Lower-cases ASCII letters by widening each byte; other bytes stay as they are.
    for (char& c : label)
        c = static_cast<char>(Lower(static_cast<char16_t>(static_cast<unsigned char>(c))));
    // The GBK-family labels all select GB18030, and any other label selects UTF-8.
    if (label == "gb2312" || label == "gbk" || label == "gb18030" || label == "x-gbk" ||
        label == "chinese" || label == "csgb2312" || label == "iso-ir-58" || label == "gb_2312" ||
        label == "gb_2312-80" || label == "csiso58gb231280")
        return QueryEncoding::Gb18030;
    return QueryEncoding::Utf8;
}

std::optional<std::u16string> Url::Resolve(std::u16string_view base, std::u16string_view reference,
                                           QueryEncoding query)
{
    std::optional<Parsed> parsedBase;
    // Without a base, or with a base that fails to parse, only an absolute reference resolves.
    if (!base.empty())
        parsedBase = Parse(base, nullptr);
    std::optional<Parsed> url = Parse(reference, parsedBase ? &*parsedBase : nullptr, query);
    if (!url)
        return std::nullopt;
    return Serialize(*url);
}

std::u16string Url::Scheme(std::u16string_view address)
{
    // Follows Parse's scheme rule on the raw text without building a copy, and returns the
    // lower-cased name or an empty string.
    std::size_t i = 0;
    while (i < address.size() && address[i] <= 0x20)
        ++i;
    // Tabs and line breaks inside an address are dropped before it is read.
    auto skipBreaks = [&address](std::size_t& at) {
        while (at < address.size() &&
               (address[at] == u'\t' || address[at] == u'\n' || address[at] == u'\r'))
            ++at;
    };
    if (i >= address.size() || !IsAlpha(address[i]))
        return {};
    std::u16string scheme;
    scheme += Lower(address[i++]);
    // Tabs and line breaks are skipped after each character, so "ht\ttp:" gives "http".
    for (skipBreaks(i);
         i < address.size() && (IsAlpha(address[i]) || IsDigit(address[i]) || address[i] == u'+' ||
                                address[i] == u'-' || address[i] == u'.');
         skipBreaks(i))
        scheme += Lower(address[i++]);
    if (i >= address.size() || address[i] != u':')
        return {};
    return scheme;
}

bool Url::IsWebAddress(std::u16string_view address)
{
    std::optional<Parsed> parsed = Parse(address, nullptr);
    // Requires a successful parse, a scheme of http or https, and a non-empty host.
    return parsed && (parsed->scheme == u"http" || parsed->scheme == u"https") &&
           !parsed->host.empty();
}

std::optional<std::string> Url::TaskAddress(std::string_view typed)
{
    // Blanks: ASCII white space and the ideographic space that a Chinese
    // input method types.
    static constexpr std::string_view kIdeographicSpace = "\u3000";
    // A blank is any byte at or below 0x20, or the three UTF-8 bytes of U+3000. length reports how
    // many bytes it took.
    auto blankAt = [&typed](std::size_t pos, std::size_t& length) {
        if (static_cast<unsigned char>(typed[pos]) <= 0x20) {
            length = 1;
            return true;
        }
        if (typed.compare(pos, kIdeographicSpace.size(), kIdeographicSpace) == 0) {
            length = kIdeographicSpace.size();
            return true;
        }
        return false;
    };
    std::size_t n = 0;
    while (!typed.empty() && blankAt(0, n))
        typed.remove_prefix(n);
    // Trailing blanks, walked by characters.
    std::size_t pos = 0, lastText = 0;
    // Walking by whole characters makes the cut fall right after the last non-blank character, so
    // a trailing run of ideographic spaces is removed in full.
    while (pos < typed.size()) {
        std::size_t length = 0;
        if (!blankAt(pos, length)) {
            length = static_cast<std::size_t>(codepage::CharLength(typed, pos));
            lastText = pos + length;
        }
        pos += length;
    }
    typed = typed.substr(0, lastText);
    if (typed.empty())
        return std::nullopt;
    const char first = typed.front();
    // Text starting with '/', '\\', '.' or '~' is taken as a local path, not an address.
    if (first == '/' || first == '\\' || first == '.' || first == '~')
        return std::nullopt; // a local path

    std::string address(typed);
    std::u16string wide = codepage::Utf8ToWide(address);
    std::u16string scheme = Scheme(wide);
    if (!scheme.empty()) {
        std::size_t colon = wide.find(u':');
        const bool port = colon + 1 < wide.size() && IsDigit(wide[colon + 1]);
        // "bbs.example.com:8080/x" is a host and a port, not a scheme.
        if (!port && scheme != u"http" && scheme != u"https")
            return std::nullopt;
        if (port)
            scheme.clear();
    }
    if (scheme.empty()) {
        address = "http://" + address;
        wide = u"http://" + wide;
    }
    if (!IsWebAddress(wide))
        return std::nullopt;
    return address;
}

} // namespace platform
