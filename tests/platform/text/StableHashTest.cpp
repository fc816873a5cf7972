// The hashes name files on disk (distinct picture names, thread records):
// they are pinned to the published FNV-1a test vectors so that a change
// that would rename every saved file cannot pass.
#include "platform/text/StableHash.h"

#include <gtest/gtest.h>

namespace {

TEST(StableHash, PublishedVectors)
{
    static_assert(platform::Fnv1a32("") == 0x811c9dc5u);
    static_assert(platform::Fnv1a32("a") == 0xe40c292cu);
    static_assert(platform::Fnv1a32("foobar") == 0xbf9cf968u);
    static_assert(platform::Fnv1a64("") == 0xcbf29ce484222325ULL);
    static_assert(platform::Fnv1a64("a") == 0xaf63dc4c8601ec8cULL);
    static_assert(platform::Fnv1a64("foobar") == 0x85944171f73967e8ULL);
    // Bytes above 0x7F (GBK addresses) count as unsigned.
    EXPECT_NE(platform::Fnv1a32("\xD6\xD0"), platform::Fnv1a32("\x56\x50"));
}

} // namespace
