/*
 * Provides a Windows-style file API on top of POSIX descriptors. CreateFileA wraps an open
 * descriptor in a FileObject kernel object and hands it out as a HANDLE; the size, seek, read,
 * write and close calls turn it back through AsFile. Every failure turns errno into a per-thread
 * last-error code that GetLastError returns. The path helpers map program paths to POSIX, shorten
 * names to the byte limit and find the executable, with a mutex-guarded override for tests.
 * CopyFileA writes through CWholeFile, so the target is replaced by one rename, and it skips
 * copies onto the same file or onto identical bytes.
 */
#include "platform/files/Files.h"

#include "platform/files/CWholeFile.h"
#include "platform/files/RegularFile.h"
#include "platform/kernel/KernelObject.h"
#include "platform/kernel/UniqueFd.h"
#include "platform/text/CodePage.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Kept per thread so that one thread's failure never overwrites the code another thread is about
// to read; it starts as success.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// An open file: owns its descriptor.
struct FileObject : platform::KernelObject {
    explicit FileObject(int d) : fd(d) {}
    ~FileObject() override
    {
        if (fd >= 0)
            ::close(fd);
    }
    // Owned descriptor; the destructor closes it only when it is not negative.
    int fd;
};

// Gives null for a null handle, for INVALID_HANDLE_VALUE and for a kernel object of another kind;
// a non-null handle must point to a KernelObject for the dynamic_cast to work.
FileObject* AsFile(HANDLE h)
{
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        return nullptr;
    return dynamic_cast<FileObject*>(static_cast<platform::KernelObject*>(h));
}

// Any errno not listed here, ELOOP for example, becomes ERROR_INVALID_PARAMETER; a full disk
// reports ERROR_WRITE_FAULT.
DWORD ErrorFromErrno(int e)
{
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
        return ERROR_INVALID_NAME;
    case ENOSPC:
        return ERROR_WRITE_FAULT;
    default:
        return ERROR_INVALID_PARAMETER;
    }
}

// Must run right after the failing call, before anything else can change errno.
void SetErrorFromErrno()
{
    t_lastError = ErrorFromErrno(errno);
}

// Guards g_moduleOverride between SetModuleFileNameOverride and GetModuleFileNameA, which may run
// on different threads.
std::mutex g_moduleMutex;
std::string g_moduleOverride; // empty = the real one

} // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD code)
{
    t_lastError = code;
}

