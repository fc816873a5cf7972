// The program's strings (UTF-8 text) as the system's code uses them: a
// value type over std::string with the platform's string operations.
// Searches go by whole UTF-8 characters.
#pragma once

// Narrow literals are UTF-8 under every compiler (the sources are UTF-8):
// "共" or "抓取第 %d 页: %s" is ready for CString, the files and the terminal
// as it stands. UTF-16 is u"..." or codepage::Utf8ToWide.

#include "platform/kernel/WinTypes.h"

#include <cstdarg>
#include <string>
#include <string_view>
#include <vector>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_s(text ? text : "") {}
    CString(const char* text, int length) : m_s(text ? std::string(text, length) : std::string()) {}
    CString(std::string s) : m_s(std::move(s)) {}
    CString(std::string_view s) : m_s(s) {}

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    const char* GetString() const { return m_s.c_str(); }
    operator const char*() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }
    std::string& str() { return m_s; }

    char GetAt(int i) const { return m_s[static_cast<std::size_t>(i)]; }
    char operator[](int i) const { return GetAt(i); }

    CString& operator=(const char* text)
    {
        m_s = text ? text : "";
        return *this;
    }
    CString& operator+=(const CString& o)
    {
        m_s += o.m_s;
        return *this;
    }
    CString& operator+=(const char* text)
    {
        if (text)
            m_s += text;
        return *this;
    }
    CString& operator+=(char c)
    {
        m_s += c;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
    friend CString operator+(const CString& a, const char* b)
    {
        return CString(a.m_s + (b ? b : ""));
    }
    friend CString operator+(const char* a, const CString& b)
    {
        return CString((a ? a : "") + b.m_s);
    }
    friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return a.m_s != b.m_s; }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }
    int Compare(const char* other) const;

    // printf-style formatting without length limit.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);

    // Character-boundary searches; byte positions, -1 when not found.
    int Find(const char* needle, int start = 0) const;
    int Find(char c, int start = 0) const;
    int ReverseFind(char c) const;
    int FindOneOf(const char* chars) const;

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;
    // Deletes count bytes at index; returns the new length.
    int Delete(int index, int count = 1);
    // Replaces whole characters only; returns the count.
    int Replace(char from, char to);
    int Replace(const char* from, const char* to);

    // Direct buffer access: GetBuffer(n) gives room for n bytes plus a NUL;
    // ReleaseBuffer(-1) takes the length from the first NUL.
    char* GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

private:
    std::string m_s;
};

class CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    bool IsEmpty() const { return m_items.empty(); }
    int Add(const CString& s)
    {
        m_items.push_back(s);
        return GetSize() - 1;
    }
    const CString& GetAt(int i) const { return m_items[static_cast<std::size_t>(i)]; }
    CString& ElementAt(int i) { return m_items[static_cast<std::size_t>(i)]; }
    const CString& operator[](int i) const { return GetAt(i); }
    CString& operator[](int i) { return ElementAt(i); }
    void SetAt(int i, const CString& s) { m_items[static_cast<std::size_t>(i)] = s; }
    void RemoveAt(int i, int count = 1)
    {
        m_items.erase(m_items.begin() + i, m_items.begin() + i + count);
    }
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<CString> m_items;
};
