#include "app/CCommandLineHost.h"

#include "app/FormatNow.h"
#include "config/CGrabConfig.h"
#include "platform/kernel/Console.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

CString CCommandLineHost::FormatStatusLine(const CString& stamp, const char* text)
{
    CString line = stamp + "    " + (text != nullptr ? text : "");
    // No byte below 0x20 is part of a GBK or GB18030 character.
    for (char& c : line.str()) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    return line;
}

namespace {

bool StartsWith(const char* text, const char* prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

} // namespace

CCommandLineHost::CCommandLineHost(std::FILE* out, std::FILE* progress) : m_out(out)
{
    m_front = locations::Front::Terminal;
    // Only a person at a terminal wants a line rewritten in place; a file or
    // a pipe would keep every version of it.
    if (progress != nullptr && ::isatty(::fileno(progress)) == 1)
        m_progress = progress;
}

void CCommandLineHost::AddStatus(const char* text)
{
    Note(text);
    if (!m_quiet)
        Write(text);
}

void CCommandLineHost::AddError(const char* text)
{
    Note(text);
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

// The progress line follows the crawl through the status lines it sends
// (ANSI, the crawl's own texts): a task begins, a picture ends. The host
// interface the window shares carries texts and a progress bar only; the
// terminal reads its counts from them rather than widen that interface for
// one front end.
void CCommandLineHost::Note(const char* text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (StartsWith(text, "正在尝试抓取帖子：") || StartsWith(text, "不是 http 或 https 网址")) {
        ++m_threadSeen;
        m_firstPage = m_lastPage = 0;
        m_progressPos = m_progressHigh = 0;
        m_picturesSaved = m_picturesSkipped = m_picturesFailed = 0;
    } else if (StartsWith(text, "-->图片已保存过") || StartsWith(text, "-->图片地址没有文件名")) {
        ++m_picturesSkipped;
    } else if (StartsWith(text, "-->图片抓取完毕")) {
        ++m_picturesSaved;
    } else if (StartsWith(text, "-->图片抓取失败")) {
        ++m_picturesFailed;
    }
}

void CCommandLineHost::Write(const char* text)
{
    const std::string shown = platform::AnsiToConsole(FormatStatusLine(FormatNow(), text).str());
    std::lock_guard<std::mutex> lock(m_mutex);
    WipeProgress();
    // A reader that went away (EPIPE; SIGPIPE is ignored) ends the lines,
    // not the run.
    if (!m_outClosed && (std::fwrite(shown.data(), 1, shown.size(), m_out) != shown.size() ||
                         std::fputc('\n', m_out) == EOF || std::fflush(m_out) != 0))
        m_outClosed = true;
    DrawProgress();
}

CString CCommandLineHost::ProgressLine() const
{
    CString line;
    const int threads = m_arrTasks.GetSize();
    line.Format("帖子 %d/%d", m_threadSeen, threads > m_threadSeen ? threads : m_threadSeen);
    CString part;
    if (m_firstPage > 0) {
        // The thread's own numbers, moving with the progress bar.
        part.Format("：第 %d/%d 页", m_firstPage + m_progressPos - m_progressLow, m_lastPage);
        line += part;
    } else if (m_progressShown && m_progressHigh > 0) {
        // Before the first numbered status text: the pages of this run.
        part.Format("：第 %d/%d 页", m_progressPos - m_progressLow + 1,
                    m_progressHigh - m_progressLow + 1);
        line += part;
    }
    part.Format("，图片 %d 张", m_picturesSaved);
    line += part;
    if (m_picturesSkipped > 0 && m_picturesFailed > 0)
        part.Format("（跳过 %d 张，失败 %d 张）", m_picturesSkipped, m_picturesFailed);
    else if (m_picturesSkipped > 0)
        part.Format("（跳过 %d 张）", m_picturesSkipped);
    else if (m_picturesFailed > 0)
        part.Format("（失败 %d 张）", m_picturesFailed);
    else
        part.Empty();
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
    shown += platform::AnsiToConsole(ProgressLine().str());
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
    // "该帖子总共 N 页，需要抓取 M 页，正在抓取第 P 页...": the thread's own
    // page numbers for the progress line.
    int last = 0, need = 0, page = 0;
    if (text != nullptr &&
        std::sscanf(text, "该帖子总共 %d 页，需要抓取 %d 页，正在抓取第 %d 页", &last, &need,
                    &page) == 3 &&
        page > 0 && last >= page && page > m_progressPos - m_progressLow) {
        m_firstPage = page - (m_progressPos - m_progressLow);
        m_lastPage = last;
    }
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
