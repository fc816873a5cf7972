/*
 * Implements the global log g_log. Open only records a path and a mode; the first WriteText,
 * holding the mutex, calls OpenPending to create the folder and open the file. OpenPending
 * restarts a file that has grown past the size bound, then either appends or truncates. Each line
 * is changed from CR LF to LF, prefixed with a local time stamp and a tab, and written. If the
 * file cannot be opened, file output is switched off and only the debugger gets messages.
 */
#include "log/CLog.h"

#include "platform/files/Files.h"
#include "platform/files/UserFolders.h"
#include "platform/kernel/DebugOutput.h"

#include <ctime>
#include <string>

CLog g_log;

namespace {
// Checked only when the file is opened, so a long run can grow the file past this bound.
constexpr DWORD kMaxLogSize = 819200; // a larger file is started afresh at Open

HANDLE OpenLogFile(const char* path)
{
    // OPEN_ALWAYS opens an existing file or creates a new one. FILE_SHARE_READ lets other programs
    // read the log while it is held open.
    return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// CR LF pairs become LF; a lone CR stays.
std::string ToLfLineEnds(const std::string& text)
{
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // For example, "a\r\nb\r" becomes "a\nb\r".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lf += text[i];
    }
    return lf;
}

// The folder part of a path with '/' (or an old '\\'); empty for none.
CString FolderOf(CString path)
{
    path.Replace('\\', '/');
    int slash = path.ReverseFind('/');
    // ReverseFind gives -1 when there is no slash. Requiring slash > 0 also makes a path like
    // "/x.log" give an empty folder, so nothing is created for it.
    return slash > 0 ? path.Left(slash) : CString();
}
} // namespace

CLog::~CLog()
{
    Close();
}

void CLog::Close()
{
    // Emptying the path stops a later WriteText from reopening the file; m_bToFile keeps its
    // value.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_hFile != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
    m_strPath.Empty();
}

void CLog::Open(const char* path, BOOL append)
{
    // Close takes the mutex itself, and std::mutex is not recursive, so Close must run before the
    // lock here.
    Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strPath = path ? path : "";
    m_bAppend = append;
    m_bToFile = !m_strPath.IsEmpty();
}

// Runs with m_mutex held by WriteText. The path is cleared first, so a failed open is not tried
// again on later lines.
bool CLog::OpenPending()
{
    CString path = m_strPath;
    m_strPath.Empty();
    CString folder = FolderOf(path);
    if (!folder.IsEmpty())
        platform::CreateFolderTree(folder);
    m_hFile = OpenLogFile(path);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        m_bToDebugger = true;
        m_bToFile = false;
        OutputDebugStringA(("Error opening g_log file " + path + "\n").GetString());
        return false;
    }
    DWORD size = GetFileSize(m_hFile, nullptr);
    // INVALID_FILE_SIZE means the size could not be read, and the file is then kept as it is.
    if (size != INVALID_FILE_SIZE && size > kMaxLogSize) {
        CloseHandle(m_hFile);
        DeleteFileA(path);
        m_hFile = OpenLogFile(path);
        if (m_hFile == INVALID_HANDLE_VALUE) {
            m_bToDebugger = true;
            m_bToFile = false;
            OutputDebugStringA(("Error new  g_log file " + path + "\n").GetString());
            return false;
        }
    }
    // A freshly opened handle points at offset 0, so SetEndOfFile in the else branch truncates the
    // old contents.
    if (m_bAppend)
        SetFilePointer(m_hFile, 0, nullptr, FILE_END);
    else
        SetEndOfFile(m_hFile);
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
    CString message;
    message.FormatV(format, args);
    WriteText(message);
}

void CLog::WriteText(const CString& text)
{
    std::string message = ToLfLineEnds(text.str());
    // Debugger output happens before the lock is taken, so it is not serialized between threads.
    if (m_bToDebugger)
        OutputDebugStringA(message.c_str());
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bToFile && m_hFile == INVALID_HANDLE_VALUE && !m_strPath.IsEmpty())
        OpenPending();
    if (m_bToFile && m_hFile != INVALID_HANDLE_VALUE) {
        char stamp[128] = {};
        std::time_t now = std::time(nullptr);
        std::tm local{};
        // Any failure in getting or formatting the time leaves the stamp empty, and the line then
        // begins with the tab.
        if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr ||
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local) == 0)
            stamp[0] = '\0';
        // The only place log text reaches the file.
        std::string line = std::string(stamp) + "\t" + message;
        DWORD written = 0;
        WriteFile(m_hFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
}

// Passes the text on without format processing, so a percent sign is written as it is.
void LogString(CString text)
{
    g_log.WriteText(text);
}
