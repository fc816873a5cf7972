// libFuzzer entry: every input is one thread page (see PageFuzzer).
#include "PageFuzzer.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static PageFuzzer fuzzer;
    const std::string why = fuzzer.Run(data, size);
    if (!why.empty()) {
        std::fprintf(stderr, "page fuzzer: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
