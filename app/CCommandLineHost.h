// The terminal front end of a crawl: what the main dialog's windows show,
// as lines on standard output. Status lines look as in the status list (time
// stamp, four blanks, text), in the terminal's character set; the status
// text and the progress bar have no place in a terminal and are only kept.
//
// Threads: the crawl thread calls the host directly; the main thread writes
// its own lines (start, stop request, end) through the same AddStatus. Lines
// never interleave.
#pragma once

#include "crawl/GrabHost.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

struct SettingKey;

class CCommandLineHost : public CGrabHost {
public:
    // out is borrowed (standard output in the program).
    // Saves into the current folder when no save folder is set.
    explicit CCommandLineHost(std::FILE* out = stdout) : m_out(out)
    {
        m_front = locations::Front::Terminal;
    }

    void AddStatus(const char* text) override;
    void AddError(const char* text) override;
    void AddSummary(const char* text) override;
    void SetStatusText(const char* text) override;
    void ShowProgress(bool show) override;
    void SetProgressPos(int pos) override;
    void SetProgressRange(int low, int high) override;
    // Marks the run as finished and wakes the main thread.
    void PostGrabDone() override;
    void OnTaskFailed() override { m_anyTaskFailed = true; }

    // Set before the run starts. Quiet drops every status line but errors
    // and the summary.
    bool m_quiet = false;
    struct SettingOption {
        const SettingKey* key;
        std::string value; // ANSI; empty for a flag
    };
    std::vector<SettingOption> m_settingOptions;

    bool Done() const { return m_done; }
    bool AnyTaskFailed() const { return m_anyTaskFailed; }

    // The status line as printed, before the terminal's conversion: time
    // stamp, four blanks, text (ANSI); line ends and other control
    // characters become blanks, so that text from the web cannot steer the
    // terminal.
    static CString FormatStatusLine(const CString& stamp, const char* text);

private:
    void Write(const char* text);

    std::mutex m_mutex;
    std::FILE* m_out;
    bool m_outClosed = false; // the reader of m_out went away
    CString m_statusText;     // ANSI
    bool m_progressShown = false;
    int m_progressPos = 0;
    int m_progressLow = 0;
    int m_progressHigh = 0;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_anyTaskFailed{false};
};
