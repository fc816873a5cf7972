// The diagnostic log file ("tolm.log" in the current directory). Lines are
// ANSI: time stamp, tab, message with CR LF line ends.
#pragma once

#include "platform/kernel/WinTypes.h"
#include "platform/text/CString.h"

#include <cstdarg>

class CLog {
public:
    virtual ~CLog();
    void Open(const char* path, BOOL append);
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteV(const char* format, va_list args);
    // Writes an already formatted text (no format processing).
    void WriteText(const CString& text);
    void Close();

    bool m_bToFile = false;
    bool m_bToDebugger = true;
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
};

extern CLog g_log;

// Writes text to g_log unchanged (a percent sign stays a percent sign).
void LogString(CString text);
