/*
 * Implements CString's operations that are not inline, over its std::string. Searches go through
 * the codepage functions, which only accept a match that starts a UTF-8 character, and every
 * position and count is in bytes. The substring methods clamp negative or too-large arguments to
 * empty or shorter results instead of letting std::string throw. GetBuffer and ReleaseBuffer work
 * as a pair: write into the buffer first, then ReleaseBuffer sets the length.
 */
#include "platform/text/CString.h"

#include "platform/text/CodePage.h"
#include "platform/text/Printf.h"

#include <cstdio>
#include <cstring>

int CString::Compare(const char* other) const
{
    int r = std::strcmp(m_s.c_str(), other ? other : "");
    // strcmp's sign is narrowed to -1, 0 or 1. A null argument compares as the empty string.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args)
{
    m_s = text::VPrintf(format, args);
}

int CString::Find(const char* needle, int start) const
{
    return codepage::Find(m_s, needle ? needle : "", start);
}

int CString::Find(char c, int start) const
{
    return codepage::FindChar(m_s, c, start);
}

int CString::ReverseFind(char c) const
{
    return codepage::ReverseFindChar(m_s, c);
}

int CString::FindOneOf(const char* chars) const
{
    return codepage::FindOneOf(m_s, chars ? chars : "", 0);
}

CString CString::Left(int count) const
{
    if (count <= 0)
        return CString();
    // substr stops at the end, so "abc".Left(10) gives "abc".
    return CString(m_s.substr(0, static_cast<std::size_t>(count)));
}

CString CString::Mid(int first) const
{
    if (first < 0)
        first = 0;
    // This guard is needed because substr throws when first is past the size. first equal to the
    // size also gives an empty result.
    if (static_cast<std::size_t>(first) >= m_s.size())
        return CString();
    return CString(m_s.substr(static_cast<std::size_t>(first)));
}

CString CString::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    if (count <= 0 || static_cast<std::size_t>(first) >= m_s.size())
        return CString();
    return CString(m_s.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(count)));
}

CString CString::Right(int count) const
{
    if (count <= 0)
        return CString();
    // With "abc" and Right(10), n is 3 and the substring starts at 0, giving the whole string.
    std::size_t n = std::min(m_s.size(), static_cast<std::size_t>(count));
    return CString(m_s.substr(m_s.size() - n));
}

int CString::Delete(int index, int count)
{
    if (index >= 0 && count > 0 && static_cast<std::size_t>(index) < m_s.size())
        m_s.erase(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    return GetLength();
}

int CString::Replace(char from, char to)
{
    int n = 0;
    // The loop steps by whole characters, so a byte inside a multibyte sequence is never replaced.
    for (std::size_t pos = 0; pos < m_s.size();
         pos += static_cast<std::size_t>(codepage::CharLength(m_s, pos))) {
        if (m_s[pos] == from && codepage::CharLength(m_s, pos) == 1) {
            m_s[pos] = to;
            ++n;
        }
    }
    return n;
}

int CString::Replace(const char* from, const char* to)
{
    // An empty needle would match at every position, so it replaces nothing.
    if (from == nullptr || *from == '\0')
        return 0;
    std::string_view f(from);
    std::string_view t(to ? to : "");
    int n = 0;
    std::string out;
    int pos = 0;
    while (true) {
        int hit = codepage::Find(m_s, f, pos);
        if (hit < 0)
            break;
        out.append(m_s, static_cast<std::size_t>(pos), static_cast<std::size_t>(hit - pos));
        out.append(t);
        // The search goes on after the match, so replaced text is never searched again: replacing
        // "a" by "aa" in "aa" gives "aaaa" and returns 2.
        pos = hit + static_cast<int>(f.size());
        ++n;
    }
    if (n > 0) {
        out.append(m_s, static_cast<std::size_t>(pos), std::string::npos);
        m_s = std::move(out);
    }
    return n;
}

char* CString::GetBuffer(int minLength)
{
    // The buffer only grows and never shrinks.
    if (minLength > 0 && m_s.size() < static_cast<std::size_t>(minLength))
        m_s.resize(static_cast<std::size_t>(minLength));
    return m_s.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // -1 cuts the string at its first NUL, which drops the padding GetBuffer added. A length above
    // the size is ignored.
    if (newLength < 0)
        m_s.resize(std::strlen(m_s.c_str()));
    else if (static_cast<std::size_t>(newLength) <= m_s.size())
        m_s.resize(static_cast<std::size_t>(newLength));
}
