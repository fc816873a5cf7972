// Reading and writing the files the thread views are made of and made
// into. Paths are as the file system sees them (UTF-8, "/").
#pragma once

#include <string>
#include <string_view>

namespace book {

// The whole regular file (no link, FIFO or device, at most
// platform::kMaxSavedFileBytes); false with a message naming the file and
// why (in Chinese) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Writes bytes to a temporary file beside path and renames it over path,
// so path holds either its old content or all of the new. A file that
// already holds exactly these bytes is left untouched (same time stamp).
// False with a message naming the file when it cannot be written.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

// Text of a saved page or a text file as UTF-16: UTF-8 when the bytes are
// valid UTF-8 (a byte-order mark is dropped), else GBK (as GB18030), which
// the files of older versions used.
std::u16string DecodeSavedText(std::string_view bytes);

} // namespace book
