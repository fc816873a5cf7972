// What the operating system says about the user's folders: the environment,
// the home folder, the current folder, and making and checking folders. The
// rules built on these (which file lives where) are the program's own, in
// config/AppLocations. Every path here is UTF-8 with '/' separators, as the
// environment and the file system hold them.
#pragma once

#include "platform/text/CString.h"

namespace platform {

// An environment variable's text; empty when unset.
CString EnvironmentValue(const char* name);
// $HOME, or the account's home folder when HOME is unset; no trailing '/'.
CString HomeFolder();
// The current folder; empty when it cannot be found (removed meanwhile).
CString CurrentFolder();
bool FolderExists(const CString& path);
bool FileExists(const CString& path);
// Creates the folder and its missing parents (mkdir -p); true when the
// folder exists afterwards.
bool CreateFolderTree(const CString& path);
// True when files can be created in the folder.
bool FolderIsWritable(const CString& path);
// A whole small file's bytes; false when it cannot be read.
bool ReadSmallFile(const CString& path, std::string& bytes);

} // namespace platform
