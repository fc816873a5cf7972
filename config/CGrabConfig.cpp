#include "config/CGrabConfig.h"

#include "platform/files/Files.h"
#include "platform/files/Profile.h"

namespace {

// Every key of config.ini in one table: section, key, default, field.
struct FlagKey {
    const char* section;
    const char* key;
    int defaultValue;
    bool CGrabConfig::*field;
};

} // namespace

void CGrabConfig::Load()
{
    CString path = ResolveAppPath(".\\config.ini");
    CString defaultFolder = ResolveAppPath(".\\");

    char* buffer = m_strSaveDir.GetBuffer(MAX_PATH);
    DWORD n =
        GetPrivateProfileStringA("general", "save_dir", defaultFolder, buffer, MAX_PATH, path);
    m_strSaveDir.ReleaseBuffer(static_cast<int>(n));

    // Read in this order; min_text sits between only_text and skip_without_lz.
    static const FlagKey before[] = {
        {"general", "only_lz", 0, &CGrabConfig::m_bOnlyLz},
        {"general", "dw_image", 1, &CGrabConfig::m_bDwImage},
        {"general", "only_text", 0, &CGrabConfig::m_bOnlyText},
    };
    static const FlagKey after[] = {
        {"general", "skip_without_lz", 0, &CGrabConfig::m_bSkipWithoutLz},
        {"general", "words_filter", 0, &CGrabConfig::m_bWordsFilter},
        {"advanced", "create_dir", 0, &CGrabConfig::m_bCreateDir},
        {"advanced", "local_style", 1, &CGrabConfig::m_bLocalStyle},
    };
    for (const FlagKey& k : before)
        this->*k.field = GetPrivateProfileIntA(k.section, k.key, k.defaultValue, path) != 0;
    m_nMinText = static_cast<int>(GetPrivateProfileIntA("general", "min_text", 0, path));
    for (const FlagKey& k : after)
        this->*k.field = GetPrivateProfileIntA(k.section, k.key, k.defaultValue, path) != 0;
}

void GetParentFolder(CString& path)
{
    int len = path.GetLength();
    if (len > 0 && path.ReverseFind('\\') == len - 1)
        path = path.Left(len - 1);
    int cut = path.ReverseFind('\\');
    if (cut >= 0)
        path = path.Left(cut);
}

CString ResolveAppPath(CString path)
{
    if (path.IsEmpty())
        return path;
    if (path.GetLength() >= 2 && path[1] == ':')
        return path;

    char module[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
    CString base(module, static_cast<int>(n < MAX_PATH ? n : MAX_PATH));
    // Drive and directory: everything up to and including the last backslash.
    base.Replace('/', '\\');
    int slash = base.ReverseFind('\\');
    base = slash >= 0 ? base.Left(slash + 1) : CString();
    path.Replace('/', '\\');

    while (true) {
        if (path.Find("..\\") == 0) {
            path = path.Mid(3);
            GetParentFolder(base);
        } else if (path.Find(".\\") == 0) {
            path = path.Mid(2);
        } else if (path.Find('\\') == 0) {
            path = path.Mid(1);
        } else {
            break;
        }
    }
    if (base.IsEmpty() || base.ReverseFind('\\') != base.GetLength() - 1)
        base += "\\";
    return base + path;
}
