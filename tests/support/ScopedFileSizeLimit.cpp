/*
 * Installs an ignoring SIGXFSZ handler and lowers the soft file size limit, saving both old
 * settings for the destructor to restore.
 */
#include "support/ScopedFileSizeLimit.h"

#include <stdexcept>

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    if (::sigaction(SIGXFSZ, &ignore, &m_oldAction) != 0 || ::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        throw std::runtime_error("cannot set the file size limit");
    struct rlimit low = m_old;
    // Only the soft limit drops; the hard limit is kept, so the destructor can raise the soft
    // limit back.
    low.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &low) != 0)
        throw std::runtime_error("cannot set the file size limit");
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    ::sigaction(SIGXFSZ, &m_oldAction, nullptr);
}
