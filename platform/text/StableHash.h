// FNV-1a hashes of a byte string: stable names derived from addresses (a
// picture's distinct file name, a thread record's file name). The values
// are stored on disk as parts of names, so they must stay the same on every
// run, machine and version: never change these constants.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

constexpr std::uint32_t Fnv1a32(std::string_view bytes)
{
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

constexpr std::uint64_t Fnv1a64(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

} // namespace platform
