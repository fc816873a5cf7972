#include "app/GuiMain.h"

#include "app/CTolmApp.h"
#include "platform/kernel/Console.h"
#include "platform/ui/CWinApp.h"

#include <cstdio>

// The one application object.
CTolmApp theApp;

int RunGui(int argc, char** argv)
{
    // Without a display the toolkit would abort; say what to do instead.
    if (!platform::ui::DisplayAvailable()) {
        std::string message = platform::ToConsole(
            "skarrow: 没有可用的图形界面（DISPLAY 和 WAYLAND_DISPLAY 都未设置），无法打开窗口。\n"
            "不开窗口抓取请用: skarrow --grab 帖子地址...\n");
        std::fputs(message.c_str(), stderr);
        return 2;
    }
    // Every argument is an address for the task list (what the desktop
    // entry's %U gives); the toolkit's own options start with '-' and never
    // get here.
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr && argv[i][0] != '\0')
            theApp.m_arrStartTasks.Add(platform::FromConsole(argv[i]).c_str());
    }
    return AfxWinMain(argc, argv);
}
