// An advisory lock on one folder, shared by every Skarrow process: held
// around each read-modify-write of a file that several runs may update at
// once (a picture folder's index, a thread record), so that two runs saving
// into one folder never lose each other's lines or hand two addresses one
// file. The lock is flock(2) on a hidden file ".skarrow-lock" in the folder;
// the kernel drops it when the holder ends, so a killed run never leaves the
// folder locked. The lock file itself stays (empty).
//
// Owns one POSIX descriptor. Not shared between threads; a process may hold
// locks on several folders, each through its own object.
#pragma once

#include "platform/kernel/UniqueFd.h"

#include <string>

namespace platform {

class FolderLock {
public:
    static constexpr const char* kFileName = ".skarrow-lock";

    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { Unlock(); }

    // Takes the lock of posixFolder (UTF-8 path of an existing folder),
    // waiting while another process holds it. False, with Error() set, when
    // the lock file cannot be opened (a read-only folder, a link in its
    // place) or locked.
    bool Lock(const std::string& posixFolder);
    // Takes the lock only when nobody holds it. False when it is held
    // elsewhere (Error() is EWOULDBLOCK) or cannot be taken.
    bool TryLock(const std::string& posixFolder);
    void Unlock();

    bool Held() const { return m_fd.get() >= 0; }
    // errno of the last failure; 0 while all went well.
    int Error() const { return m_error; }

private:
    bool Take(const std::string& posixFolder, bool wait);

    UniqueFd m_fd;
    int m_error = 0;
};

} // namespace platform
