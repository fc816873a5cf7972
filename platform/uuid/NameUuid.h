// Name-based UUIDs (version 5, SHA-1) over libuuid: the same name always
// gives the same UUID, so something named by an address keeps one
// identifier however often it is made again.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The UUID of an address in the URL name space, in lower-case text form
// ("xxxxxxxx-xxxx-5xxx-xxxx-xxxxxxxxxxxx"). The address is taken as bytes.
std::string UrlUuid(std::string_view address);

} // namespace platform
