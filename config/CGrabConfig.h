// The settings record of a crawl, loaded from config.ini beside the program.
#pragma once

#include "platform/text/CString.h"

class CGrabHost;

class CGrabConfig {
public:
    CString m_strSaveDir; // save folder (ANSI, backslashes)
    bool m_bOnlyLz = false;
    bool m_bDwImage = true;
    bool m_bLocalStyle = true;
    bool m_bOnlyText = false;
    bool m_bCreateDir = false;
    bool m_bSkipWithoutLz = false;
    bool m_bWordsFilter = false;
    int m_nMinText = 0;
    // The front end of the crawl this record belongs to (the main dialog or
    // the command line); set only on the record handed to the crawl thread.
    CGrabHost* m_pDlg = nullptr;

    // Fills the record from config.ini; missing file or keys give defaults.
    void Load();
};

// A relative path turned into one under the program's own folder (ANSI,
// backslashes); empty stays empty, a drive path stays unchanged.
CString ResolveAppPath(CString path);
// Shortens path in place to its parent folder.
void GetParentFolder(CString& path);
