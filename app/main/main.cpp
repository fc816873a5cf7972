// Entry point: the command line runs without ever starting the GUI toolkit;
// everything else opens the main window.
#include "app/CommandLine.h"
#include "app/GuiMain.h"

int main(int argc, char** argv)
{
    if (IsCommandLineInvocation(argc, argv))
        return RunCommandLine(argc, argv);
    return RunGui(argc, argv);
}
