// The command-line front end: skarrow --grab URL..., --help, --version.
#pragma once

// True when the arguments ask for the command line rather than the window.
bool IsCommandLineInvocation(int argc, char** argv);
// Runs it; returns the process exit status (0 ok, 1 a task failed, 2 usage).
int RunCommandLine(int argc, char** argv);
