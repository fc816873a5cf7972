// The ANSI code page (GBK, encoded as GB18030 so that no character is ever
// lost) and conversions between it, UTF-16 and UTF-8, all over glibc iconv.
// Searches for characters inside ANSI text go by whole characters, so the
// trail byte of a double-byte character (or any byte of a four-byte
// GB18030 sequence) never matches.
#pragma once

// STRING LITERALS ARE ANSI: the build compiles every narrow literal into the
// ANSI code page (-fexec-charset=GB18030 in CMakeLists.txt), so "共" or
// "抓取第 %d 页: %s" in a source file is GBK text at run time, ready for
// CString, comparisons with converted BSTRs and the output files. Never convert
// a narrow literal "from UTF-8". For UTF-16 use u"..." literals; for Qt use
// u"..." or convert ANSI with codepage::AnsiToWide.

#include "platform/kernel/WinTypes.h"

#include <string>
#include <string_view>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;

// Same contract as the platform's: srcLen -1 means NUL-terminated (the NUL is
// converted and counted); dstLen 0 asks for the size needed; the result is
// the number of units written, 0 on failure (buffer too small, bad code page).
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, WCHAR* dst,
                        int dstLen);
int WideCharToMultiByte(UINT codePage, DWORD flags, const WCHAR* src, int srcLen, char* dst,
                        int dstLen, const char* defaultChar, BOOL* usedDefault);
BOOL IsDBCSLeadByte(BYTE b);

namespace codepage {

// Length in bytes of the ANSI character that starts at s[pos] (1, 2 or 4);
// a truncated sequence at the end of the text counts as what is left.
int CharLength(std::string_view s, std::size_t pos);

std::u16string AnsiToWide(std::string_view ansi);
std::string WideToAnsi(std::u16string_view wide);
std::string AnsiToUtf8(std::string_view ansi);
// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);
std::string Utf8ToAnsi(std::string_view utf8);
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);

// Decodes bytes in a named charset (as a web page declares it) to UTF-16.
// gb2312, gbk and gb18030 labels decode as GB18030. Returns false for an
// unknown label; undecodable bytes become U+FFFD.
bool DecodeCharset(std::string_view bytes, std::string_view charsetLabel, std::u16string& out);

// Converts bytes between two charsets named as iconv names them; a unit
// that cannot be converted becomes "?" and is skipped by one byte. False
// when either charset is unknown.
bool ConvertCharset(std::string_view in, const char* to, const char* from, std::string& out);

// Double-byte aware searches in ANSI text: the match must start on a
// character boundary. They return the byte position or -1.
int Find(std::string_view s, std::string_view needle, int start = 0);
int FindChar(std::string_view s, char c, int start = 0);
int ReverseFindChar(std::string_view s, char c);
int FindOneOf(std::string_view s, std::string_view chars, int start = 0);

} // namespace codepage