namespace platform {

std::string ToPosixPath(const char* path)
{
    // A null path gives an empty string, and every stat or open on that fails.
    if (path == nullptr)
        return {};
    // In UTF-8 no byte of a character outside ASCII is 0x5C: every "\\" is
    // one.
    std::string posix(path);
    for (char& c : posix) {
        if (c == '\\')
            c = '/';
    }
    return posix;
}

std::string FitName(const std::string& stem, const std::string& tail)
{
    // Example: a stem of 84 three-byte characters (252 bytes) and the tail ".htm" (4 bytes) make
    // 256, which is too long; the loop stops at pos 249, where 249+3+4 > 255, so it returns 249 +
    // 4 = 253 bytes.
    if (stem.size() + tail.size() <= kMaxNameBytes)
        return stem + tail;
    // Cut before the first character that would not fit.
    std::size_t pos = 0;
    while (pos < stem.size()) {
        const auto n = static_cast<std::size_t>(codepage::CharLength(stem, pos));
        if (pos + n + tail.size() > kMaxNameBytes)
            break;
        pos += n;
    }
    return stem.substr(0, pos) + tail;
}

void SetModuleFileNameOverride(const char* path)
{
    std::lock_guard<std::mutex> lock(g_moduleMutex);
    g_moduleOverride = path ? path : "";
}

std::string ExecutableDir()
{
    std::vector<char> buf(PATH_MAX + 1);
    // readlink does not write a terminator, so only its length n is used; the spare byte keeps n
    // below the buffer size.
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return "./";
    std::string path(buf.data(), static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    // Keeps the trailing slash, so "/opt/app/bin/prog" gives "/opt/app/bin/". A failed readlink or
    // a path with no slash gives "./".
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace platform

// The share mode, security, flags and template are ignored. With neither access bit the file opens
// read-only. OPEN_EXISTING and any unknown disposition add no creation flag, so the file must
// already exist.
HANDLE CreateFileA(const char* path, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE)
{
    if (path == nullptr || *path == '\0') {
        t_lastError = ERROR_INVALID_NAME;
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC;
    bool read = (access & GENERIC_READ) != 0;
    bool write = (access & GENERIC_WRITE) != 0;
    flags |= read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
    switch (disposition) {
    case CREATE_NEW:
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case TRUNCATE_EXISTING:
        flags |= O_TRUNC;
        break;
    default:
        break;
    }
    // A file opened for writing is never reached through a link.
    if (write)
        flags |= O_NOFOLLOW;
    std::string p = platform::ToPosixPath(path);
    struct stat st {};
    // A folder is refused here because opening one read-only would succeed. existed also decides
    // whether ERROR_ALREADY_EXISTS is reported below.
    bool existed = ::stat(p.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        t_lastError = ERROR_ACCESS_DENIED;
        return INVALID_HANDLE_VALUE;
    }
    // The mode applies only when the file is created, and the umask is taken off it.
    int fd = ::open(p.c_str(), flags, 0644);
    if (fd < 0) {
        SetErrorFromErrno();
        return INVALID_HANDLE_VALUE;
    }
    // The platform reports an existing file on OPEN_ALWAYS / CREATE_ALWAYS.
    t_lastError = existed && (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS)
                      ? ERROR_ALREADY_EXISTS
                      : ERROR_SUCCESS;
    // The handle is the KernelObject base pointer, the same type that AsFile and CloseHandle cast
    // it back from.
    return static_cast<platform::KernelObject*>(new FileObject(fd));
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh)
{
    FileObject* f = AsFile(file);
    struct stat st {};
    if (f == nullptr || ::fstat(f->fd, &st) != 0) {
        t_lastError = ERROR_INVALID_HANDLE;
        return INVALID_FILE_SIZE;
    }
    // Example: a 5 GiB file (0x140000000 bytes) gives 1 in *sizeHigh and returns 0x40000000.
    auto size = static_cast<std::uint64_t>(st.st_size);
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method)
{
    FileObject* f = AsFile(file);
    if (f == nullptr) {
        t_lastError = ERROR_INVALID_HANDLE;
        return INVALID_SET_FILE_POINTER;
    }
    // Without distanceHigh the distance is sign-extended, so a negative value moves backwards.
    // With distanceHigh the low part is taken unsigned, so high 1 and distance -1 (0xFFFFFFFF)
    // give 0x1FFFFFFFF.
    std::int64_t offset = distance;
    if (distanceHigh)
        offset =
            (static_cast<std::int64_t>(*distanceHigh) << 32) | static_cast<std::uint32_t>(distance);
    // Any method other than FILE_END or FILE_CURRENT counts from the start.
    int whence = method == FILE_END ? SEEK_END : (method == FILE_CURRENT ? SEEK_CUR : SEEK_SET);
    off_t r = ::lseek(f->fd, static_cast<off_t>(offset), whence);
    if (r < 0) {
        SetErrorFromErrno();
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<std::uint64_t>(r) >> 32);
    return static_cast<DWORD>(static_cast<std::uint64_t>(r) & 0xFFFFFFFFu);
}

BOOL SetEndOfFile(HANDLE file)
{
    FileObject* f = AsFile(file);
    if (f == nullptr)
        return FALSE;
    // Cuts the file at the current position, or extends it with zeros when the position lies past
    // the end.
    off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(f->fd, pos) != 0) {
        SetErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL WriteFile(HANDLE file, const void* data, DWORD count, DWORD* written, void*)
{
    if (written)
        *written = 0;
    FileObject* f = AsFile(file);
    if (f == nullptr) {
        t_lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    const char* p = static_cast<const char*>(data);
    DWORD done = 0;
    // write may take fewer bytes than asked, so it is called again until all count bytes are in.
    // EINTR retries, and on failure *written tells how many bytes already reached the file.
    while (done < count) {
        ssize_t n = ::write(f->fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetErrorFromErrno();
            if (written)
                *written = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (written)
        *written = done;
    return TRUE;
}

BOOL ReadFile(HANDLE file, void* data, DWORD count, DWORD* read, void*)
{
    if (read)
        *read = 0;
    FileObject* f = AsFile(file);
    if (f == nullptr) {
        t_lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    ssize_t n;
    // Only one read is made, so fewer than count bytes can come back; end of file returns TRUE
    // with *read set to 0.
    do {
        n = ::read(f->fd, data, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        SetErrorFromErrno();
        return FALSE;
    }
    if (read)
        *read = static_cast<DWORD>(n);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        t_lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    // The virtual destructor frees any kind of kernel object, and for a file it closes the
    // descriptor; the handle must not be used afterwards.
    delete static_cast<platform::KernelObject*>(handle);
    return TRUE;
}

DWORD GetFileAttributesA(const char* path)
{
    std::string p = platform::ToPosixPath(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) {
        SetErrorFromErrno();
        return INVALID_FILE_ATTRIBUTES;
    }
    // stat follows links, so a link to a folder reports FILE_ATTRIBUTE_DIRECTORY.
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

BOOL DeleteFileA(const char* path)
{
    std::string p = platform::ToPosixPath(path);
    struct stat st {};
    // lstat judges the name itself: a real folder is refused, while a link to a folder is unlinked
    // and its target is kept.
    if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        t_lastError = ERROR_ACCESS_DENIED;
        return FALSE;
    }
    if (::unlink(p.c_str()) != 0) {
        SetErrorFromErrno();
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectoryA(const char* path, void*)
{
    if (path == nullptr || *path == '\0') {
        t_lastError = ERROR_PATH_NOT_FOUND;
        return FALSE;
    }
    std::string p = platform::ToPosixPath(path);
    if (::mkdir(p.c_str(), 0755) != 0) {
        // ENOENT here means a parent folder is missing, so it is reported as a missing path rather
        // than a missing file.
        t_lastError = errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

namespace {

constexpr DWORD kErrorSharingViolation = 32;

// Whether the file at path holds exactly the bytes that remain to be read
// from fd (both of the same size, known beforehand).
bool SameBytes(int fd, const std::string& path)
{
    // The FileObject exists only to close the second descriptor on every return.
    int other = platform::OpenRegularFile(path);
    if (other < 0)
        return false;
    FileObject otherFile(other);
    std::vector<char> a(65536), b(65536);
    for (;;) {
        ssize_t n = ::read(fd, a.data(), a.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // Reads exactly n bytes from the other file to match this chunk, looping over short reads;
        // if the other file ends first, the bytes differ.
        ssize_t m = 0;
        while (m < n) {
            ssize_t r = ::read(other, b.data() + m, static_cast<std::size_t>(n - m));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return false;
            m += r;
        }
        // At the end of fd the other file must be at its end too: one more read has to return 0.
        if (n == 0) {
            char extra;
            return ::read(other, &extra, 1) == 0;
        }
        if (std::memcmp(a.data(), b.data(), static_cast<std::size_t>(n)) != 0)
            return false;
    }
}

} // namespace

BOOL CopyFileA(const char* source, const char* target, BOOL failIfExists)
{
    std::string src = platform::ToPosixPath(source);
    std::string dst = platform::ToPosixPath(target);
    // The source is the program's own file (a stylesheet an installation
    // may link into place): a link is followed, a FIFO or a device is not
    // read.
    int code = 0;
    // On failure, code holds either an errno or kNotRegularFile, and the latter is reported as
    // access denied.
    platform::UniqueFd in(platform::OpenRegularFile(src, platform::Links::Follow, &code));
    if (in.get() < 0) {
        t_lastError =
            code == platform::kNotRegularFile ? ERROR_ACCESS_DENIED : ErrorFromErrno(code);
        return FALSE;
    }
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) {
        SetErrorFromErrno();
        return FALSE;
    }
    // The name itself: a link there is replaced by the copy, never written
    // through.
    struct stat existing {};
    // lstat tests the name itself, so a link already there counts as existing and is judged by its
    // own type.
    if (::lstat(dst.c_str(), &existing) == 0) {
        if (failIfExists) {
            t_lastError = ERROR_FILE_EXISTS;
            return FALSE;
        }
        if (S_ISDIR(existing.st_mode)) {
            t_lastError = ERROR_ACCESS_DENIED;
            return FALSE;
        }
        // With the same device and inode, source and target are one file, for example through a
        // hard link.
        if (existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) {
            // A file copied onto itself (the save folder is the program's
            // own, where the stylesheets lie): nothing to do, and the
            // system refuses it too.
            t_lastError = kErrorSharingViolation;
            return FALSE;
        }
        // The sizes are compared first, so SameBytes runs only when they are equal; it reads in
        // from offset 0, just after the open.
        if (S_ISREG(existing.st_mode) && existing.st_size == st.st_size &&
            SameBytes(in.get(), dst)) {
            // The target already holds these bytes (a stylesheet copied
            // beside every page): rewriting it would change nothing but
            // cost the file system a new file.
            return TRUE;
        }
        // The comparison may have moved in forward, so the copy starts again from byte 0.
        if (::lseek(in.get(), 0, SEEK_SET) != 0) {
            SetErrorFromErrno();
            return FALSE;
        }
    }
    // Written whole beside the target and renamed over it: a stop midway
    // leaves the earlier file, and a link under the name is replaced.
    CWholeFile out;
    // The temporary file lies beside dst. Every early return after this point destroys out, and
    // its destructor removes that temporary file.
    if (!out.OpenPosix(dst)) {
        t_lastError = ErrorFromErrno(out.Error());
        return FALSE;
    }
    char buf[65536];
    while (true) {
        ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetErrorFromErrno();
            return FALSE;
        }
        if (n == 0)
            break;
        if (!out.Write(buf, static_cast<std::size_t>(n))) {
            t_lastError = ErrorFromErrno(out.Error());
            return FALSE;
        }
    }
    if (!out.Commit()) {
        t_lastError = ErrorFromErrno(out.Error());
        return FALSE;
    }
    return TRUE;
}

DWORD GetModuleFileNameA(void*, char* buffer, DWORD size)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_moduleMutex);
        path = g_moduleOverride;
    }
    // A path set through SetModuleFileNameOverride takes the place of /proc/self/exe.
    if (path.empty()) {
        std::vector<char> buf(PATH_MAX + 1);
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        if (n <= 0) {
            SetErrorFromErrno();
            return 0;
        }
        path.assign(buf.data(), static_cast<std::size_t>(n));
    }
    if (buffer == nullptr || size == 0)
        return 0;
    // Example: with size 10 and a 15-byte path, 9 bytes and a terminator are written and 10 is
    // returned. A path that fits returns its length without the terminator.
    if (path.size() >= size) {
        // Cut and terminated, as the platform does; the full size is returned.
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        t_lastError = 122; // insufficient buffer
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
