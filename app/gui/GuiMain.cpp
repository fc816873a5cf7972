#include "app/gui/GuiMain.h"

#include "app/gui/Application.h"
#include "app/gui/MainWindow.h"
#include "platform/kernel/Console.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

} // namespace

namespace gui {

bool DisplayAvailable()
{
    // QT_QPA_PLATFORM may list fallbacks ("wayland;xcb"): any usable one will do.
    const char* platforms = std::getenv("QT_QPA_PLATFORM");
    if (platforms == nullptr || *platforms == '\0')
        return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
    std::string_view rest(platforms);
    while (!rest.empty()) {
        std::size_t cut = rest.find(';');
        std::string_view name = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        std::string_view plugin = name.substr(0, name.find(':'));
        if (plugin == "xcb") {
            if (Set("DISPLAY"))
                return true;
        } else if (plugin.substr(0, 7) == "wayland") {
            if (Set("WAYLAND_DISPLAY"))
                return true;
        } else if (!plugin.empty()) {
            return true; // offscreen, minimal, vnc, eglfs, linuxfb: no server needed
        }
    }
    return false;
}

void SetUpApplication(QApplication& app)
{
    app.setApplicationName(QStringLiteral("Skarrow"));
    app.setDesktopFileName(QStringLiteral("skarrow"));
    // Windows, message boxes and file choosers use the application font:
    // one that carries Chinese.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Droid Sans Fallback"), font.family()});
    QApplication::setFont(font);
    // The theme's icon when installed, else the program's own.
    QIcon own;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        own.addFile(QStringLiteral(":/skarrow/icons/%1x%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("skarrow"), own));
    LoadQtTranslations(QLocale::system());
}

bool LoadQtTranslations(const QLocale& locale)
{
    // Qt's own texts (file chooser, context menus, standard buttons): one
    // translator for the program's life, replaced when asked again.
    static QTranslator qtbase;
    QCoreApplication::removeTranslator(&qtbase);
    if (!qtbase.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&qtbase);
}

} // namespace gui

int RunGui(int argc, char** argv)
{
    // Without a display the toolkit would abort; say what to do instead.
    if (!gui::DisplayAvailable()) {
        std::string message = platform::ToConsole(
            "skarrow: 没有可用的图形界面（DISPLAY 和 WAYLAND_DISPLAY 都未设置），无法打开窗口。\n"
            "不开窗口抓取请用: skarrow --grab 帖子地址...\n");
        std::fputs(message.c_str(), stderr);
        return 2;
    }
    static int s_argc;
    s_argc = argc;
    QApplication app(s_argc, argv);
    gui::SetUpApplication(app);
    gui::MainWindow window;
    // Every argument is an address for the task list (what the desktop
    // entry's %U gives); the toolkit's own options are gone by now.
    QStringList addresses;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].isEmpty())
            addresses << arguments[i];
    }
    for (const QString& address : addresses)
        window.tasks.Append(address);
    window.show();
    return QApplication::exec();
}
