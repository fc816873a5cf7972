// The application object: starts the main dialog.
#pragma once

// Runs the window program; returns the process exit status.
int RunGui(int argc, char** argv);
