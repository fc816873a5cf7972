// A program started for a test, with its standard output read line by line
// as it comes and its standard error collected. Waits are bounded (a safety
// net for a broken program, not a measurement). The child is killed and
// reaped in the destructor if it still runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ChildProcess {
public:
    // Starts program with args in folder cwd; env entries are added to (or
    // replace) the test's own environment. stderrTerminal: standard error is
    // a pseudo-terminal (read as Errors()) instead of a pipe.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& cwd, const std::map<std::string, std::string>& env,
                 bool stderrTerminal = false);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Waits until a line of standard output satisfies match; false when the
    // output ended or the bound passed first.
    bool WaitForLine(const std::function<bool(const std::string&)>& match,
                     std::chrono::seconds bound = std::chrono::seconds(60));
    // Waits for the end; the exit status, 128 + N for a death by signal N,
    // -1 when the bound passed (the child is then killed).
    int Wait(std::chrono::seconds bound = std::chrono::seconds(120));
    void Signal(int signal);

    // Lines of standard output so far (without line ends).
    std::vector<std::string> Lines() const;
    std::string Errors() const;

private:
    void ReadAll(int fd, bool isStdout);

    int m_pid = -1;
    int m_status = -1;
    bool m_reaped = false;
    std::thread m_outReader;
    std::thread m_errReader;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::string m_partial;
    std::string m_errors;
    bool m_outClosed = false;
};
