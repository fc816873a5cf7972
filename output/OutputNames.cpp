#include "output/OutputNames.h"

#include "platform/files/Files.h"
#include "platform/files/RegularFile.h"

namespace {

// The forum's title suffix.
constexpr const char* kSiteSuffix = "_Ombrel社区";

// "." and ".." name the folder itself or its parent, never a folder of its own.
bool IsDotName(const CString& name)
{
    return name == "." || name == "..";
}

} // namespace

BOOL CreateFolder(CString path, int* error)
{
    // A link in the folder's place is refused: the thread's folder and its
    // "image" folder must not send the files to wherever the link points.
    return platform::MakePlainFolder(platform::ToPosixPath(path), error) ? TRUE : FALSE;
}

CString StripSiteSuffix(CString title)
{
    int last = -1;
    for (int pos = title.Find(kSiteSuffix, 1); pos >= 0; pos = title.Find(kSiteSuffix, pos + 1))
        last = pos;
    if (last < 1)
        return CString();
    CString folder = title.Left(last);
    // A title such as ".._Ombrel社区" must not make the thread's folder the
    // save folder's parent: such a thread is saved in the save folder itself.
    if (IsDotName(folder))
        return CString();
    return folder;
}

CString VisibleName(CString name)
{
    int dots = 0;
    while (dots < name.GetLength() && name[dots] == '.')
        ++dots;
    return dots > 0 ? name.Mid(dots) : name;
}

CString FitFileName(const CString& stem, const CString& tail)
{
    return CString(platform::FitName(stem.str(), tail.str()).c_str());
}

CString RemoveBadFileChars(CString name)
{
    static const char kBad[] = "\\/:*?\"<>|";
    for (int pos = name.FindOneOf(kBad); pos >= 0; pos = name.FindOneOf(kBad))
        name.Delete(pos, 1);
    return name;
}
