#include "platform/files/CWholeFile.h"

#include "platform/files/Files.h"
#include "platform/kernel/UniqueFd.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Pieces smaller than this are gathered before they reach the file: the
// page writers hand over many small pieces.
constexpr std::size_t kBufferSize = 64 * 1024;

// Temporary names are short and of fixed length, so a final name that uses
// the file system's whole name length still gets a temporary file beside
// it; the leading dot keeps them out of sight in the saved folders.
std::string TempPathFor(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return folder + ".skarrow-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + ".tmp";
}

} // namespace

CWholeFile::~CWholeFile()
{
    Abort();
}

BOOL CWholeFile::Open(const char* ansiPath)
{
    if (ansiPath == nullptr || *ansiPath == '\0') {
        Abort();
        m_error = ENOENT;
        return FALSE;
    }
    return OpenPosix(platform::ToPosixPath(ansiPath));
}

BOOL CWholeFile::OpenPosix(const std::string& posixPath)
{
    Abort();
    m_error = 0;
    m_unchanged = false;
    m_path = posixPath;
    if (m_path.empty() || m_path.back() == '/') {
        m_error = EISDIR;
        return FALSE;
    }
    struct stat st {};
    const bool exists = ::stat(m_path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        // A folder of that name would be replaced by nothing: refuse.
        m_error = EISDIR;
        return FALSE;
    }
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_tempPath = TempPathFor(m_path);
        m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_error = errno;
        m_tempPath.clear();
        return FALSE;
    }
    // A file replaced keeps its permissions (a private settings file stays
    // private); a new one gets the usual ones the umask leaves.
    if (exists && S_ISREG(st.st_mode))
        ::fchmod(m_fd, st.st_mode & 07777);
    m_buffer.reserve(kBufferSize);
    return TRUE;
}

BOOL CWholeFile::Write(const void* data, std::size_t count)
{
    if (m_fd < 0 || m_error != 0)
        return FALSE;
    if (count == 0)
        return TRUE;
    const char* bytes = static_cast<const char*>(data);
    if (m_buffer.size() + count > kBufferSize) {
        if (!Flush())
            return FALSE;
    }
    if (count >= kBufferSize) {
        // Large pieces go straight to the file.
        m_buffer.assign(bytes, bytes + count);
        return Flush() ? TRUE : FALSE;
    }
    m_buffer.insert(m_buffer.end(), bytes, bytes + count);
    return TRUE;
}

bool CWholeFile::Flush()
{
    std::size_t done = 0;
    while (done < m_buffer.size()) {
        ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            Fail(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    m_buffer.clear();
    return true;
}

void CWholeFile::Fail(int error)
{
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
    m_buffer.clear();
}

BOOL CWholeFile::Commit()
{
    if (m_fd < 0) {
        if (m_error == 0)
            m_error = EBADF;
        return FALSE;
    }
    if (m_error == 0)
        Flush();
    if (m_error == 0 && m_keepUnchanged && SameAsFinal()) {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        m_unchanged = true;
        return TRUE;
    }
    // The data reaches the disk before the name does, so a crash right
    // after the rename cannot leave an empty file under the final name. A
    // page or a picture costs far less to sync than to fetch.
    if (m_error == 0 && ::fsync(m_fd) != 0 && errno != EINVAL)
        Fail(errno);
    // close() can report a failed write-back (quota, network file systems).
    if (::close(m_fd) != 0 && m_error == 0 && errno != EINTR)
        Fail(errno);
    m_fd = -1;
    if (m_error == 0 && ::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        Fail(errno);
    if (m_error != 0) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return FALSE;
    }
    m_tempPath.clear();
    return TRUE;
}

bool CWholeFile::SameAsFinal() const
{
    struct stat written {};
    struct stat target {};
    if (::fstat(m_fd, &written) != 0 || ::stat(m_path.c_str(), &target) != 0 ||
        !S_ISREG(target.st_mode) || written.st_size != target.st_size)
        return false;
    const int a = ::open(m_tempPath.c_str(), O_RDONLY | O_CLOEXEC);
    const int b = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    bool same = a >= 0 && b >= 0;
    std::vector<char> left(kBufferSize);
    std::vector<char> right(kBufferSize);
    while (same) {
        const ssize_t n = ::read(a, left.data(), left.size());
        if (n <= 0) {
            // The end of the written bytes: the final file must end too.
            same = n == 0 && ::read(b, right.data(), 1) == 0;
            break;
        }
        ssize_t got = 0;
        while (got < n) {
            const ssize_t m = ::read(b, right.data() + got, static_cast<std::size_t>(n - got));
            if (m <= 0)
                break;
            got += m;
        }
        same = got == n && std::memcmp(left.data(), right.data(), static_cast<std::size_t>(n)) == 0;
    }
    if (a >= 0)
        ::close(a);
    if (b >= 0)
        ::close(b);
    return same;
}

void CWholeFile::Abort()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    m_buffer.clear();
}

namespace platform {

const char* DescribeFileError(int error)
{
    switch (error) {
    case ENOSPC:
        return "磁盘空间不足";
    case EDQUOT:
        return "超出磁盘配额";
    case EFBIG:
        return "文件超过允许的大小";
    case EACCES:
    case EPERM:
        return "没有写入权限";
    case EROFS:
        return "文件系统只读";
    case ENAMETOOLONG:
        return "文件名太长";
    case ENOENT:
    case ENOTDIR:
        return "文件夹不存在";
    case EISDIR:
        return "同名文件夹已存在";
    default:
        return "写入失败";
    }
}

} // namespace platform

namespace platform {

bool AppendDurably(const std::string& posixPath, std::string_view bytes, int* error)
{
    auto fail = [error](int code) {
        if (error != nullptr)
            *error = code != 0 ? code : EIO;
        return false;
    };
    UniqueFd fd(::open(posixPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(errno);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fdatasync(fd.get()) != 0 && errno != EINVAL)
        return fail(errno);
    if (::close(fd.release()) != 0 && errno != EINTR)
        return fail(errno);
    return true;
}

} // namespace platform
