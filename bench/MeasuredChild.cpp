/*
 * Runs a program under a fresh copy of this executable and collects its wall time, CPU time, exit
 * status and peak memory. Run prepares the launcher's arguments, the output file, /dev/null and a
 * close-on-exec pipe before forking, then the child moves them onto descriptors 0 to 3 and execs
 * the launcher. LauncherMain, inside that launcher, forks and execs the program, waits for it with
 * wait4 and writes one line of five numbers to descriptor 3. Run reads the pipe to end of file,
 * reaps the launcher and parses the line, so both sides must agree on the field order.
 */
#include "MeasuredChild.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The descriptor on which the launcher reports.
constexpr int kReportFd = 3;

// Joins the two parts of a timeval, e.g. {2, 500000} gives 2.5.
double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Retries when a signal interrupts wait4; any other failure returns -1 with status and usage left
// as the caller set them.
pid_t WaitFor(pid_t pid, int* status, rusage* usage)
{
    pid_t waited;
    do {
        waited = ::wait4(pid, status, 0, usage);
    } while (waited < 0 && errno == EINTR);
    return waited;
}

std::string SelfPath()
{
    char path[4096];
    // readlink writes no terminating NUL, so the string is built from the returned length; on
    // failure the empty result makes Run give up.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

MeasuredChild::Result MeasuredChild::Run(const std::vector<std::string>& argv,
                                         const std::string& workDir, const std::string& outputPath)
{
    Result result;
    const std::string launcher = SelfPath();
    // Returns the default Result: started false, exitStatus -1, zero times.
    if (argv.empty() || launcher.empty())
        return result;
    // Everything the child needs is prepared before the fork: between fork
    // and exec only async-signal-safe calls are made (the parent runs
    // server threads).
    std::vector<std::string> all = {launcher, kLauncherFlag};
    all.insert(all.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (const std::string& arg : all)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // All three descriptors are close-on-exec; dup2 clears that flag on its copies, so only
    // descriptors 0 to 3 reach the launcher, and forks from other threads inherit none of them.
    const int out = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        return result;
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int report[2];
    if (in < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        ::close(out);
        if (in >= 0)
            ::close(in);
        return result;
    }

    // The child exits 126 if its setup fails and 127 if exec fails; in both cases no report is
    // written, the pipe yields nothing and started stays false.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(workDir.c_str()) != 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(out, 2) < 0 || ::dup2(report[1], kReportFd) < 0)
            ::_exit(126);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(in);
    ::close(report[1]);
    if (pid < 0) {
        ::close(report[0]);
        return result;
    }
    // The write end was closed above, so once the launcher exits read returns 0 and the loop ends
    // instead of blocking.
    std::string text;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    rusage ignored{};
    // The launcher's own usage is ignored; the program's figures come in the report.
    WaitFor(pid, &status, &ignored);
    int started = 0;
    // started is set only when all five fields parse, e.g. "1 0 0.512000 0.498000 20480" gives
    // exit 0 and 20480 KiB.
    if (std::sscanf(text.c_str(), "%d %d %lf %lf %ld", &started, &result.exitStatus,
                    &result.wallSeconds, &result.cpuSeconds, &result.peakRssKiB) == 5)
        result.started = started != 0;
    return result;
}

int MeasuredChild::LauncherMain(int argc, char** argv)
{
    // argv[1] is the flag, so at least a program path must follow.
    if (argc < 3)
        return 2;
    // The program must not inherit the report descriptor.
    ::fcntl(kReportFd, F_SETFD, FD_CLOEXEC);
    // Taken before the fork, so wall time includes forking and exec.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(argv[2], argv + 2);
        ::_exit(127);
    }
    // These values are reported when fork or wait4 fails.
    int exitStatus = -1;
    double cpu = 0;
    long rss = 0;
    if (pid > 0) {
        int status = 0;
        rusage usage{};
        if (WaitFor(pid, &status, &usage) == pid) {
            // A program killed by signal 9 reports 137.
            if (WIFEXITED(status))
                exitStatus = WEXITSTATUS(status);
            else if (WIFSIGNALED(status))
                exitStatus = 128 + WTERMSIG(status);
            cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
            rss = usage.ru_maxrss;
        }
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The first field is 1 whenever fork succeeded, even if exec then failed and the exit status
    // is 127.
    const std::string line = std::to_string(pid > 0 ? 1 : 0) + " " + std::to_string(exitStatus) +
                             " " + std::to_string(wall) + " " + std::to_string(cpu) + " " +
                             std::to_string(rss) + "\n";
    // A short write returns 1, and Run then cannot parse a full line.
    const ssize_t written = ::write(kReportFd, line.data(), line.size());
    return written == static_cast<ssize_t>(line.size()) ? 0 : 1;
}
