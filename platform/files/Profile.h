// INI profile functions. Sections and keys match case-insensitively, blanks
// around keys and values are trimmed, one pair of surrounding quotes is
// dropped on read, the first of repeated keys wins, numbers are read from
// the leading digits (with sign). Writes create the file, the section and
// the key as needed and keep every other line of the file as it was.
// All texts and the path are UTF-8.
#pragma once

#include "platform/kernel/WinTypes.h"

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* buffer, DWORD size, const char* path);
UINT GetPrivateProfileIntA(const char* section, const char* key, INT defaultValue,
                           const char* path);
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* path);
