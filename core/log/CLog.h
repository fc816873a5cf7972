// The diagnostic log file (tolm.log; where it lives is core/settings/AppLocations'
// business). Messages are UTF-8, and so is the file, with LF line ends:
// time stamp, tab, message. The file and its folder are created at the first
// line written, so a run with nothing to say leaves no empty log behind.
#pragma once

#include "platform/kernel/UniqueFd.h"

#include <cstdarg>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

class CLog {
public:
    // Remembers where to write; the file is opened at the first line.
    // append false: the file is started afresh.
    void Open(std::filesystem::path path, bool append);
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void WriteV(const char* format, va_list args);
    // Writes an already formatted text (no format processing).
    void WriteText(std::string_view text);
    void Close();

    bool m_bToFile = false;
    bool m_bToDebugger = true;

private:
    // Opens the file named at Open (creating its folder); false on failure,
    // after which only the debugger gets the messages.
    bool OpenPending();

    std::mutex m_mutex;           // the crawl thread and the window both write
    std::filesystem::path m_path; // empty once opened or when there is none
    bool m_append = true;
    platform::UniqueFd m_file;
};

extern CLog g_log;

// Writes text to g_log unchanged (a percent sign stays a percent sign).
void LogString(std::string_view text);
