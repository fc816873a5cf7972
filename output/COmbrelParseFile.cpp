// Where a page is saved and under which name. Paths are ANSI (GBK) with
// backslashes; the platform's file functions map them to the file system.
#include "parse/COmbrelParse.h"

#include "output/OutputNames.h"
#include "output/ResultCodes.h"

namespace {

bool Contains(const CStringArray& paths, const CString& path)
{
    for (int i = 0; i < paths.GetSize(); ++i) {
        if (paths[i] == path)
            return true;
    }
    return false;
}

} // namespace

BOOL COmbrelParse::OpenOutput()
{
    CString title;
    if (GetDocTitle(title) != S_OK)
        return FALSE;
    CString name = RemoveBadFileChars(title);

    CGrabConfig& config = *m_pConfig;
    if (config.m_strSaveDir.IsEmpty())
        config.m_strSaveDir = ResolveAppPath(".//");

    if (config.m_bCreateDir) {
        m_strOutDir.Format("%s\\%s", config.m_strSaveDir.GetString(),
                           StripSiteSuffix(name).GetString());
        if (!CreateFolder(m_strOutDir)) {
            m_nResult = ERR_CREATE_DIR;
            return FALSE;
        }
    } else {
        m_strOutDir = config.m_strSaveDir;
    }

    const char* extension = config.m_bOnlyText ? "txt" : "html";
    m_strOutPath.Format("%s\\%s.%s", m_strOutDir.GetString(), name.GetString(), extension);
    if (Contains(m_arrWrittenPaths, m_strOutPath)) {
        // An earlier page of this task already wrote a file of this name
        // (the forum gives every page of a thread the same title): this
        // page gets its number added instead of replacing that file.
        m_strOutPath.Format("%s\\%s_%d.%s", m_strOutDir.GetString(), name.GetString(), m_nCurPage,
                            extension);
        for (int n = 2; Contains(m_arrWrittenPaths, m_strOutPath); ++n) {
            m_strOutPath.Format("%s\\%s_%d_%d.%s", m_strOutDir.GetString(), name.GetString(),
                                m_nCurPage, n, extension);
        }
    }

    m_bFileOpen = m_file.Open(m_strOutPath, CFile::modeCreate | CFile::modeWrite);
    if (!m_bFileOpen) {
        m_nResult = ERR_CREATE_FILE;
        m_strOutPath.Empty();
    }
    return m_bFileOpen;
}
