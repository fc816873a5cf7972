// Files and folders with the semantics the system's code relies on. Paths
// are the program's text (UTF-8, as the file system takes them) with '/'
// separators; a '\\' from an old config.ini is still understood, and turned
// into '/' here (ToPosixPath) and nowhere else.
#pragma once

#include "platform/kernel/WinTypes.h"

#include <cstddef>
#include <string>

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;

HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, void* security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
DWORD GetFileSize(HANDLE file, DWORD* sizeHigh);
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);
BOOL SetEndOfFile(HANDLE file);
BOOL WriteFile(HANDLE file, const void* data, DWORD count, DWORD* written, void* overlapped);
BOOL ReadFile(HANDLE file, void* data, DWORD count, DWORD* read, void* overlapped);
BOOL CloseHandle(HANDLE handle);
BOOL DeleteFileA(const char* path);
BOOL CreateDirectoryA(const char* path, void* security);
BOOL CopyFileA(const char* source, const char* target, BOOL failIfExists);
// FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_NORMAL for any other
// file, INVALID_FILE_ATTRIBUTES (last error set) when nothing is there.
DWORD GetFileAttributesA(const char* path);
// The program's own file as a path with '/'.
DWORD GetModuleFileNameA(void* module, char* buffer, DWORD size);

namespace platform {
// A path as the program holds it -> the POSIX path (an old "\" becomes "/").
std::string ToPosixPath(const char* path);
// One name in a folder is at most this many bytes once in UTF-8.
constexpr std::size_t kMaxNameBytes = 255;
// stem + tail, the stem shortened at a character boundary so that the name
// fits the file system (kMaxNameBytes); the tail (page suffix, extension) is
// kept whole.
std::string FitName(const std::string& stem, const std::string& tail);
// Tests inject the program's own path so cases such as "program in /a/b/"
// run anywhere; nullptr restores the real one.
void SetModuleFileNameOverride(const char* path);
// Folder of the real executable as a POSIX path with a trailing "/".
std::string ExecutableDir();
} // namespace platform
