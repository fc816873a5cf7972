/*
 * Sends log messages to the debugger and, once a path is set, appends them to a file that is
 * opened at the first line written. Open only records the path and the append mode. WriteText
 * turns CR LF into LF and echoes the text to the debugger when that is on. Then, holding the
 * mutex, it opens the pending file and appends a time stamp, a tab and the message. If the open
 * fails, file output is switched off and only the debugger gets later messages.
 */
#include "core/log/CLog.h"

#include "platform/kernel/DebugOutput.h"
#include "platform/text/Printf.h"

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

CLog g_log;

namespace {
constexpr off_t kMaxLogSize = 819200; // a larger file is started afresh at Open

int OpenLogFile(const std::filesystem::path& path, bool truncate)
{
    return ::open(path.c_str(),
                  O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0644);
}

// CR LF pairs become LF; a lone CR stays.
std::string ToLfLineEnds(std::string_view text)
{
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Skipping the CR of a pair keeps the LF after it, so "a\r\nb" becomes "a\nb".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lf += text[i];
    }
    return lf;
}

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // A write interrupted by a signal is retried, and a partial write loops on the bytes that
        // are left.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return; // a log line that cannot be written is not worth failing for
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}
} // namespace

void CLog::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_file.reset(-1);
    m_path.clear();
}

void CLog::Open(std::filesystem::path path, bool append)
{
    // Close takes the mutex itself, so it runs before the lock is taken here, because the mutex is
    // not recursive.
    Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = std::move(path);
    m_append = append;
    m_bToFile = !m_path.empty();
}

bool CLog::OpenPending()
{
    // Clearing the path first means a failed open is never retried, since WriteText calls this
    // only while m_path is non-empty.
    const std::filesystem::path path = std::exchange(m_path, {});
    std::error_code ignored;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ignored);
    struct stat st {};
    // If stat fails, as it does for a missing file, tooBig is false.
    const bool tooBig = ::stat(path.c_str(), &st) == 0 && st.st_size > kMaxLogSize;
    m_file.reset(OpenLogFile(path, !m_append || tooBig));
    if (m_file.get() < 0) {
        m_bToDebugger = true;
        m_bToFile = false;
        OutputDebugStringA(("Error opening g_log file " + path.string() + "\n").c_str());
        return false;
    }
    return true;
}

void CLog::Write(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteV(format, args);
    va_end(args);
}

void CLog::WriteV(const char* format, va_list args)
{
    WriteText(text::VPrintf(format, args));
}

void CLog::WriteText(std::string_view text)
{
    const std::string message = ToLfLineEnds(text);
    if (m_bToDebugger)
        OutputDebugStringA(message.c_str());
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bToFile && m_file.get() < 0 && !m_path.empty())
        OpenPending();
    if (m_bToFile && m_file.get() >= 0) {
        char stamp[128] = {};
        std::time_t now = std::time(nullptr);
        std::tm local{};
        // If the time cannot be read or formatted, the line is still written, with an empty stamp
        // before its tab.
        if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr ||
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local) == 0)
            stamp[0] = '\0';
        // The only place log text reaches the file.
        WriteAll(m_file.get(), std::string(stamp) + "\t" + message);
    }
}

void LogString(std::string_view text)
{
    g_log.WriteText(text);
}
