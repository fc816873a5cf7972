// The terminal front end of a crawl: what the main dialog's windows show,
// as lines on standard output. Status lines look as in the status list (time
// stamp, four blanks, text), in the terminal's character set. What the
// status text and the progress bar show becomes, when standard error is a
// terminal and the run is not quiet, one progress line there ("帖子 1/2：第
// 3/40 页，图片 12 张"), rewritten in place; it is wiped before every status
// line and drawn again below it, so the two never share a line. When
// standard error is no terminal nothing at all is written there.
//
// The counts of the progress line and the exit status follow the crawl's
// events (core/crawl/CrawlEvents.h), never the texts of its lines.
//
// Threads: the crawl thread calls the host directly; the main thread tells
// its own moments (start, stop request, end) through the same Tell. Lines
// never interleave.
#pragma once

#include "core/crawl/GrabHost.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

struct SettingKey;

class CCommandLineHost : public CGrabHost {
public:
    // out and progress are borrowed (standard output and standard error in
    // the program); the progress line is drawn only when progress is a
    // terminal. Saves into the current folder when no save folder is set.
    explicit CCommandLineHost(std::FILE* out = stdout, std::FILE* progress = stderr);

    void OnEvent(const crawl::CrawlEvent& event, const crawl::CrawlMessage& message) override;
    void AddStatus(const char* text) override;
    void AddError(const char* text) override;
    void AddSummary(const char* text) override;
    void SetStatusText(const char* text) override;
    void ShowProgress(bool show) override;
    void SetProgressPos(int pos) override;
    void SetProgressRange(int low, int high) override;
    // Marks the run as finished and wakes the main thread.
    void PostGrabDone() override;

    // Set before the run starts. Quiet drops every status line but errors
    // and the summary.
    bool m_quiet = false;
    struct SettingOption {
        const SettingKey* key;
        std::string value;     // empty for a flag
        bool opposite = false; // the option that undoes key's (OppositeOption)
    };
    std::vector<SettingOption> m_settingOptions;

    bool Done() const { return m_done; }
    bool AnyTaskFailed() const { return m_anyTaskFailed; }
    // The run's tally as its summary told it; read once the crawl thread
    // has ended (all zero when no summary came).
    const crawl::CrawlTally& Tally() const { return m_tally; }

    // The status line as printed, before the terminal's conversion: time
    // stamp, four blanks, text; line ends and other control
    // characters become blanks, so that text from the web cannot steer the
    // terminal.
    static std::string FormatStatusLine(const std::string& stamp, const char* text);

private:
    void Write(const char* text);
    // The progress line as it reads now; the lock is held.
    std::string ProgressLine() const;
    // Draws the progress line anew, or wipes it; the lock is held.
    void DrawProgress();
    void WipeProgress();

    std::mutex m_mutex;
    std::FILE* m_out;
    bool m_outClosed = false; // the reader of m_out went away
    std::string m_statusText;
    bool m_progressShown = false;
    int m_progressPos = 0;
    int m_progressLow = 0;
    int m_progressHigh = 0;
    // The progress line: null when standard error is no terminal.
    std::FILE* m_progress = nullptr;
    bool m_progressDrawn = false;    // a progress line stands on the terminal
    bool m_progressOver = false;     // the run has ended: no more drawing
    std::string m_progressShownText; // as last drawn (the terminal's encoding)
    int m_firstPage = 0;             // thread page at progress position 0 (0: not known yet)
    int m_lastPage = 0;              // the thread's last page
    int m_threadSeen = 0;            // the task the counts below belong to
    int m_picturesSaved = 0;         // of the current thread
    int m_picturesSkipped = 0;
    int m_picturesFailed = 0;
    crawl::CrawlTally m_tally;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_anyTaskFailed{false};
};
