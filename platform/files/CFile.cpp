/*
 * Wraps one POSIX descriptor, with open flags mapped from the class's mode bits. It keeps m_endPos
 * so that, after a truncating open or a seek to the end followed by writes, a seek to the end
 * needs no lseek. Any read, failed write or other seek makes the position unknown again.
 */
#include "platform/files/CFile.h"

#include "platform/files/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

CFile::~CFile()
{
    Close();
}

BOOL CFile::Open(const char* path, UINT flags, void*)
{
    Close();
    if (path == nullptr || *path == '\0')
        return FALSE;
    int oflags = O_CLOEXEC;
    // Read-write wins when both write bits are set; neither bit gives read-only.
    if (flags & modeReadWrite)
        oflags |= O_RDWR;
    else if (flags & modeWrite)
        oflags |= O_WRONLY;
    else
        oflags |= O_RDONLY;
    // A file opened for writing is never reached through a link: a
    // dangling link must not create its target elsewhere.
    if (flags & (modeWrite | modeReadWrite))
        oflags |= O_NOFOLLOW;
    if (flags & modeCreate) {
        oflags |= O_CREAT;
        if (!(flags & modeNoTruncate))
            oflags |= O_TRUNC;
    }
    std::string p = platform::ToPosixPath(path);
    struct stat st {};
    // stat follows links, so a link to a folder is refused here too.
    if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return FALSE;
    m_fd = ::open(p.c_str(), oflags, 0644);
    // A file made empty by the open is positioned at its end.
    m_endPos = m_fd >= 0 && (oflags & O_TRUNC) != 0 ? 0 : -1;
    return m_fd >= 0 ? TRUE : FALSE;
}

BOOL CFile::Write(const void* data, UINT count)
{
    if (m_fd < 0)
        return FALSE;
    const char* p = static_cast<const char*>(data);
    UINT done = 0;
    while (done < count) {
        // A partial write continues from where it stopped; EINTR retries the same piece.
        ssize_t n = ::write(m_fd, p + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_endPos = -1;
            return FALSE;
        }
        done += static_cast<UINT>(n);
    }
    if (m_endPos >= 0)
        m_endPos += count;
    return TRUE;
}

UINT CFile::Read(void* data, UINT count)
{
    if (m_fd < 0)
        return 0;
    ssize_t n;
    do {
        n = ::read(m_fd, data, count);
    } while (n < 0 && errno == EINTR);
    if (n > 0)
        m_endPos = -1;
    // End of file and a failed read both give 0.
    return n > 0 ? static_cast<UINT>(n) : 0;
}

LONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    if (m_fd < 0)
        return -1;
    if (from == end && offset == 0 && m_endPos >= 0)
        return m_endPos; // already there (see m_endPos)
    int whence = from == end ? SEEK_END : (from == current ? SEEK_CUR : SEEK_SET);
    const off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
    // A seek to the end with offset 0 records the position; any other seek, or a failure that
    // returns -1, forgets it.
    m_endPos = pos >= 0 && from == end && offset == 0 ? pos : -1;
    return pos;
}

ULONGLONG CFile::GetLength() const
{
    struct stat st {};
    // A closed file or a failed fstat reports 0, as an empty file does.
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_endPos = -1;
}
