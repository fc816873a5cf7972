#include "core/book/SavedThread.h"

#include "core/book/XmlText.h"
#include "platform/files/Files.h"

namespace book {

namespace {

// Enough for every thread a folder may hold; a folder that has them all
// taken gets the last one tried.
constexpr int kMaxViewNumber = 10000;

} // namespace

std::string SavedThread::ViewFile(std::string_view tail) const
{
    std::string name = platform::FitName(stem, std::string(tail));
    const std::size_t dot = tail.rfind('.');
    for (int n = 2; n <= kMaxViewNumber && isOthersPage && isOthersPage(name); ++n) {
        std::string numbered(tail.substr(0, dot));
        numbered += " (" + std::to_string(n) + ")";
        numbered += tail.substr(dot);
        name = platform::FitName(stem, numbered);
    }
    return name;
}

std::string SavedThread::IndexFile() const
{
    return ViewFile("_目录.html");
}

std::string SavedThread::FullTextFile() const
{
    return ViewFile("_全文.txt");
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
