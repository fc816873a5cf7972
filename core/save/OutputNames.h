// Names and folders of the saved pages. Every text is UTF-8; paths join
// their parts with '/'.
#pragma once

#include "platform/kernel/WinTypes.h"
#include <string>
#include <vector>

// Creates the last component of path (the parent must exist). TRUE when it
// was created or a real folder of that name exists; FALSE, *error set (an
// errno or platform::kNotRegularFile for a link), when the name holds a
// link or a file, or the folder cannot be made.
BOOL CreateFolder(std::string path, int* error = nullptr);

// The folder name of a thread: the text before the last "_Ombrel社区" that
// starts after the title's first character; empty when there is none (the pages then go to
// the save folder itself). A name that would climb out of the save folder
// ("." or "..") is given as empty too.
std::string StripSiteSuffix(std::string title);

// name without its leading dots (a leading dot hides a file); may be empty.
std::string VisibleName(std::string name);

// The name of a page file or a thread folder made from stem + tail, fitted
// to the file system: the stem is shortened at a character boundary, the
// tail (page suffix and extension) kept whole.
std::string FitFileName(const std::string& stem, const std::string& tail);

// The name a page gets when its title leaves nothing visible.
constexpr const char* kUntitledName = "无标题";

// Removes every \ / : * ? " < > | (whole characters); nothing is put in
// place.
std::string RemoveBadFileChars(std::string name);
