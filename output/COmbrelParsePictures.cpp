// Pictures of the kept posts and the stylesheet copies beside the saved
// pages. Addresses and paths are ANSI (GBK); paths use '/'.
#include "parse/COmbrelParse.h"

#include "html/BstrUtil.h"
#include "log/CLog.h"
#include "output/OutputNames.h"
#include "parse/DomRead.h"
#include "platform/com/ComRef.h"
#include "platform/files/CWholeFile.h"
#include "platform/files/Files.h"
#include "platform/text/CodePage.h"

#include <cctype>
#include <string_view>
#include <sys/stat.h>

namespace {

// The picture's file name inside the "image" folder: the address after its
// last "/". It must name a file in that folder and nothing else, so a
// backslash (a separator on the way to the file system) becomes "_", and
// the names "." and ".." (the folder itself, its parent) become "_" and
// "__". Everything else, a query part included, is kept.
CString SafePictureName(CString name)
{
    name.Replace('\\', '_');
    if (name == "." || name == "..")
        name.Replace('.', '_');
    return name;
}

// The name as part of a relative address in the page: "%", "?" and "#"
// would otherwise be read as an escape, a query or a fragment, and the
// page would not name the file the picture was saved to.
CString EscapeForSrc(const CString& name)
{
    CString out;
    for (int pos = 0; pos < name.GetLength();) {
        int n = codepage::CharLength(name.str(), static_cast<std::size_t>(pos));
        char c = name[pos];
        if (n == 1 && c == '%')
            out += "%25";
        else if (n == 1 && c == '?')
            out += "%3F";
        else if (n == 1 && c == '#')
            out += "%23";
        else
            out += CString(name.GetString() + pos, n);
        pos += n;
    }
    return out;
}

// A "data:" address holds the picture itself.
bool IsInlinePicture(const CString& url)
{
    std::string_view text = url.str();
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    if (text.size() < 5)
        return false;
    std::string scheme(text.substr(0, 5));
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "data:";
}

} // namespace

int COmbrelParse::CollectPictures(IHTMLElement* post)
{
    if (post == nullptr)
        return 0;
    ComRef<IHTMLElementCollection> children;
    LONG count = 0;
    if (FAILED(GetChildren(post, children.Out(), &count)))
        return 0;

    // Only pictures that stand directly in the post; nested ones (inside a
    // link or a paragraph) keep the forum's address.
    int found = 0;
    for (LONG i = 0; i < count; ++i) {
        ComRef<IHTMLElement> child;
        if (FAILED(ItemAt(children.Get(), i, child.Out())))
            break;
        platform::CBstr tag;
        if (FAILED(child->get_tagName(&tag)) || BstrCompare(tag, "IMG") != 0)
            continue;

        platform::CBstr srcName(SysAllocString(u"src"));
        VARIANT src;
        VariantInit(&src);
        if (FAILED(child->getAttribute(srcName, 0, &src))) {
            VariantClear(&src);
            continue;
        }
        CString url = src.vt == VT_BSTR ? BstrToCString(src.bstrVal) : CString();
        VariantClear(&src);
        // A picture carried inside the page stays as it is: nothing to fetch.
        if (IsInlinePicture(url))
            continue;
        m_arrPictures.Add(url);
        ++found;

        if (m_pConfig != nullptr && m_pConfig->m_bDwImage) {
            CString local = GetPictureLocalPath(this, url, FALSE);
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_BSTR;
            value.bstrVal = platform::BstrFromAnsi(local.str());
            child->setAttribute(srcName, value, 1);
            VariantClear(&value);
        }
    }
    return found;
}

CString GetPictureLocalPath(COmbrelParse* parse, const CString& url, BOOL fullPath)
{
    int slash = url.ReverseFind('/');
    if (slash < 0)
        return CString();
    CString name = SafePictureName(url.Mid(slash + 1));
    if (parse != nullptr) {
        parse->m_pictureIndex.Use(parse->m_strOutDir + "/image");
        name = parse->m_pictureIndex.NameFor(url, name);
    }
    if (!fullPath)
        return "image/" + EscapeForSrc(name);
    // No name, no file: the picture is not fetched.
    if (parse == nullptr || name.IsEmpty())
        return CString();
    // A link in the picture folder's place would send the pictures out of
    // the save folder: no file to write to, the picture fails.
    struct stat folder {};
    const std::string posixFolder = platform::ToPosixPath(parse->m_strOutDir + "/image");
    if (::lstat(posixFolder.c_str(), &folder) == 0 && !S_ISDIR(folder.st_mode))
        return CString();
    return parse->m_strOutDir + "/image/" + name;
}

BOOL COmbrelParse::CreatePictureFolder()
{
    int error = 0;
    BOOL created = CreateFolder(m_strOutDir + "/image/", &error);
    if (!created) {
        CString text;
        text.Format("无法使用图片文件夹 %s/image（%s），本页图片不保存", m_strOutDir.GetString(),
                    platform::DescribeFileError(error));
        LogString(text);
    }
    m_pictureIndex.Use(m_strOutDir + "/image");
    // An index that cannot be written costs only the stable names of a
    // later run; the pictures of this page are still named as recorded.
    if (created)
        m_pictureIndex.Save();
    return created;
}

BOOL COmbrelParse::HasPicture(const CString& address)
{
    m_pictureIndex.Use(m_strOutDir + "/image");
    return m_pictureIndex.HasFile(address) ? TRUE : FALSE;
}

int COmbrelParse::PictureNameError(const CString& address)
{
    m_pictureIndex.Use(m_strOutDir + "/image");
    return m_pictureIndex.NameError(address);
}

BOOL COmbrelParse::RecordPicture(const CString& address, std::uint64_t size)
{
    m_pictureIndex.Use(m_strOutDir + "/image");
    return m_pictureIndex.RecordSaved(address, size);
}

BOOL COmbrelParse::SaveStylesheets()
{
    if (m_pConfig == nullptr || !m_pConfig->m_bLocalStyle)
        return FALSE;
    // Copied (or found identical) for an earlier page of this task: each
    // copy opens and compares both files, once per page otherwise.
    if (!m_strStylesheetsFolder.IsEmpty() && m_strStylesheetsFolder == m_strOutDir)
        return TRUE;
    static const char* const kNames[] = {"page4.css", "nav.css", "shangjia_css.css"};
    bool copied = true; // a failed copy is tried again on the next page
    for (const char* name : kNames) {
        // Beside the program first (a build folder or a portable copy), then
        // the installation's share/skarrow/ beside its bin/.
        CString beside = ResolveAppPath(name);
        CString installed = ResolveAppPath(CString("../share/skarrow/") + name);
        CString source = GetFileAttributesA(beside) != INVALID_FILE_ATTRIBUTES      ? beside
                         : GetFileAttributesA(installed) != INVALID_FILE_ATTRIBUTES ? installed
                                                                                    : CString();
        if (source.IsEmpty()) {
            // The page is still saved, only unstyled: said once per task.
            if (!m_bStylesheetMissingLogged) {
                CString text;
                text.Format("找不到样式表 %s（%s 和 %s 都不存在），保存的页面将缺少它的样式", name,
                            beside.GetString(), installed.GetString());
                LogString(text);
            }
            continue;
        }
        copied = CopyFileA(source, m_strOutDir + "/" + name, FALSE) && copied;
    }
    // Every missing one was named above; the next pages of the task add nothing.
    m_bStylesheetMissingLogged = TRUE;
    if (copied)
        m_strStylesheetsFolder = m_strOutDir;
    return TRUE;
}
