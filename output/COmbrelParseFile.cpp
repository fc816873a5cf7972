// Where a page is saved and under which name. Paths are ANSI (GBK) with
// backslashes; the platform's file functions map them to the file system.
#include "parse/COmbrelParse.h"

#include "output/OutputNames.h"
#include "output/ResultCodes.h"
#include "platform/files/Files.h"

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
    m_strTitle = title;
    const CString cleaned = RemoveBadFileChars(title);
    // A title that leaves nothing visible still gives the page a name that
    // can be seen and found.
    CString name = VisibleName(cleaned);
    if (name.IsEmpty())
        name = kUntitledName;

    CGrabConfig& config = *m_pConfig;
    if (config.m_strSaveDir.IsEmpty())
        config.m_strSaveDir = ResolveAppPath(".//");

    if (!m_strFixedOutDir.IsEmpty()) {
        // A continued thread: its pages stay beside its record.
        m_strOutDir = m_strFixedOutDir;
    } else if (config.m_bCreateDir) {
        // An empty folder name (no site suffix, or only dots) means the save
        // folder itself.
        const CString folder = FitFileName(VisibleName(StripSiteSuffix(cleaned)), CString());
        // Joined with one '/' whatever the setting ends in.
        m_strOutDir = locations::CleanPath(config.m_strSaveDir + "/" + folder);
        // The save folder itself may be a link the user made; a thread's
        // folder inside it must be a real one (CreateFolder).
        int error = 0;
        const BOOL made = folder.IsEmpty() ? CreateDirectoryA(m_strOutDir, nullptr) ||
                                                 GetLastError() == ERROR_ALREADY_EXISTS
                                           : CreateFolder(m_strOutDir, &error);
        if (!made) {
            m_nResult = ERR_CREATE_DIR;
            m_strFailedFile = m_strOutDir;
            m_nFileError = error;
            return FALSE;
        }
    } else {
        m_strOutDir = locations::CleanPath(config.m_strSaveDir);
    }

    // Names depend only on the title and the page number: page 1 is T.ext
    // and page N is T_N.ext, whatever ran before, so a thread saved again
    // replaces exactly its own files. A page without a number of its own
    // is told apart from the files this task has written already.
    const char* extension = config.m_bOnlyText ? ".txt" : ".html";
    CString tail;
    if (m_bPageNumbered && m_nCurPage > 1)
        tail.Format("_%d%s", m_nCurPage, extension);
    else
        tail = extension;
    m_strOutPath.Format("%s/%s", m_strOutDir.GetString(), FitFileName(name, tail).GetString());
    if (!m_bPageNumbered) {
        for (int n = 2; Contains(m_arrWrittenPaths, m_strOutPath); ++n) {
            if (n == 2)
                tail.Format("_%d%s", m_nCurPage, extension);
            else
                tail.Format("_%d_%d%s", m_nCurPage, n - 1, extension);
            m_strOutPath.Format("%s/%s", m_strOutDir.GetString(),
                                FitFileName(name, tail).GetString());
        }
    }

    // A page saved again unchanged keeps its file and time stamp.
    m_file.SetKeepUnchanged(true);
    m_bFileOpen = m_file.Open(m_strOutPath, config.m_bOnlyText);
    if (!m_bFileOpen) {
        m_nResult = ERR_CREATE_FILE;
        m_strFailedFile = m_strOutPath;
        m_nFileError = m_file.Error();
        m_strOutPath.Empty();
    }
    return m_bFileOpen;
}
