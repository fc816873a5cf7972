/*
 * Starts a test's child with posix_spawn: standard output on a pipe, standard error on a pipe or
 * pseudo-terminal, standard input from /dev/null, and the merged environment. Two reader threads
 * drain the parent's ends. The stdout reader splits the text into lines under m_mutex and wakes
 * m_changed, while the stderr reader only appends. WaitForLine scans the lines and sleeps on the
 * condition variable until a match, the end of output or the deadline. Wait polls waitpid and then
 * joins both readers, and the destructor kills and reaps a child that was never waited for.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Both ends of a pipe, closed on destruction unless taken.
struct Pipe {
    // fds[0] is the read end and fds[1] the write end; -1 marks an end that is closed or taken.
    int fds[2] = {-1, -1};
    Pipe()
    {
        // O_CLOEXEC keeps these ends out of the child; the dup2 file actions give it copies on 1
        // and 2 without that flag.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe()
    {
        for (int fd : fds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    // Hands the descriptor to the caller, so the destructor leaves it open.
    int Take(int i)
    {
        int fd = fds[i];
        fds[i] = -1;
        return fd;
    }
};

// posix_spawn's file actions and attributes, destroyed on scope exit.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& cwd, const std::map<std::string, std::string>& env,
                           bool stderrTerminal)
{
    // The write ends stay open here until out and err are destroyed as the constructor returns.
    // Only after that can the readers see the end of file once the child's copies close.
    Pipe out, err;
    // A terminal's two ends take the pipe's places: fds[0] the side read
    // here, fds[1] the child's.
    if (stderrTerminal) {
        // Both pipe ends are closed before openpty overwrites the descriptors, so neither leaks.
        for (int& fd : err.fds)
            ::close(fd);
        if (::openpty(&err.fds[0], &err.fds[1], nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        ::fcntl(err.fds[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(err.fds[1], F_SETFD, FD_CLOEXEC);
    }
    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, out.fds[1], 1);
    posix_spawn_file_actions_adddup2(&setup.actions, err.fds[1], 2);
    // Standard input is /dev/null, so a child that reads it sees the end of file at once.
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&setup.actions, cwd.c_str());
    // The child starts with default signal handling and nothing blocked,
    // whatever the test runner set up.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::map<std::string, std::string> merged;
    // The test's own environment comes first, then env entries override it by name; the map also
    // sorts the result by name.
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::size_t eq = entry.find('=');
        if (eq != std::string::npos)
            merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : env)
        merged[name] = value;
    std::vector<std::string> envText;
    for (const auto& [name, value] : merged)
        envText.push_back(name + "=" + value);
    // envp points into envText, and argv into argText, so both must outlive the spawn.
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // argv[0] is the program path itself.
    std::vector<std::string> argText{program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn takes program as a path with no PATH search, and it returns an error number
    // instead of setting errno.
    int rc = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                         envp.data());
    if (rc != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
    m_pid = pid;
    // Only the read ends are taken; the write ends are closed when the Pipe objects are destroyed.
    int outFd = out.Take(0);
    int errFd = err.Take(0);
    // The readers capture this, so the object must stay in place until they are joined.
    m_outReader = std::thread([this, outFd] { ReadAll(outFd, true); });
    m_errReader = std::thread([this, errFd] { ReadAll(errFd, false); });
}

ChildProcess::~ChildProcess()
{
    // A child already reaped by Wait is not signalled, since its pid may already belong to another
    // process.
    if (!m_reaped && m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    // The readers end once the killed child's ends of the pipes close.
    if (m_outReader.joinable())
        m_outReader.join();
    if (m_errReader.joinable())
        m_errReader.join();
}

void ChildProcess::ReadAll(int fd, bool isStdout)
{
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried; 0 or any other error ends reading.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // a terminal's side reads EIO once the child's side is closed
        // The lock is taken per chunk, so WaitForLine can scan between chunks.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!isStdout) {
            m_errors.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // Bytes after the last newline wait in m_partial: "a\nb" gives the line "a" and keeps "b".
        m_partial.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = m_partial.find('\n')) != std::string::npos) {
            m_lines.push_back(m_partial.substr(0, end));
            m_partial.erase(0, end + 1);
        }
        // Waiters are woken even when no whole line arrived; they then only rescan new lines.
        m_changed.notify_all();
    }
    ::close(fd);
    if (isStdout) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A last line without a newline still counts once the output ends.
        if (!m_partial.empty())
            m_lines.push_back(m_partial);
        m_partial.clear();
        m_outClosed = true;
        m_changed.notify_all();
    }
}

bool ChildProcess::WaitForLine(const std::function<bool(const std::string&)>& match,
                               std::chrono::seconds bound)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // checked carries over between wake-ups, so each line is matched only once.
    std::size_t checked = 0;
    auto found = [&] {
        for (; checked < m_lines.size(); ++checked) {
            if (match(m_lines[checked]))
                return true;
        }
        return false;
    };
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!found()) {
        // Once the output has ended without a match, no later line can come.
        if (m_outClosed)
            return false;
        // On timeout, lines that arrived just before it are still checked once more.
        if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout)
            return found();
    }
    return true;
}

int ChildProcess::Wait(std::chrono::seconds bound)
{
    if (m_reaped)
        return m_status;
    auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    for (;;) {
        // WNOHANG lets the loop check the deadline every 20 ms; poll with no descriptors serves as
        // the sleep.
        pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid)
            break;
        // Past the bound the child is killed and reaped, and the result is -1 instead of its real
        // status.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_reaped = true;
            m_status = -1;
            m_outReader.join();
            m_errReader.join();
            return m_status;
        }
        ::poll(nullptr, 0, 20);
    }
    m_reaped = true;
    // Example: exit(3) gives 3, and death by SIGKILL (9) gives 137.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    m_outReader.join();
    m_errReader.join();
    return m_status;
}

void ChildProcess::Signal(int signal)
{
    // Does nothing once Wait has reaped the child.
    if (!m_reaped && m_pid > 0)
        ::kill(m_pid, signal);
}

std::vector<std::string> ChildProcess::Lines() const
{
    // Returns a copy made under the lock, so the caller can use it while the readers keep
    // appending.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

std::string ChildProcess::Errors() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errors;
}
