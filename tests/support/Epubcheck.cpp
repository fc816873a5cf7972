/*
 * Runs epubcheck under java through a shell pipe, collecting its combined output and exit status.
 */
#include "support/Epubcheck.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

bool RunEpubcheck(const std::string& path, int& status, std::string& report, std::string& why)
{
    const char* jar = "/usr/share/java/epubcheck.jar";
    // Both the jar and java are checked first, so a missing tool gives a reason instead of a
    // failed command.
    if (!std::filesystem::exists(jar) || std::system("command -v java >/dev/null 2>&1") != 0) {
        why = "epubcheck is not installed (scripts/setup.sh installs it)";
        return false;
    }
    // The path is a temporary folder of the test's own making: no quotes in it.
    const std::string command = std::string("java -jar ") + jar + " '" + path + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        why = "cannot run java";
        return false;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        report.append(buffer, n);
    const int result = ::pclose(pipe);
    // A child ended by a signal has no exit status, so status becomes -1.
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return true;
}
