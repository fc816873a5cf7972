// Entry points for the benchmarks only: the pieces of the page pipeline's work
// that a benchmark measures on their own, so that bench/ never reaches the
// libraries beneath the platform layer.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Parses the bytes as they are given (no decoding) with the page pipeline's HTML
// parser and its options, and throws the result away: the floor against
// which the whole page processing is measured. Returns the number of nodes
// of the parse, so that the work cannot be optimised away.
std::size_t ParseOnlyForBenchmark(std::string_view bytes);

} // namespace platform
