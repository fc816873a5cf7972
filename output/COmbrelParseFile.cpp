// Where a page is saved and under which name. Paths are ANSI (GBK) with '/'
// between their parts; the platform's file functions map them to the file
// system.
#include "parse/COmbrelParse.h"

#include "output/OutputNames.h"
#include "output/ResultCodes.h"
#include "platform/files/Files.h"

namespace {

constexpr int kMaxPageNameTries = 100000;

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
    // replaces exactly its own files. A name that is taken gets the next
    // one of T_N.ext, T_N_2.ext, T_N_3.ext...: taken are the names other
    // threads saved into this folder own, the files this run wrote (pages
    // that claim one number) and, for a page without a number of its own,
    // every file of this task.
    const char* extension = config.m_bOnlyText ? ".txt" : ".html";
    auto taken = [&](const CString& fileName) {
        const CString path = m_strOutDir + "/" + fileName;
        if (Contains(m_bPageNumbered ? m_arrRunPaths : m_arrWrittenPaths, path))
            return true;
        return m_isOthersFile && m_isOthersFile(m_strOutDir, fileName);
    };
    CString tail;
    if (m_bPageNumbered && m_nCurPage > 1)
        tail.Format("_%d%s", m_nCurPage, extension);
    else
        tail = extension;
    CString fileName = FitFileName(name, tail);
    // Bounded: a folder never holds that many names of one page.
    for (int n = 2; n <= kMaxPageNameTries && taken(fileName); ++n) {
        if (n == 2)
            tail.Format("_%d%s", m_nCurPage, extension);
        else
            tail.Format("_%d_%d%s", m_nCurPage, n - 1, extension);
        fileName = FitFileName(name, tail);
    }
    m_strOutPath.Format("%s/%s", m_strOutDir.GetString(), fileName.GetString());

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
