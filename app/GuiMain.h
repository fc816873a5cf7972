// The window program's entry: runs the application object, which opens the
// main dialog (the terminal's entry is CommandLine).
#pragma once

// Runs the window program; returns the process exit status.
int RunGui(int argc, char** argv);
