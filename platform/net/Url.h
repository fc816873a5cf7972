// Resolving an address against a base address, with the URL standard's rules
// for the special schemes (http, https, ftp, file, ws, wss): "\" counts as
// "/", dot segments are removed, the host is lower-cased, a default port is
// dropped, and characters that may not stand in an address are
// percent-encoded (as UTF-8). Other schemes (mailto:, javascript:, data:)
// are kept as written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Url {
public:
    // UTF-16 in and out: the DOM's texts. nullopt when the reference cannot
    // be resolved (no usable base, bad host or port).
    static std::optional<std::u16string> Resolve(std::u16string_view base,
                                                 std::u16string_view reference);
    // ANSI (GBK) in and out, for the page processor and the crawl; converts
    // through UTF-16 so that GBK trail bytes are never taken for "\" or "|".
    static std::optional<std::string> ResolveAnsi(std::string_view base,
                                                  std::string_view reference);
    // The scheme of an absolute address, lower-cased; empty when there is none.
    static std::u16string Scheme(std::u16string_view address);
};

} // namespace platform
