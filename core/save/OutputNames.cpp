#include "core/save/OutputNames.h"

#include "platform/files/Files.h"
#include "platform/files/RegularFile.h"

#include <algorithm>
#include <cstring>

namespace {

// The forum's title suffix.
constexpr const char* kSiteSuffix = "_Ombrel社区";

// "." and ".." name the folder itself or its parent, never a folder of its own.
bool IsDotName(const std::string& name)
{
    return name == "." || name == "..";
}

} // namespace

BOOL CreateFolder(std::string path, int* error)
{
    // A link in the folder's place is refused: the thread's folder and its
    // "image" folder must not send the files to wherever the link points.
    return platform::MakePlainFolder(platform::ToPosixPath(path.c_str()), error) ? TRUE : FALSE;
}

std::string StripSiteSuffix(std::string title)
{
    const std::size_t last = title.rfind(kSiteSuffix);
    if (last == std::string::npos || last < 1)
        return std::string();
    std::string folder = title.substr(0, last);
    // A title such as ".._Ombrel社区" must not make the thread's folder the
    // save folder's parent: such a thread is saved in the save folder itself.
    if (IsDotName(folder))
        return std::string();
    return folder;
}

std::string VisibleName(std::string name)
{
    name.erase(0, name.find_first_not_of('.'));
    return name;
}

std::string FitFileName(const std::string& stem, const std::string& tail)
{
    return platform::FitName(stem, tail);
}

std::string RemoveBadFileChars(std::string name)
{
    static const char kBad[] = "\\/:*?\"<>|";
    std::erase_if(name, [](char c) { return std::memchr(kBad, c, sizeof kBad - 1) != nullptr; });
    return name;
}
