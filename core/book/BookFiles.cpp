#include "core/book/BookFiles.h"

#include "platform/files/CWholeFile.h"
#include "platform/files/RegularFile.h"
#include "platform/text/CodePage.h"

namespace book {

namespace {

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
    if (codepage::IsValidUtf8(bytes))
        return codepage::Utf8ToWide(bytes);
    return codepage::Gb18030ToWide(bytes);
}

} // namespace book
