// The window program's entry: opens the main window; the program ends when
// it closes (the terminal's entry is CommandLine).
#pragma once

// Runs the window program; returns the process exit status.
int RunGui(int argc, char** argv);
