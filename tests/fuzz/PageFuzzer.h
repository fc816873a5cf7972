// Runs arbitrary bytes as a thread page through the decoder, the DOM
// builder, the forum reader (ReadPage) and the page writer, into a temporary
// save folder: once as HTML and once as text, with the starter-only and
// length filters on and further settings taken from the bytes. Afterwards it
// checks that every path the writer named and every file that was made lies
// inside the save folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class PageFuzzer {
public:
    PageFuzzer();
    PageFuzzer(const PageFuzzer&) = delete;
    PageFuzzer& operator=(const PageFuzzer&) = delete;
    ~PageFuzzer();

    // Empty when all went well, else what went wrong.
    std::string Run(const std::uint8_t* data, std::size_t size);

    // The save folder (inside the temporary folder).
    const std::filesystem::path& SaveDir() const { return m_save; }

private:
    std::string RunMode(bool text, std::uint8_t control);
    std::string CheckInside(const char* what, const std::string& written) const;
    std::string CheckTree() const;

    std::filesystem::path m_root; // the temporary folder
    std::filesystem::path m_box;  // holds the save folder and nothing else
    std::filesystem::path m_save;
    std::u16string m_text; // the page under test, decoded
};
