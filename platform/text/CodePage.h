// Text encodings and the conversions between them, over glibc iconv.
//
// The program's own text is UTF-8: narrow string literals (the sources are
// UTF-8 and every compiler keeps them so) and std::string. The DOM
// speaks UTF-16 (u"..." literals). GB18030, which holds GBK as its one- and
// two-byte part and encodes every other character in four bytes, lives only
// at the edges: the forum's pages, the query of a GBK page's links, a
// config.ini of an older version, and the forum's byte rules
// (core/forum/GbkRules). Searches for characters inside the program's text go
// by whole UTF-8 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace codepage {

// ---- The program's text: UTF-8 -------------------------------------------

// Length in bytes of the UTF-8 character that starts at s[pos]: its lead
// byte and the continuation bytes that follow as that lead asks for. A byte
// that starts no character (a stray continuation byte, a lead byte whose
// sequence is cut short) counts as one, so a search never swallows the ASCII
// that follows it.
int CharLength(std::string_view s, std::size_t pos);

// Undecodable bytes become U+FFFD; a lone surrogate becomes U+FFFD.
std::u16string Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view wide);
// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// Character-boundary searches in UTF-8 text: the match must start where a
// character starts (see CharLength). They return the byte position or -1.
int Find(std::string_view s, std::string_view needle, int start = 0);
int FindChar(std::string_view s, char c, int start = 0);
int ReverseFindChar(std::string_view s, char c);
int FindOneOf(std::string_view s, std::string_view chars, int start = 0);

// ---- GB18030 (GBK): the forum's pages and older files ----------------------

// Length in bytes of the GB18030 character that starts at s[pos] (1, 2 or
// 4); a truncated sequence at the end of the text counts as what is left.
int Gb18030CharLength(std::string_view s, std::size_t pos);

// Undecodable bytes become U+FFFD; a lone surrogate becomes "?".
std::u16string Gb18030ToWide(std::string_view gb18030);
std::string WideToGb18030(std::u16string_view wide);
// Undecodable bytes become U+FFFD; what is no UTF-8 becomes "?".
std::string Gb18030ToUtf8(std::string_view gb18030);
std::string Utf8ToGb18030(std::string_view utf8);

// ---- Any charset ------------------------------------------------------------

// Decodes bytes in a named charset (as a web page declares it) to UTF-16.
// gb2312, gbk and gb18030 labels decode as GB18030. Returns false for an
// unknown label; undecodable bytes become U+FFFD.
bool DecodeCharset(std::string_view bytes, std::string_view charsetLabel, std::u16string& out);

// Converts bytes between two charsets named as iconv names them; a unit
// that cannot be converted becomes "?" and is skipped by one byte. False
// when either charset is unknown.
bool ConvertCharset(std::string_view in, const char* to, const char* from, std::string& out);

} // namespace codepage
