#include "app/CCommandLineHost.h"

#include "app/FormatNow.h"
#include "config/CGrabConfig.h"
#include "platform/kernel/Console.h"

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
    Write(text);
}

void CCommandLineHost::Write(const char* text)
{
    const std::string shown = platform::AnsiToConsole(FormatStatusLine(FormatNow(), text).str());
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_outClosed)
        return;
    // A reader that went away (EPIPE; SIGPIPE is ignored) ends the lines,
    // not the run.
    if (std::fwrite(shown.data(), 1, shown.size(), m_out) != shown.size() ||
        std::fputc('\n', m_out) == EOF || std::fflush(m_out) != 0)
        m_outClosed = true;
}

void CCommandLineHost::SetStatusText(const char* text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statusText = text;
}

void CCommandLineHost::ShowProgress(bool show)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progressShown = show;
}

void CCommandLineHost::SetProgressPos(int pos)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progressPos = pos;
}

void CCommandLineHost::SetProgressRange(int low, int high)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progressLow = low;
    m_progressHigh = high;
}

void CCommandLineHost::PostGrabDone()
{
    m_done = true;
    platform::WakeConsoleWaiter();
}
