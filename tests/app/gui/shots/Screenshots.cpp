// Takes the README's pictures of the real windows: the main window in the
// middle of a crawl (real crawl thread, fixture forum on loopback: one task
// finished, one failed, one running, one waiting) and the options dialog.
// Not a test; run it by hand, once per scale:
//   QT_QPA_PLATFORM=offscreen build/tests/app/gui/gui_screenshots docs
//   QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1.5 build/tests/app/gui/gui_screenshots docs
// Pictures at a scale other than 1 are named NAME@<scale>x.png.
#include "app/gui/Application.h"
#include "app/gui/Desktop.h"
#include "app/gui/GuiWait.h"
#include "app/gui/MainWindow.h"
#include "app/gui/OptionsDialog.h"
#include "core/crawl/PageLoad.h"
#include "platform/files/Files.h"
#include "support/FixtureForum.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <filesystem>

namespace {

bool Save(QWidget* window, const std::filesystem::path& folder, const std::string& name)
{
    QPixmap picture = window->grab();
    const qreal scale = picture.devicePixelRatio();
    // Built with QString: g++ 12 at -O2 warns falsely (-Wrestrict) on a
    // std::string made of "@" + text + "x".
    QString file = QString::fromStdString(name);
    if (scale != 1.0)
        file += QStringLiteral("@") + QString::number(scale) + QStringLiteral("x");
    const std::filesystem::path path = folder / (file + QStringLiteral(".png")).toStdString();
    if (picture.isNull() || !picture.save(QString::fromStdString(path.string()), "PNG")) {
        std::fprintf(stderr, "could not write %s\n", path.string().c_str());
        return false;
    }
    std::printf("%s (%dx%d)\n", path.string().c_str(), picture.width(), picture.height());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path out = argc > 1 ? argv[1] : "docs";
    std::filesystem::create_directories(out);
    out = std::filesystem::absolute(out);

    static int qtArgc = 1;
    QApplication app(qtArgc, argv);
    gui::SetUpApplication(app);

    // The program folder (config.ini) and the save folder: temporary.
    TempDir program;
    std::string module = program.text() + "/skarrow";
    platform::SetModuleFileNameOverride(module.c_str());
    std::filesystem::current_path(program.path());
    std::filesystem::create_directory(program.path() / "论坛存档");
    WriteFileBytes(program / "config.ini", "[general]\r\nsave_dir=论坛存档\r\nonly_lz=1\r\n"
                                           "dw_image=1\r\nskip_without_lz=1\r\n[advanced]\r\n"
                                           "create_dir=1\r\nlocal_style=1\r\nconnections=1\r\n");

    // A short thread that finishes, an address the forum does not know, a
    // long thread whose eighth page answers late (the crawl is caught
    // there) and a thread still waiting.
    crawl::SetPageStallSeconds(30);
    FixtureForum forum;
    FixtureForum::Thread shortThread;
    shortThread.id = "7788";
    shortThread.title = "老照片里的城南旧事";
    shortThread.pages = 2;
    shortThread.pictures[1] = {{"lane.jpg"}};
    forum.AddThread(shortThread);
    FixtureForum::Thread longThread;
    longThread.pages = 12;
    longThread.stalledPages = {8};
    forum.AddThread(longThread);

    gui::MainWindow window;
    window.resize(860, 600);
    window.show();
    for (const std::string& url : {forum.PageUrl("7788", 1), forum.MissingUrl(),
                                   forum.PageUrl("5120", 1), forum.PageUrl("6001", 1)}) {
        window.url->setText(QString::fromStdString(url));
        QTest::mouseClick(window.addTask, Qt::LeftButton);
    }
    QTest::mouseClick(window.startStop, Qt::LeftButton);
    const bool caught = gui::WaitFor(
        [&] { return window.tasks.rowCount() > 2 && window.tasks.At(2).page == 7; }, 30000);
    QTest::qWait(300);
    bool ok = caught && Save(&window, out, "main-window");

    // The options dialog above it, as the settings file above fills it.
    {
        gui::OptionsDialog options(&window);
        options.show();
        QTest::qWait(200);
        ok = Save(&options, out, "options") && ok;
    }

    // Stop the crawl and close, as the user would (the question answered).
    gui::Desktop().ask = [](QWidget*, const gui::Box&) { return QMessageBox::Yes; };
    window.close();
    platform::SetModuleFileNameOverride(nullptr);
    return ok ? 0 : 1;
}
