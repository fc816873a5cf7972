// The folder lock between processes: a second process waits or is told, and
// a holder that dies (kill -9) never leaves the folder locked.
#include "platform/files/FolderLock.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Forks a child that takes the lock of folder, reports through a pipe that
// it holds it, and then sleeps until killed.
pid_t HoldInChild(const std::string& folder)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        platform::FolderLock lock;
        const char held = lock.Lock(folder) ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        for (;;)
            ::pause();
    }
    char held = 'n';
    (void)!::read(ready[0], &held, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return held == 'y' ? child : -1;
}

TEST(FolderLock, HeldByAnotherProcessUntilItIsKilled)
{
    TempDir dir;
    const std::string folder = dir.path().string();
    const pid_t holder = HoldInChild(folder);
    ASSERT_GT(holder, 0);

    platform::FolderLock lock;
    EXPECT_FALSE(lock.TryLock(folder));
    EXPECT_EQ(lock.Error(), EWOULDBLOCK);

    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_TRUE(lock.TryLock(folder));
    EXPECT_TRUE(lock.Held());
    lock.Unlock();
    EXPECT_FALSE(lock.Held());
}

TEST(FolderLock, NeverThroughALinkAndNotInAMissingFolder)
{
    TempDir dir;
    TempDir elsewhere;
    std::filesystem::create_symlink(elsewhere.path() / "planted",
                                    dir.path() / platform::FolderLock::kFileName);
    platform::FolderLock lock;
    EXPECT_FALSE(lock.Lock(dir.path().string()));
    EXPECT_EQ(lock.Error(), ELOOP);
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "planted"));

    EXPECT_FALSE(lock.Lock((dir.path() / "missing").string()));
    EXPECT_EQ(lock.Error(), ENOENT);
}

} // namespace
