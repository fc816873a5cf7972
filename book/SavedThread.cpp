#include "book/SavedThread.h"

#include "book/XmlText.h"

namespace book {

std::string SavedThread::IndexFile() const
{
    return stem + Utf8(u8"_目录.html");
}

std::string SavedThread::FullTextFile() const
{
    return stem + Utf8(u8"_全文.txt");
}

std::string SavedThread::BookFile() const
{
    return stem + ".epub";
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
