// Runs one program as a child process and measures it: wall time from the
// start to the end of the child, its CPU time and its peak resident memory
// as the kernel accounts them for it (wait4's rusage).
//
// The peak memory of a forked child counts what it held before it replaced
// itself with the program, i.e. a copy of the forking process. So the child
// is started from a small launcher (this benchmark's own program, started
// afresh with --measure-child), which forks and measures the program and
// reports back through a pipe.
#pragma once

#include <string>
#include <vector>

class MeasuredChild {
public:
    struct Result {
        bool started = false;
        int exitStatus = -1; // exit code; 128 + signal when killed
        double wallSeconds = 0;
        double cpuSeconds = 0; // user + system
        long peakRssKiB = 0;   // ru_maxrss
    };

    // argv[0] is the program's path. The child runs in workDir with its
    // standard output and error going to outputPath (created or emptied)
    // and standard input from /dev/null.
    static Result Run(const std::vector<std::string>& argv, const std::string& workDir,
                      const std::string& outputPath);

    // The launcher's side: main() hands over when its first argument is
    // kLauncherFlag; argv[2] on are the program and its arguments. Returns
    // the launcher's exit status.
    static constexpr const char* kLauncherFlag = "--measure-child";
    static int LauncherMain(int argc, char** argv);
};
