// The diagnostic log file (tolm.log; where it lives is config/AppLocations'
// business). Messages are UTF-8, and so is the file, with LF line ends:
// time stamp, tab, message. The file and its folder are created at the first
// line written, so a run with nothing to say leaves no empty log behind.
#pragma once

#include "platform/kernel/WinTypes.h"
#include "platform/text/CString.h"

#include <cstdarg>
#include <mutex>

class CLog {
public:
    virtual ~CLog();
    // Remembers where to write; the file is opened at the first line.
    void Open(const char* path, BOOL append);
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteV(const char* format, va_list args);
    // Writes an already formatted text (no format processing).
    void WriteText(const CString& text);
    void Close();

    bool m_bToFile = false;
    bool m_bToDebugger = true;
    HANDLE m_hFile = INVALID_HANDLE_VALUE;

private:
    // Opens the file named at Open (creating its folder); false on failure,
    // after which only the debugger gets the messages.
    bool OpenPending();

    std::mutex m_mutex; // the crawl thread and the window both write
    CString m_strPath;  // empty once opened or when there is none
    BOOL m_bAppend = TRUE;
};

extern CLog g_log;

// Writes text to g_log unchanged (a percent sign stays a percent sign).
void LogString(CString text);
