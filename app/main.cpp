// Entry point: the command line runs without ever starting the GUI toolkit;
// everything else opens the main window.
#include "app/cli/CommandLine.h"
#include "app/gui/GuiMain.h"

#include <csignal>

int main(int argc, char** argv)
{
    // A file grown past the size limit fails its write with EFBIG, reported
    // like any write error (a full disk), instead of ending the program with
    // pages and pictures half written.
    std::signal(SIGXFSZ, SIG_IGN);
    if (IsCommandLineInvocation(argc, argv))
        return RunCommandLine(argc, argv);
    return RunGui(argc, argv);
}
