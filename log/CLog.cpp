#include "log/CLog.h"

#include "platform/files/Files.h"
#include "platform/kernel/DebugOutput.h"

#include <ctime>
#include <string>

CLog g_log;

namespace {
constexpr DWORD kMaxLogSize = 819200; // a larger file is started afresh at Open

HANDLE OpenLogFile(const char* path)
{
    return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// CR LF pairs become LF, then every LF becomes CR LF; a lone CR stays.
std::string NormaliseLineEnds(const std::string& text)
{
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        lf += text[i];
    }
    std::string out;
    out.reserve(lf.size() + lf.size() / 16);
    for (char c : lf) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}
} // namespace

CLog::~CLog()
{
    Close();
}

void CLog::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
}

void CLog::Open(const char* path, BOOL append)
{
    Close();
    m_bToFile = true;
    m_hFile = OpenLogFile(path);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        m_bToDebugger = true;
        m_bToFile = false;
        Write("Error opening g_log file %s\n", path);
        return;
    }
    DWORD size = GetFileSize(m_hFile, nullptr);
    if (size != INVALID_FILE_SIZE && size > kMaxLogSize) {
        Close();
        DeleteFileA(path);
        m_hFile = OpenLogFile(path);
        if (m_hFile == INVALID_HANDLE_VALUE) {
            m_bToDebugger = true;
            m_bToFile = false;
            Write("Error new  g_log file %s\n", path);
            return;
        }
    }
    if (append)
        SetFilePointer(m_hFile, 0, nullptr, FILE_END);
    else
        SetEndOfFile(m_hFile);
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
    std::string message = NormaliseLineEnds(text.str());
    if (m_bToDebugger)
        OutputDebugStringA(message.c_str());
    if (m_bToFile && m_hFile != INVALID_HANDLE_VALUE) {
        char stamp[128] = {};
        std::time_t now = std::time(nullptr);
        std::tm local{};
        if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr ||
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local) == 0)
            stamp[0] = '\0';
        std::string line = std::string(stamp) + "\t" + message;
        DWORD written = 0;
        WriteFile(m_hFile, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
}

void LogString(CString text)
{
    g_log.WriteText(text);
}
