// The fuzzer's corpus, run through the same harness in the ordinary build:
// every page of it processes cleanly in both output modes, and a thread page
// among them really is written (the harness is not idle).
#include "PageFuzzer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FuzzCorpus, EveryPageProcessesCleanly)
{
    PageFuzzer fuzzer;
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(SKARROW_FUZZ_CORPUS)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string bytes = ReadBytes(entry.path());
        EXPECT_EQ(fuzzer.Run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                  "");
        ++pages;
    }
    EXPECT_GE(pages, 5);
}

TEST(FuzzCorpus, AThreadPageIsWrittenInBothModes)
{
    PageFuzzer fuzzer;
    const std::string bytes = ReadBytes(fs::path(SKARROW_FUZZ_CORPUS) / "thread-page-2.html");
    ASSERT_FALSE(bytes.empty());
    // Run leaves the text mode's output in place.
    ASSERT_EQ(fuzzer.Run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "");
    int texts = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fuzzer.SaveDir())) {
        if (entry.path().extension() == ".txt" && fs::file_size(entry.path()) > 0)
            ++texts;
    }
    EXPECT_EQ(texts, 1);
}

} // namespace
