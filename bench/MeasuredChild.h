// Runs one program as a child process and measures it: wall time from the
// start to the end of the child, its CPU time and its peak resident memory
// as the kernel accounts them for it (wait4's rusage).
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
};
