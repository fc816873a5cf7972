/*
 * Turns an address into a version-5 UUID by SHA-1 hashing in the URL name space, as lower-case
 * text.
 */
#include "platform/uuid/NameUuid.h"

#include <uuid/uuid.h>

namespace platform {

std::string UrlUuid(std::string_view address)
{
    const uuid_t* space = uuid_get_template("url");
    uuid_t id;
    uuid_generate_sha1(id, *space, address.data(), address.size());
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

} // namespace platform
