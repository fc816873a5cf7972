#include "platform/files/Profile.h"

#include "platform/files/CWholeFile.h"
#include "platform/files/Files.h"
#include "platform/files/RegularFile.h"
#include "platform/text/CodePage.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// g++ 12 at -O3 reports -Wrestrict falsely for short std::string
// assignments once they are inlined here (GCC bug 105651: an impossible
// overlap of 2^63 bytes); the two statements it names are exempted, nothing
// else. clang has no such warning.
#if defined(__GNUC__) && !defined(__clang__)
#define SKARROW_GCC_NO_RESTRICT_BEGIN                                                              \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define SKARROW_GCC_NO_RESTRICT_END _Pragma("GCC diagnostic pop")
#else
#define SKARROW_GCC_NO_RESTRICT_BEGIN
#define SKARROW_GCC_NO_RESTRICT_END
#endif

// The file is read whole and split into lines, so a write changes only the
// line it is about. The file is UTF-8 with LF, like the functions' texts. A
// file that is not valid UTF-8 was written by an older version in GBK and is
// read as GB18030; its next write makes it UTF-8 with LF.
namespace {

struct Line {
    std::string text; // without its line end
    std::string end;  // "\r\n", "\n" or "" (last line)
};

std::vector<Line> ReadLines(const std::string& posixPath, bool* exists)
{
    std::vector<Line> lines;
    *exists = false;
    // Only a regular file is a settings file: anything else of that name (a
    // folder, a FIFO, a device, a file beyond any settings file's size)
    // reads as no file, so every key gets its default. A link the user made
    // (settings kept with their other files) is followed.
    std::string data;
    if (!platform::ReadRegularFile(posixPath, data, platform::kMaxSavedFileBytes,
                                   platform::Links::Follow))
        return lines;
    *exists = true;
    if (!codepage::IsValidUtf8(data))
        data = codepage::Gb18030ToUtf8(data);
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t nl = data.find('\n', pos);
        Line l;
        if (nl == std::string::npos) {
            l.text = data.substr(pos);
            pos = data.size();
        } else {
            l.text = data.substr(pos, nl - pos);
            SKARROW_GCC_NO_RESTRICT_BEGIN
            l.end = "\n";
            SKARROW_GCC_NO_RESTRICT_END
            if (!l.text.empty() && l.text.back() == '\r') {
                l.text.pop_back();
                l.end = "\r\n";
            }
            pos = nl + 1;
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Section name of a "[name]" line, or nothing.
std::optional<std::string_view> SectionOf(std::string_view line)
{
    std::string_view t = Trim(line);
    if (t.size() < 2 || t.front() != '[')
        return std::nullopt;
    std::size_t close = t.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

// Key and value of a "key=value" line; comments and other lines give nothing.
bool KeyValueOf(std::string_view line, std::string_view& key, std::string_view& value)
{
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[')
        return false;
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

// Index range [begin, end) of the body of the first matching section; begin
// is the header line's index. Returns false when there is none.
bool FindSection(const std::vector<Line>& lines, std::string_view section, std::size_t& header,
                 std::size_t& end)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto name = SectionOf(lines[i].text);
        if (name && EqualNoCase(*name, section)) {
            header = i;
            end = i + 1;
            while (end < lines.size() && !SectionOf(lines[end].text))
                ++end;
            return true;
        }
    }
    return false;
}

std::optional<std::string> Lookup(const char* section, const char* key, const char* path)
{
    if (section == nullptr || key == nullptr || path == nullptr)
        return std::nullopt;
    bool exists = false;
    std::vector<Line> lines = ReadLines(platform::ToPosixPath(path), &exists);
    std::size_t header = 0, end = 0;
    if (!FindSection(lines, Trim(section), header, end))
        return std::nullopt;
    for (std::size_t i = header + 1; i < end; ++i) {
        std::string_view k, v;
        if (KeyValueOf(lines[i].text, k, v) && EqualNoCase(k, Trim(key))) {
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
    }
    return std::nullopt;
}

bool WriteAll(const std::string& posixPath, const std::vector<Line>& lines)
{
    // Written whole, so a failed write never leaves a half-written settings
    // file.
    CWholeFile out;
    if (!out.OpenPosix(posixPath))
        return false;
    for (const Line& l : lines) {
        out.Write(l.text.data(), l.text.size());
        if (!l.end.empty())
            out.Write("\n", 1);
    }
    return out.Commit() != FALSE;
}

} // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                               char* buffer, DWORD size, const char* path)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::optional<std::string> found = Lookup(section, key, path);
    std::string value = found ? *found : std::string(Trim(defaultValue ? defaultValue : ""));
    std::size_t n = std::min<std::size_t>(value.size(), size - 1);
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<DWORD>(n);
}

UINT GetPrivateProfileIntA(const char* section, const char* key, INT defaultValue, const char* path)
{
    std::optional<std::string> found = Lookup(section, key, path);
    if (!found)
        return static_cast<UINT>(defaultValue);
    const char* p = found->c_str();
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    long long n = 0;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        if (n > 0xFFFFFFFFLL)
            n = 0xFFFFFFFFLL;
        ++p;
    }
    if (negative)
        n = -n;
    return static_cast<UINT>(static_cast<std::uint32_t>(n));
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                                const char* path)
{
    if (section == nullptr || path == nullptr)
        return FALSE;
    std::string posix = platform::ToPosixPath(path);
    bool exists = false;
    std::vector<Line> lines = ReadLines(posix, &exists);
    std::string_view sec = Trim(section);
    std::size_t header = 0, end = 0;
    bool hasSection = FindSection(lines, sec, header, end);
    // Every line is written with LF (WriteAll), new ones too.
    const std::string eol = "\n";
    if (key == nullptr) {
        // Deletes the whole section.
        if (hasSection)
            lines.erase(lines.begin() + static_cast<long>(header),
                        lines.begin() + static_cast<long>(end));
        return hasSection ? (WriteAll(posix, lines) ? TRUE : FALSE) : TRUE;
    }
    std::string newLine = std::string(Trim(key)) + "=" + (value ? value : "");
    if (!hasSection) {
        if (value == nullptr)
            return TRUE;
        if (!lines.empty() && lines.back().end.empty())
            lines.back().end = eol;
        if (!lines.empty() && !Trim(lines.back().text).empty())
            lines.push_back({"", eol});
        SKARROW_GCC_NO_RESTRICT_BEGIN
        lines.push_back({"[" + std::string(sec) + "]", eol});
        SKARROW_GCC_NO_RESTRICT_END
        lines.push_back({newLine, eol});
        return WriteAll(posix, lines) ? TRUE : FALSE;
    }
    for (std::size_t i = header + 1; i < end; ++i) {
        std::string_view k, v;
        if (KeyValueOf(lines[i].text, k, v) && EqualNoCase(k, Trim(key))) {
            if (value == nullptr)
                lines.erase(lines.begin() + static_cast<long>(i));
            else
                lines[i].text = newLine;
            return WriteAll(posix, lines) ? TRUE : FALSE;
        }
    }
    if (value == nullptr)
        return TRUE;
    // After the last non-blank line of the section.
    std::size_t at = end;
    while (at > header + 1 && Trim(lines[at - 1].text).empty())
        --at;
    if (at > 0 && lines[at - 1].end.empty())
        lines[at - 1].end = eol;
    lines.insert(lines.begin() + static_cast<long>(at), Line{newLine, eol});
    return WriteAll(posix, lines) ? TRUE : FALSE;
}
