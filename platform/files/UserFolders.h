// What the operating system says about the user's folders: the environment,
// the home folder, the current folder, and making and checking folders. The
// rules built on these (which file lives where) are the program's own, in
// core/settings/AppLocations. Every path here is UTF-8 with '/' separators, as the
// environment and the file system hold them.
#pragma once

#include <string>

namespace platform {

// An environment variable's text; empty when unset.
std::string EnvironmentValue(const char* name);
// $HOME, or the account's home folder when HOME is unset; no trailing '/'.
std::string HomeFolder();
// The current folder; empty when it cannot be found (removed meanwhile).
std::string CurrentFolder();
bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);
// Creates the folder and its missing parents (mkdir -p); true when the
// folder exists afterwards.
bool CreateFolderTree(const std::string& path);
// True when files can be created in the folder.
bool FolderIsWritable(const std::string& path);
// A whole small file's bytes; false when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string& bytes);

} // namespace platform
