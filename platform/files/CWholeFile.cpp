#include "platform/files/CWholeFile.h"

#include "platform/files/Files.h"
#include "platform/files/RegularFile.h"
#include "platform/kernel/UniqueFd.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Pieces smaller than this are gathered before they reach the file: the
// page writers hand over many small pieces.
constexpr std::size_t kBufferSize = 64 * 1024;

constexpr std::string_view kTempPrefix = ".skarrow-";
constexpr std::string_view kTempSuffix = ".tmp";

// The folder part of path with its trailing '/', "" for a bare name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Temporary names are short and of fixed length, so a final name that uses
// the file system's whole name length still gets a temporary file beside
// it; the leading dot keeps them out of sight in the saved folders. The
// process id in the name tells whose it is (RemoveLeftOvers).
std::string TempPathFor(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    return FolderOf(path) + std::string(kTempPrefix) + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + std::string(kTempSuffix);
}

// The process id in a temporary file's name (".skarrow-<pid>-<n>.tmp"), 0
// when the name is not one of ours.
pid_t TempFileOwner(std::string_view name)
{
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix || name.size() <= kTempSuffix.size() ||
        name.substr(name.size() - kTempSuffix.size()) != kTempSuffix)
        return 0;
    name = name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size() || dash > 9)
        return 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i != dash && (name[i] < '0' || name[i] > '9'))
            return 0;
    }
    long pid = 0;
    for (std::size_t i = 0; i < dash; ++i)
        pid = pid * 10 + (name[i] - '0');
    return static_cast<pid_t>(pid);
}

// When the process now running as pid started (seconds since the epoch),
// -1 when unknown.
long long ProcessStart(pid_t pid)
{
    static const long long bootTime = [] {
        std::ifstream stat("/proc/stat");
        std::string key;
        long long value = 0;
        while (stat >> key) {
            if (key == "btime" && stat >> value)
                return value;
            stat.ignore(1 << 16, '\n');
        }
        return -1LL;
    }();
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (bootTime < 0 || ticksPerSecond <= 0)
        return -1;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return -1;
    // The command name in parentheses may hold blanks: count the fields
    // after its closing parenthesis; the start time is the 22nd field.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int n = 3; n <= 22; ++n) {
        if (!(fields >> field))
            return -1;
    }
    char* end = nullptr;
    const long long ticks = std::strtoll(field.c_str(), &end, 10);
    if (end == field.c_str() || *end != '\0')
        return -1;
    return bootTime + ticks / ticksPerSecond;
}

// A temporary file is left over when no process that could still commit it
// exists: its process is gone, or the process that holds its id now started
// after the file was last written (the id was used again). A process of
// another user is alive too (kill answers EPERM). Clock ticks and the boot
// time in whole seconds make the start time a second or two uncertain:
// only a clearly older file counts.
bool IsLeftOver(pid_t pid, const struct stat& file)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    const long long started = ProcessStart(pid);
    return started >= 0 && static_cast<long long>(file.st_mtime) + 2 < started;
}

// Removes the temporary files a killed run left in folder ("" the current
// one), once per folder and process: the first file written into a folder
// pays for one look at its names.
void RemoveLeftOvers(const std::string& folder)
{
    static std::mutex mutex;
    static std::set<std::string> done;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!done.insert(folder).second)
            return;
    }
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = TempFileOwner(entry->d_name);
        if (pid <= 0)
            continue;
        struct stat st {};
        // Only our own kind of file: a link or a folder of that name is
        // somebody else's.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && IsLeftOver(pid, st))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// Makes a rename in folder durable: the new name reaches the disk, not only
// the bytes under it.
void SyncFolder(const std::string& folder)
{
    platform::UniqueFd fd(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0)
        ::fsync(fd.get());
}

} // namespace

CWholeFile::~CWholeFile()
{
    Abort();
}

BOOL CWholeFile::Open(const char* path)
{
    if (path == nullptr || *path == '\0') {
        Abort();
        m_error = ENOENT;
        return FALSE;
    }
    return OpenPosix(platform::ToPosixPath(path));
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
    // The name itself, not what a link there points to: the rename in
    // Commit replaces a link with the file and never writes through it.
    struct stat st {};
    const bool exists = ::lstat(m_path.c_str(), &st) == 0;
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
    RemoveLeftOvers(FolderOf(m_path));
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
    // Best effort: the file is whole under its name by now whatever the
    // folder's sync says, and a caller told otherwise would think the
    // final name untouched.
    SyncFolder(FolderOf(m_path));
    return TRUE;
}

bool CWholeFile::SameAsFinal() const
{
    // A link or a special file under the final name is never "the same":
    // it is replaced, not read.
    platform::UniqueFd target(platform::OpenRegularFile(m_path));
    struct stat written {};
    struct stat onDisk {};
    if (target.get() < 0 || ::fstat(m_fd, &written) != 0 || ::fstat(target.get(), &onDisk) != 0 ||
        written.st_size != onDisk.st_size)
        return false;
    const int a = ::open(m_tempPath.c_str(), O_RDONLY | O_CLOEXEC);
    const int b = target.release();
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
        return "文件太大";
    case EACCES:
    case EPERM:
        return "没有权限";
    case EROFS:
        return "只读文件系统";
    case ENAMETOOLONG:
        return "文件名太长";
    case ENOENT:
        return "文件或文件夹不存在";
    case ENOTDIR:
        return "路径中有同名文件而不是文件夹";
    case EISDIR:
        return "同名文件夹已存在";
    case kNotRegularFile:
        return "是链接或特殊文件，不是普通文件";
    case ELOOP:
        return "链接层数太多";
    case EIO:
        return "读写设备出错";
    case EMFILE:
    case ENFILE:
        return "打开的文件太多";
    case ENOMEM:
        return "内存不足";
    case ETXTBSY:
    case EBUSY:
        return "文件正被占用";
    case EXDEV:
        return "不能跨文件系统移动";
    case EMLINK:
        return "文件夹里的项目太多";
    case EINVAL:
        return "文件名或参数无效";
    case ESTALE:
        return "网络文件已失效";
    case 0:
        return "未知错误";
    default:
        // A rarer cause: the system's own text (English, ASCII), better than
        // none.
        return ::strerror(error);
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
    // Never through a link: a link planted under the name must not make us
    // add lines to a file elsewhere.
    UniqueFd fd(::open(posixPath.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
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
