#include "book/BookFiles.h"

#include "platform/files/CWholeFile.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace book {

namespace {

bool IsUtf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = 0;
        unsigned min = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            n = 1;
            min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2;
            min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + n >= s.size())
            return false;
        unsigned c = b & (0x3F >> n);
        for (std::size_t k = 1; k <= n; ++k) {
            const unsigned t = p[i + k];
            if ((t & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (t & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::string Reason()
{
    return std::strerror(errno);
}

} // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + Reason();
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        error = path + ": " + Reason();
        return false;
    }
    bytes = std::move(content).str();
    return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error)
{
    CWholeFile file;
    // Compared with the file there piece by piece, not read in whole: a
    // book with its pictures may be large.
    file.SetKeepUnchanged(true);
    if (!file.OpenPosix(path) || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        error = path + ": " + std::strerror(file.Error());
        return false;
    }
    return true;
}

std::u16string DecodeSavedText(std::string_view bytes)
{
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return codepage::Utf8ToWide(bytes.substr(3));
    if (IsUtf8(bytes))
        return codepage::Utf8ToWide(bytes);
    return codepage::AnsiToWide(bytes);
}

} // namespace book
