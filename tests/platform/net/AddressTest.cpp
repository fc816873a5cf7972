// Address splitting and address resolution.
#include "platform/net/Inet.h"
#include "platform/net/Url.h"
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

namespace {

// A null pointer yields an empty string; otherwise n bytes are taken from p, which need not end in
// a NUL.
std::string Part(const char* p, DWORD n)
{
    return p ? std::string(p, n) : std::string();
}

// In the cases, a missing port takes the scheme's default (80, 21, 70, 119) and an unknown scheme
// gives scheme 0 and port 0. Extra info starts at "?" and keeps the fragment. Names without a
// scheme, without a host after "//", or with a port above 65535 are refused.
TEST(InternetCrackUrl, SchemesAndParts)
{
    struct Case {
        const char* url;
        bool ok;
        int scheme;
        const char* host;
        int port;
        const char* path;
        const char* extra;
    } cases[] = {
        {"http://www.ombrel.example/thread/5120-2.shtml", true, 3, "www.ombrel.example", 80,
         "/thread/5120-2.shtml", ""},
        {"HTTPS://a.test:8443/x?y=1#z", true, 4, "a.test", 8443, "/x", "?y=1#z"},
        {"ftp://f.test/pub", true, 1, "f.test", 21, "/pub", ""},
        {"gopher://g.test/", true, 2, "g.test", 70, "/", ""},
        {"file:///C:/x.html", true, 5, "", 0, "/C:/x.html", ""},
        {"news:comp.lang", true, 6, "", 119, "comp.lang", ""},
        {"mailto:a@b.test", true, 7, "", 0, "a@b.test", ""},
        {"socks://s.test:1080", true, 8, "s.test", 1080, "", ""},
        {"foo://bar/baz", true, 0, "bar", 0, "/baz", ""},
        {"http://h.test", true, 3, "h.test", 80, "", ""},
        {"C:\\dir\\page.html", false, 0, "", 0, "", ""},
        {"/tmp/page.html", false, 0, "", 0, "", ""},
        {"page.html", false, 0, "", 0, "", ""},
        {"http:foo", false, 0, "", 0, "", ""},
        {"http://", false, 0, "", 0, "", ""},
        {"http://h.test:99999/", false, 0, "", 0, "", ""},
        {"", false, 0, "", 0, "", ""},
    };
    for (const auto& c : cases) {
        URL_COMPONENTS parts{};
        parts.dwStructSize = URL_COMPONENTS_SIZE;
        // A nonzero length with a null pointer asks for that part as a pointer into the url plus a
        // length, not as a copy.
        parts.dwHostNameLength = 1;
        parts.dwUrlPathLength = 1;
        parts.dwExtraInfoLength = 1;
        BOOL ok = InternetCrackUrlA(c.url, 0, 0, &parts);
        EXPECT_EQ(ok != FALSE, c.ok) << c.url;
        // A mismatch is already reported above, and there are no parts to compare after a failure.
        if (!ok || !c.ok)
            continue;
        EXPECT_EQ(parts.nScheme, c.scheme) << c.url;
        EXPECT_EQ(Part(parts.lpszHostName, parts.dwHostNameLength), c.host) << c.url;
        EXPECT_EQ(parts.nPort, c.port) << c.url;
        EXPECT_EQ(Part(parts.lpszUrlPath, parts.dwUrlPathLength), c.path) << c.url;
        EXPECT_EQ(Part(parts.lpszExtraInfo, parts.dwExtraInfoLength), c.extra) << c.url;
    }
}

TEST(InternetCrackUrl, RecordAndBuffers)
{
    URL_COMPONENTS parts{};
    // dwStructSize is zero, so the record itself is refused.
    EXPECT_FALSE(InternetCrackUrlA("http://h.test/", 0, 0, &parts)); // no size
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Only the scheme number asked for, as the document host does.
    parts = URL_COMPONENTS{};
    parts.dwStructSize = URL_COMPONENTS_SIZE;
    // All lengths are zero, so only the scheme is filled in and no part pointer is set.
    ASSERT_TRUE(InternetCrackUrlA("https://h.test/", 0, 0, &parts));
    EXPECT_EQ(parts.nScheme, INTERNET_SCHEME_HTTPS);
    EXPECT_EQ(parts.lpszHostName, nullptr);

    // With a buffer, the part is copied there and the length is set without the NUL. "h.test" is 6
    // bytes plus the NUL, which fits in 8. User and password are not part of the host.
    char host[8];
    parts = URL_COMPONENTS{};
    parts.dwStructSize = URL_COMPONENTS_SIZE;
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof host;
    ASSERT_TRUE(InternetCrackUrlA("http://user:pw@h.test/", 0, 0, &parts));
    EXPECT_STREQ(host, "h.test");
    EXPECT_EQ(parts.dwHostNameLength, 6u);
    // Reset because the previous call overwrote the length with 6. The 16-byte host below cannot
    // fit in 8 bytes.
    parts.dwHostNameLength = sizeof host;
    EXPECT_FALSE(InternetCrackUrlA("http://a-long-host.test/", 0, 0, &parts));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    // An "@" in the path, behind a stray byte, is no user separator.
    std::string tricky = "http://h.test/\x81\x40";
    parts = URL_COMPONENTS{};
    parts.dwStructSize = URL_COMPONENTS_SIZE;
    parts.dwHostNameLength = 1;
    ASSERT_TRUE(InternetCrackUrlA(tricky.c_str(), 0, 0, &parts));
    EXPECT_EQ(Part(parts.lpszHostName, parts.dwHostNameLength), "h.test");
}

TEST(Url, ResolvesAsBrowsersDo)
{
    const char16_t* base = u"http://www.ombrel.example/thread/5120-2.shtml";
    struct Case {
        const char16_t* reference;
        const char16_t* expected; // nullptr: cannot be resolved
    } cases[] = {
        {u"5120-3.shtml", u"http://www.ombrel.example/thread/5120-3.shtml"},
        {u"/list/a.shtml", u"http://www.ombrel.example/list/a.shtml"},
        {u"../img/a.jpg", u"http://www.ombrel.example/img/a.jpg"},
        {u"../../../../etc/x", u"http://www.ombrel.example/etc/x"},
        {u"//img.example/x.jpg", u"http://img.example/x.jpg"},
        {u"?p=3", u"http://www.ombrel.example/thread/5120-2.shtml?p=3"},
        {u"#reply", u"http://www.ombrel.example/thread/5120-2.shtml#reply"},
        {u"", u"http://www.ombrel.example/thread/5120-2.shtml"},
        {u"HTTP://WWW.Example.COM:80/a/./b/../c", u"http://www.example.com/a/c"},
        {u"https://x.test:443/", u"https://x.test/"},
        {u"http://x.test:8080", u"http://x.test:8080/"},
        {u"a b.jpg", u"http://www.ombrel.example/thread/a%20b.jpg"},
        {u"\\img\\a.jpg", u"http://www.ombrel.example/img/a.jpg"},
        {u"图片/照片.jpg",
         u"http://www.ombrel.example/thread/%E5%9B%BE%E7%89%87/%E7%85%A7%E7%89%87.jpg"},
        {u"/s?q=中", u"http://www.ombrel.example/s?q=%E4%B8%AD"},
        {u"mailto:a@b.test", u"mailto:a@b.test"},
        {u"javascript:void(0)", u"javascript:void(0)"},
        {u"  http://x.test/a\n", u"http://x.test/a"},
        {u"http:page.shtml", u"http://www.ombrel.example/thread/page.shtml"},
        {u"http://exa mple.test/", nullptr},
        {u"http://x.test:99999/", nullptr},
    };
    for (const auto& c : cases) {
        // In the cases: dot segments never climb above the root, and "//" takes the base's scheme.
        // An empty reference gives the base. Scheme and host are lower-cased, a default port is
        // dropped and an empty path becomes "/". Spaces and non-ASCII characters are
        // percent-encoded as UTF-8, and backslashes act as slashes. Other schemes pass unchanged,
        // and outer whitespace is trimmed. "http:page.shtml" shares the base's scheme and is taken
        // as relative. A space in the host or a port above 65535 cannot be resolved.
        auto got = platform::Url::Resolve(base, c.reference);
        if (c.expected == nullptr) {
            EXPECT_FALSE(got.has_value()) << codepage::WideToUtf8(c.reference);
        } else {
            ASSERT_TRUE(got.has_value()) << codepage::WideToUtf8(c.reference);
            EXPECT_EQ(codepage::WideToUtf8(*got), codepage::WideToUtf8(c.expected));
        }
    }
    // With no base, a relative reference has nothing to resolve against.
    EXPECT_FALSE(platform::Url::Resolve(u"", u"page.html").has_value());
    EXPECT_EQ(platform::Url::Resolve(u"file:///tmp/a/b.html", u"c.jpg").value(),
              u"file:///tmp/a/c.jpg");
    EXPECT_EQ(platform::Url::Scheme(u"HTTPS://x"), u"https");
    // A drive letter reads as the one-letter scheme "c"; a leading slash means no scheme.
    EXPECT_EQ(platform::Url::Scheme(u"C:\\x"), u"c");
    EXPECT_EQ(platform::Url::Scheme(u"/tmp/x"), u"");
}

TEST(Url, QueryInTheDocumentsEncodingAndHostsThroughIdna)
{
    using Encoding = platform::Url::QueryEncoding;
    const char16_t* base = u"http://www.ombrel.example/thread/5120-2.shtml";
    struct Case {
        const char* label;
        const char16_t* reference;
        Encoding query;
        const char16_t* expected; // nullptr: cannot be resolved
    } cases[] = {
        {"GBK page: query in GB18030, path in UTF-8", u"/搜索/s?q=中&t=图片", Encoding::Gb18030,
         u"http://www.ombrel.example/%E6%90%9C%E7%B4%A2/s?q=%D6%D0&t=%CD%BC%C6%AC"},
        {"UTF-8 page", u"/s?q=中", Encoding::Utf8, u"http://www.ombrel.example/s?q=%E4%B8%AD"},
        {"fragment stays UTF-8", u"?q=中#中", Encoding::Gb18030,
         u"http://www.ombrel.example/thread/5120-2.shtml?q=%D6%D0#%E4%B8%AD"},
        {"other schemes keep UTF-8", u"foo://h/?q=中", Encoding::Gb18030, u"foo://h/?q=%E4%B8%AD"},
        {"non-ASCII host", u"http://中文.test/a.jpg", Encoding::Utf8,
         u"http://xn--fiq228c.test/a.jpg"},
        {"every label converted, case folded", u"//例子.测试/A", Encoding::Gb18030,
         u"http://xn--fsqu00a.xn--0zwm56d/A"},
        {"a host IDNA refuses", u"http://a\uFFFDb.test/", Encoding::Utf8, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The third argument sets only how the query is encoded. The path and fragment stay UTF-8,
        // and so does the query under a scheme other than http. Non-ASCII host labels go through
        // IDNA, and a host it refuses makes the whole result empty.
        auto got = platform::Url::Resolve(base, c.reference, c.query);
        if (c.expected == nullptr) {
            EXPECT_FALSE(got.has_value());
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(codepage::WideToUtf8(*got), codepage::WideToUtf8(c.expected));
        }
    }
    // The name "GBK" in capitals shows the mapping ignores case. Every GB family name shares the
    // GB18030 encoding.
    EXPECT_EQ(platform::Url::QueryEncodingOf("GBK"), Encoding::Gb18030);
    EXPECT_EQ(platform::Url::QueryEncodingOf("gb2312"), Encoding::Gb18030);
    EXPECT_EQ(platform::Url::QueryEncodingOf("gb18030"), Encoding::Gb18030);
    EXPECT_EQ(platform::Url::QueryEncodingOf("utf-8"), Encoding::Utf8);
}

TEST(Url, TaskAddressesAreWebAddresses)
{
    struct Case {
        const char* typed;
        const char* usable; // nullptr: refused
    } cases[] = {
        {"http://bbs.test/t.shtml", "http://bbs.test/t.shtml"},
        {"  \thttp://bbs.test/t.shtml \r\n", "http://bbs.test/t.shtml"},
        {"\u3000https://bbs.test/t.shtml\u3000 ", "https://bbs.test/t.shtml"}, // ideographic
        {"bbs.test/thread/1.shtml", "http://bbs.test/thread/1.shtml"},
        {"bbs.test:8080/t", "http://bbs.test:8080/t"},
        {"HTTPS://BBS.test/x", "HTTPS://BBS.test/x"},
        {"", nullptr},
        {"   ", nullptr},
        {"/tmp/saved/page.html", nullptr},
        {"./page.html", nullptr},
        {"~/page.html", nullptr},
        {"C:\\saved\\page.html", nullptr},
        {"file:///tmp/page.html", nullptr},
        {"ftp://bbs.test/t", nullptr},
        {"javascript:alert(1)", nullptr},
        {"http://", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto got = platform::Url::TaskAddress(c.typed);
        if (c.usable == nullptr) {
            EXPECT_FALSE(got.has_value()) << *got;
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(*got, c.usable);
        }
    }
}

TEST(Url, GbkTrailBytesInADecodedPageAreNoSeparators)
{
    // 0x95 0x5C is one GBK character whose second byte is "\": decoded,
    // the page's link holds that character, no "\", and it goes out as its
    // UTF-8 bytes.
    std::u16string reference;
    ASSERT_TRUE(codepage::DecodeCharset("\x95\x5C.jpg", "gbk", reference));
    // Five code units: the one decoded character and ".jpg", so the trail byte did not become a
    // separator.
    ASSERT_EQ(reference.size(), 5u);
    auto got = platform::Url::Resolve(u"http://h.test/a/b.html", reference);
    ASSERT_TRUE(got.has_value());
    std::string encoded;
    char hex[4];
    // The expected path is the UTF-8 bytes of that first character, each written as "%" and two
    // upper-case hex digits.
    for (unsigned char b : codepage::WideToUtf8(reference.substr(0, 1))) {
        std::snprintf(hex, sizeof hex, "%%%02X", b);
        encoded += hex;
    }
    EXPECT_EQ(codepage::WideToUtf8(*got), "http://h.test/a/" + encoded + ".jpg");
}

} // namespace

TEST(Url, OnlyHttpAndHttpsAddressesWithAHostAreWebAddresses)
{
    const struct {
        const char16_t* address;
        bool web;
    } cases[] = {
        {u"http://bbs.test/t.shtml", true},
        {u"HTTPS://BBS.test/x", true},
        {u" \thttp://bbs.test/t \n", true},
        {u"file:///etc/passwd", false},
        {u"FILE://localhost/etc/passwd", false},
        {u"/etc/passwd", false},
        {u"C:\\saved\\page.html", false},
        {u"page.html", false},
        {u"x-skarrow:/etc/passwd", false},
        {u"ftp://bbs.test/t", false},
        {u"javascript:alert(1)", false},
        {u"data:text/html,<p>x</p>", false},
        {u"http://", false},
        {u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(codepage::WideToUtf8(c.address));
        // Only http or https, in any case and after trimming, with a non-empty host counts. Other
        // schemes, paths and an empty string do not.
        EXPECT_EQ(platform::Url::IsWebAddress(c.address), c.web);
    }
}

TEST(Url, SchemeIsReadAsABrowserReadsIt)
{
    const struct {
        const char16_t* address;
        const char16_t* scheme;
    } cases[] = {
        {u"JavaScript:alert(1)", u"javascript"},
        {u"  \x01java\tscr\nipt:alert(1)", u"javascript"},
        {u"vbscript:msgbox", u"vbscript"},
        {u"http://h.test/", u"http"},
        {u"java script:x", u""},
        {u"page.html", u""},
        {u"/a:b", u""},
        {u"C:\\x", u"c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(codepage::WideToUtf8(c.address));
        // Leading control characters and spaces are skipped, and tabs and newlines inside the name
        // are removed before lower-casing. A space inside means there is no scheme, and so does a
        // name that starts with a slash.
        EXPECT_EQ(platform::Url::Scheme(c.address), c.scheme);
    }
}
