#include "platform/files/RegularFile.h"

#include "platform/kernel/UniqueFd.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool Fail(int* error, int code)
{
    if (error != nullptr)
        *error = code != 0 ? code : EIO;
    return false;
}

} // namespace

int OpenRegularFile(const std::string& posixPath, Links links, int* error)
{
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    UniqueFd fd(::open(posixPath.c_str(), flags));
    if (fd.get() < 0) {
        int code = errno;
        // O_NOFOLLOW reports a link as ELOOP, as it reports a loop of links
        // on the way: only the first is "not a regular file".
        struct stat st {};
        if (code == ELOOP && ::lstat(posixPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            code = kNotRegularFile;
        Fail(error, code);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        Fail(error, errno);
        return -1;
    }
    if (S_ISDIR(st.st_mode)) {
        Fail(error, EISDIR);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        Fail(error, kNotRegularFile);
        return -1;
    }
    // A regular file never blocks; the flag only kept the open of a FIFO
    // from waiting for a writer.
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status >= 0)
        ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
    return fd.release();
}

bool ReadRegularFile(const std::string& posixPath, std::string& bytes, std::size_t maxBytes,
                     Links links, int* error)
{
    bytes.clear();
    UniqueFd fd(OpenRegularFile(posixPath, links, error));
    if (fd.get() < 0)
        return false;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return Fail(error, errno);
    if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        return Fail(error, EFBIG);
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    // The size read above is a hint: a file that grows meanwhile is still
    // bounded by maxBytes.
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bytes.clear();
            return Fail(error, errno);
        }
        if (n == 0)
            return true;
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            bytes.clear();
            return Fail(error, EFBIG);
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

bool MakePlainFolder(const std::string& posixPath, int* error)
{
    // "image/" would make lstat look through a link of that name.
    std::string path = posixPath;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (::mkdir(path.c_str(), 0755) == 0)
        return true;
    const int code = errno;
    if (code != EEXIST)
        return Fail(error, code);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return Fail(error, errno);
    if (S_ISDIR(st.st_mode))
        return true;
    return Fail(error, S_ISLNK(st.st_mode) ? kNotRegularFile : ENOTDIR);
}

} // namespace platform
