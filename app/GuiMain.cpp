#include "app/GuiMain.h"

#include "app/CTolmApp.h"

// The one application object.
CTolmApp theApp;

int RunGui(int argc, char** argv)
{
    return AfxWinMain(argc, argv);
}
