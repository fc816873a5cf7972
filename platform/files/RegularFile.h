// Reading files that come from a folder the system does not control (saved
// pages, records, picture indexes, settings) and making the folders it
// writes into. Whatever lies under a name there may be a link to a private
// file, a FIFO that never answers or a device that never ends: only a
// regular file is read, only up to a size bound, and no read waits for a
// writer. Paths are as the file system sees them (UTF-8, "/").
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Not an errno (those are small positive numbers): the name holds a link, a
// FIFO, a device or a socket rather than a regular file.
constexpr int kNotRegularFile = 0x10000;

// The largest file read whole from a saved folder: a page, a record, a
// picture index, a settings file, a picture put into a book. Far above any
// real one; a larger file is refused (EFBIG) rather than read into memory.
constexpr std::size_t kMaxSavedFileBytes = std::size_t{64} << 20;

enum class Links {
    Refuse, // a link under the name itself is refused (kNotRegularFile)
    Follow, // a link the user made on purpose (a settings file) is followed
};

// A descriptor open for reading on the regular file at posixPath, -1 with
// *error set (an errno or kNotRegularFile) otherwise. Opened without
// waiting, so a FIFO is recognised instead of blocking; the descriptor is
// back to blocking reads when returned. The caller closes it.
int OpenRegularFile(const std::string& posixPath, Links links = Links::Refuse,
                    int* error = nullptr);

// The whole regular file at posixPath. False with *error set (an errno,
// kNotRegularFile, or EFBIG beyond maxBytes) when it cannot be read; bytes
// is then empty.
bool ReadRegularFile(const std::string& posixPath, std::string& bytes,
                     std::size_t maxBytes = kMaxSavedFileBytes, Links links = Links::Refuse,
                     int* error = nullptr);

// Makes the folder posixPath inside a folder that exists, or accepts the
// real folder already there. A link in its place is refused (kNotRegularFile)
// and left as it is: a sub-folder the system writes into ("image",
// ".skarrow", a thread's folder) must not send its files to wherever the link
// points. False with *error set otherwise.
bool MakePlainFolder(const std::string& posixPath, int* error = nullptr);

} // namespace platform
