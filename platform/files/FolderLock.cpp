#include "platform/files/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace platform {

bool FolderLock::Lock(const std::string& posixFolder)
{
    return Take(posixFolder, true);
}

bool FolderLock::TryLock(const std::string& posixFolder)
{
    return Take(posixFolder, false);
}

void FolderLock::Unlock()
{
    // Closing the descriptor drops the lock.
    m_fd.reset(-1);
}

bool FolderLock::Take(const std::string& posixFolder, bool wait)
{
    Unlock();
    m_error = 0;
    // Never through a link: a link planted in the folder must not make us
    // create or lock a file elsewhere.
    UniqueFd fd(::open((posixFolder + "/" + kFileName).c_str(),
                       O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        m_error = errno;
        return false;
    }
    int result;
    do
        result = ::flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB));
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        m_error = errno;
        return false;
    }
    m_fd.reset(fd.release());
    return true;
}

} // namespace platform
