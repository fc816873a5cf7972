#include "book/BookFiles.h"

#include "platform/files/CWholeFile.h"
#include "platform/files/RegularFile.h"
#include "platform/text/CodePage.h"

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

// "path: reason" in UTF-8, the reason from the file layer's one table.
std::string Failure(const std::string& path, int code)
{
    return path + ": " + platform::DescribeFileError(code);
}

} // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error)
{
    // A saved folder may hold anything under a page's name: a link to a
    // private file, a FIFO, a device without end. Only the regular file
    // itself is read, and only up to the bound of saved files.
    int code = 0;
    if (!platform::ReadRegularFile(path, bytes, platform::kMaxSavedFileBytes,
                                   platform::Links::Refuse, &code)) {
        error = Failure(path, code);
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error)
{
    CWholeFile file;
    // Compared with the file there piece by piece, not read in whole: a
    // book with its pictures may be large.
    file.SetKeepUnchanged(true);
    if (!file.OpenPosix(path) || !file.Write(bytes.data(), bytes.size()) || !file.Commit()) {
        error = Failure(path, file.Error());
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
    return codepage::Gb18030ToWide(bytes);
}

} // namespace book
