// Resolving an address against a base address, with the URL standard's rules
// for the special schemes (http, https, ftp, file, ws, wss): "\" counts as
// "/", dot segments are removed, the host is lower-cased, a default port is
// dropped, a host with characters outside ASCII is converted with IDNA, and
// characters that may not stand in an address are percent-encoded: as UTF-8,
// except the query of an http(s) address, which goes in the document's own
// encoding (a GBK page's query in GB18030). Other schemes (mailto:,
// javascript:, data:) are kept as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Url {
public:
    // How a query's characters outside ASCII are percent-encoded.
    enum class QueryEncoding { Utf8, Gb18030 };
    // The query encoding of a document decoded with charsetLabel: GB18030 for
    // the gb2312, gbk and gb18030 labels, UTF-8 otherwise.
    static QueryEncoding QueryEncodingOf(std::string_view charsetLabel);

    // UTF-16 in and out: the DOM's texts. nullopt when the reference cannot
    // be resolved (no usable base, bad host or port, a host IDNA refuses).
    static std::optional<std::u16string> Resolve(std::u16string_view base,
                                                 std::u16string_view reference,
                                                 QueryEncoding query = QueryEncoding::Utf8);
    // The scheme of an absolute address, lower-cased; empty when there is
    // none. Read as a browser reads it: blanks in front are skipped, tabs and
    // line breaks inside do not count ("java\tscript:" is javascript:).
    static std::u16string Scheme(std::u16string_view address);
    // True for an absolute http or https address with a host: the only
    // addresses whose pages are ever loaded. Local paths, file:, ftp:,
    // javascript: and every other scheme are not.
    static bool IsWebAddress(std::u16string_view address);
    // A task address as the user typed it: blanks around it trimmed,
    // "http://" put in front of an address without a scheme, as browsers
    // do. nullopt when it is no usable http or https address: a local path,
    // another scheme (file:, ftp:, C:\...), no host.
    static std::optional<std::string> TaskAddress(std::string_view typed);
};

} // namespace platform
