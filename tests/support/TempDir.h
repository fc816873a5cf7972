// A temporary folder for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::filesystem::path& path() const { return m_path; }
    // The folder as the program's code takes paths (UTF-8 with '/', ending
    // without a separator).
    std::string text() const { return m_path.string(); }
    std::filesystem::path operator/(const std::string& utf8Name) const { return m_path / utf8Name; }

private:
    std::filesystem::path m_path;
};

// Whole file as bytes; empty when missing.
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
