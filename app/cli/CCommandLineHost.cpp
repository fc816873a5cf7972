#include "app/cli/CCommandLineHost.h"

#include "core/crawl/FormatNow.h"
#include "core/settings/CGrabConfig.h"
#include "platform/kernel/Console.h"
#include "platform/text/Printf.h"

#include <cstdio>
#include <unistd.h>
#include <variant>

std::string CCommandLineHost::FormatStatusLine(const std::string& stamp, const char* text)
{
    std::string line = stamp + "    " + (text != nullptr ? text : "");
    // No byte below 0x20 is part of a UTF-8 character outside ASCII.
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return line;
}

CCommandLineHost::CCommandLineHost(std::FILE* out, std::FILE* progress) : m_out(out)
{
    m_front = locations::Front::Terminal;
    // Only a person at a terminal wants a line rewritten in place; a file or
    // a pipe would keep every version of it.
    if (progress != nullptr && ::isatty(::fileno(progress)) == 1)
        m_progress = progress;
}

void CCommandLineHost::OnEvent(const crawl::CrawlEvent& event, const crawl::CrawlMessage& message)
{
    {
        // Counts first, so that the progress line drawn below the event's
        // line shows them.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::holds_alternative<crawl::TaskStarted>(event) ||
            std::holds_alternative<crawl::TaskRefused>(event)) {
            ++m_threadSeen;
            m_firstPage = m_lastPage = 0;
            m_progressPos = m_progressHigh = 0;
            m_picturesSaved = m_picturesSkipped = m_picturesFailed = 0;
        } else if (const auto* picture = std::get_if<crawl::PictureDone>(&event)) {
            switch (picture->end) {
            case crawl::PictureEnd::Saved:
                ++m_picturesSaved;
                break;
            case crawl::PictureEnd::Failed:
                ++m_picturesFailed;
                break;
            case crawl::PictureEnd::Unnamed:
            case crawl::PictureEnd::SavedBefore:
                ++m_picturesSkipped;
                break;
            }
        } else if (const auto* done = std::get_if<crawl::TaskDone>(&event)) {
            if (done->failed)
                m_anyTaskFailed = true;
        } else if (const auto* summary = std::get_if<crawl::RunSummary>(&event)) {
            m_tally = summary->tally;
        }
    }
    CGrabHost::OnEvent(event, message);
    if (const auto* page = std::get_if<crawl::PageSaved>(&event)) {
        // The thread's own page numbers, once the bar stands at the page:
        // from here on the progress line counts the thread's pages rather
        // than this run's.
        std::lock_guard<std::mutex> lock(m_mutex);
        const int pos = m_progressPos - m_progressLow;
        if (page->n > 0 && page->last >= page->n && page->n > pos) {
            m_firstPage = page->n - pos;
            m_lastPage = page->last;
        }
        DrawProgress();
    }
}

void CCommandLineHost::AddStatus(const char* text)
{
    if (!m_quiet)
        Write(text);
}

void CCommandLineHost::AddError(const char* text)
{
    Write(text);
}

void CCommandLineHost::AddSummary(const char* text)
{
    {
        // The run is over: the summary takes the progress line's place.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_progressOver = true;
    }
    Write(text);
}

void CCommandLineHost::Write(const char* text)
{
    const std::string shown = platform::ToConsole(FormatStatusLine(FormatNow(), text));
    std::lock_guard<std::mutex> lock(m_mutex);
    WipeProgress();
    // A reader that went away (EPIPE; SIGPIPE is ignored) ends the lines,
    // not the run.
    if (!m_outClosed && (std::fwrite(shown.data(), 1, shown.size(), m_out) != shown.size() ||
                         std::fputc('\n', m_out) == EOF || std::fflush(m_out) != 0))
        m_outClosed = true;
    DrawProgress();
}

std::string CCommandLineHost::ProgressLine() const
{
    std::string line;
    const int threads = static_cast<int>(m_arrTasks.size());
    line =
        text::Printf("帖子 %d/%d", m_threadSeen, threads > m_threadSeen ? threads : m_threadSeen);
    std::string part;
    if (m_firstPage > 0) {
        // The thread's own numbers, moving with the progress bar.
        part =
            text::Printf("：第 %d/%d 页", m_firstPage + m_progressPos - m_progressLow, m_lastPage);
        line += part;
    } else if (m_progressShown && m_progressHigh > 0) {
        // Before the first numbered status text: the pages of this run.
        part = text::Printf("：第 %d/%d 页", m_progressPos - m_progressLow + 1,
                            m_progressHigh - m_progressLow + 1);
        line += part;
    }
    part = text::Printf("，图片 %d 张", m_picturesSaved);
    line += part;
    if (m_picturesSkipped > 0 && m_picturesFailed > 0)
        part = text::Printf("（跳过 %d 张，失败 %d 张）", m_picturesSkipped, m_picturesFailed);
    else if (m_picturesSkipped > 0)
        part = text::Printf("（跳过 %d 张）", m_picturesSkipped);
    else if (m_picturesFailed > 0)
        part = text::Printf("（失败 %d 张）", m_picturesFailed);
    else
        part.clear();
    line += part;
    return line;
}

void CCommandLineHost::DrawProgress()
{
    if (m_progress == nullptr || m_quiet || m_progressOver || m_threadSeen == 0)
        return;
    // Back to the line's start, the line, the rest of the old one erased.
    // Appended piece by piece: "\r" + text makes g++ 12 at -O3 warn falsely
    // (-Wrestrict, GCC bug 105651).
    std::string shown = "\r";
    shown += platform::ToConsole(ProgressLine());
    shown += "\033[K";
    if (m_progressDrawn && shown == m_progressShownText)
        return; // it stands there already
    m_progressShownText = shown;
    if (std::fputs(shown.c_str(), m_progress) == EOF || std::fflush(m_progress) != 0) {
        m_progress = nullptr; // the terminal went away
        return;
    }
    m_progressDrawn = true;
}

void CCommandLineHost::WipeProgress()
{
    if (!m_progressDrawn || m_progress == nullptr)
        return;
    m_progressDrawn = false;
    if (std::fputs("\r\033[K", m_progress) == EOF || std::fflush(m_progress) != 0)
        m_progress = nullptr;
}

void CCommandLineHost::SetStatusText(const char* text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statusText = text;
    DrawProgress();
}

void CCommandLineHost::ShowProgress(bool show)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progressShown = show;
    DrawProgress();
}

void CCommandLineHost::SetProgressPos(int pos)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progressPos = pos;
    DrawProgress();
}

void CCommandLineHost::SetProgressRange(int low, int high)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progressLow = low;
    m_progressHigh = high;
    DrawProgress();
}

void CCommandLineHost::PostGrabDone()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_progressOver = true;
        WipeProgress();
    }
    m_done = true;
    platform::WakeConsoleWaiter();
}
