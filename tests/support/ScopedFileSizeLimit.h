// Lowers this process's file size limit (RLIMIT_FSIZE) for one test, with
// SIGXFSZ ignored, so a write past the limit fails with EFBIG the way a full
// disk fails a write, without filling a disk. Restores both on destruction.
// Tests run one at a time per process, so the process-wide limit is the
// test's own while it lasts.
#pragma once

#include <csignal>
#include <sys/resource.h>

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes);
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    ~ScopedFileSizeLimit();

private:
    struct rlimit m_old {};
    struct sigaction m_oldAction {};
};
