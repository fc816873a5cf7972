#include "app/CommandLine.h"

#include <cstdio>
#include <cstring>

// Placeholder until the crawl lands: only --help and --version.
bool IsCommandLineInvocation(int argc, char** argv)
{
    return argc > 1 && argv[1][0] == '-';
}

int RunCommandLine(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("skarrow 1.0 beta3");
        return 0;
    }
    std::puts("usage: skarrow [--grab URL...] [--help] [--version]");
    return argc > 1 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
}
