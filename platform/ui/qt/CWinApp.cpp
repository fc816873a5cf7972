/*
 * Keeps the application object in a file-wide pointer and drives its life. AfxWinMain creates the
 * toolkit application if none exists and calls InitInstance. It runs the event loop only when
 * InitInstance succeeds, then calls ExitInstance and deletes the toolkit application. The most
 * recently constructed CWinApp is the one AfxGetApp returns. DisplayAvailable decides from
 * environment variables alone whether a windowing platform can be reached.
 */
#include "platform/ui/CWinApp.h"

#include "platform/ui/CWnd.h"
#include "platform/ui/qt/QtIcon.h"
#include "platform/ui/qt/QtResources.h"

#include <QApplication>
#include <QFont>
#include <cstdlib>
#include <string_view>

namespace {
CWinApp* g_app = nullptr;
}

// A null name falls back to a fixed default, so m_pszAppName is never null.
CWinApp::CWinApp(const char* appName) : m_pszAppName(appName ? appName : "Skarrow")
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    // Clears the pointer only while it is still current, so destroying an older object does not
    // unregister a newer one.
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

HICON CWinApp::LoadIcon(UINT id) const
{
    return platform::ui::QtResources::Icon(static_cast<int>(id));
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CWnd* AfxGetMainWnd()
{
    return g_app ? g_app->m_pMainWnd : nullptr;
}

void AfxEnableControlContainer() {}

namespace platform::ui {

void EnsureApplication(int& argc, char** argv)
{
    if (QApplication::instance() != nullptr)
        return;
    auto* app = new QApplication(argc, argv);
    app->setApplicationName(QStringLiteral("Skarrow"));
    // Message boxes and file choosers use the application font: one that
    // carries Chinese.
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("Droid Sans Fallback"), font.family()});
    QApplication::setFont(font);
    // A missing icon resource leaves the toolkit's default window icon.
    if (HICON icon = QtResources::Icon(128))
        QApplication::setWindowIcon(icon->icon);
}

bool DisplayAvailable()
{
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    // QT_QPA_PLATFORM may list fallbacks ("wayland;xcb"): any usable one will do.
    const char* platforms = std::getenv("QT_QPA_PLATFORM");
    // With no platform chosen, either an X display or a Wayland display variable is enough.
    if (platforms == nullptr || *platforms == '\0')
        return set("DISPLAY") || set("WAYLAND_DISPLAY");
    std::string_view rest(platforms);
    while (!rest.empty()) {
        std::size_t cut = rest.find(';');
        std::string_view name = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        // Options after ':' are ignored and any plugin named "wayland..." counts as Wayland; e.g.
        // "wayland-egl;xcb" with only DISPLAY set fails the first entry and succeeds on the
        // second.
        std::string_view plugin = name.substr(0, name.find(':'));
        if (plugin == "xcb") {
            if (set("DISPLAY"))
                return true;
        } else if (plugin.substr(0, 7) == "wayland") {
            if (set("WAYLAND_DISPLAY"))
                return true;
        } else if (!plugin.empty()) {
            return true; // offscreen, minimal, vnc, eglfs, linuxfb: no server needed
        }
    }
    // Reached when every entry needs a display variable that is unset, or when the list holds only
    // empty entries such as ";;".
    return false;
}

} // namespace platform::ui

int AfxWinMain(int argc, char** argv)
{
    // QApplication keeps a reference to argc, so it has to stay valid for the application's
    // lifetime; a local would dangle.
    static int s_argc;
    s_argc = argc;
    platform::ui::EnsureApplication(s_argc, argv);
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return 1;
    int status;
    if (!app->InitInstance()) {
        status = app->ExitInstance();
    } else {
        QApplication::exec();
        status = app->ExitInstance();
    }
    // The toolkit application is deleted here, after ExitInstance, whether this call or an earlier
    // one created it.
    delete QApplication::instance();
    return status;
}
