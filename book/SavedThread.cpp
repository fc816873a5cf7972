#include "book/SavedThread.h"

#include "book/XmlText.h"
#include "platform/files/Files.h"
#include "platform/text/CodePage.h"

namespace book {

namespace {

// Enough for every thread a folder may hold; a folder that has them all
// taken gets the last one tried.
constexpr int kMaxViewNumber = 10000;

// platform::FitName for UTF-8 text: the names came from ANSI (GBK) and go
// back and forth unchanged.
std::string FitUtf8(const std::string& stem, const std::string& tail)
{
    return codepage::AnsiToUtf8(
        platform::FitName(codepage::Utf8ToAnsi(stem), codepage::Utf8ToAnsi(tail)));
}

} // namespace

std::string SavedThread::ViewFile(std::string_view tail) const
{
    std::string name = FitUtf8(stem, std::string(tail));
    const std::size_t dot = tail.rfind('.');
    for (int n = 2; n <= kMaxViewNumber && isOthersPage && isOthersPage(name); ++n) {
        std::string numbered(tail.substr(0, dot));
        numbered += " (" + std::to_string(n) + ")";
        numbered += tail.substr(dot);
        name = FitUtf8(stem, numbered);
    }
    return name;
}

std::string SavedThread::IndexFile() const
{
    return ViewFile(Utf8(u8"_目录.html"));
}

std::string SavedThread::FullTextFile() const
{
    return ViewFile(Utf8(u8"_全文.txt"));
}

std::string SavedThread::BookFile() const
{
    return ViewFile(".epub");
}

std::string SavedThread::PathOf(const std::string& name) const
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

} // namespace book
