// Takes the README's pictures of the real windows: the main window in the
// middle of a crawl (real crawl thread, fixture forum on loopback) and the
// options dialog. Not a test; run it by hand:
//   QT_QPA_PLATFORM=offscreen build/tests/gui/gui_screenshots docs
#include "app/CTolmApp.h"
#include "app/CTolmDlg.h"
#include "config/CTolmConfigDlg.h"
#include "crawl/GrabThreadProc.h"
#include "crawl/PageLoad.h"
#include "gui/GuiWait.h"
#include "platform/files/Files.h"
#include "platform/ui/qt/QtBridge.h"
#include "support/FixtureForum.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

bool StatusHas(CTolmDlg& dlg, const char* text)
{
    for (int i = 0; i < dlg.m_listStatus.GetCount(); ++i) {
        CString line;
        dlg.m_listStatus.GetLine(i, line);
        if (line.Find(text) >= 0)
            return true;
    }
    return false;
}

bool Save(QWidget* window, const std::filesystem::path& file)
{
    QPixmap picture = window->grab();
    if (picture.isNull() || !picture.save(QString::fromStdString(file.string()), "PNG")) {
        std::fprintf(stderr, "could not write %s\n", file.string().c_str());
        return false;
    }
    std::printf("%s (%dx%d)\n", file.string().c_str(), picture.width(), picture.height());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::filesystem::path out = argc > 1 ? argv[1] : "docs";
    std::filesystem::create_directories(out);
    out = std::filesystem::absolute(out);

    static int qtArgc = 1;
    platform::ui::EnsureApplication(qtArgc, argv);
    CTolmApp app;

    // The program folder (config.ini) and the save folder: temporary.
    TempDir program;
    std::string module = program.text() + "\\skarrow";
    platform::SetModuleFileNameOverride(module.c_str());
    std::filesystem::current_path(program.path());
    // A save folder relative to the current directory keeps the pictures'
    // paths short.
    std::filesystem::create_directory(program.path() / "论坛存档");
    WriteFileBytes(program / "config.ini", "[general]\r\nsave_dir=论坛存档\r\nonly_lz=1\r\n"
                                           "dw_image=1\r\nskip_without_lz=1\r\n[advanced]\r\n"
                                           "create_dir=1\r\nlocal_style=1\r\n");

    // A long thread whose eighth page answers late: the crawl is caught in
    // the middle.
    crawl::SetPageStallSeconds(30);
    FixtureForum forum;
    FixtureForum::Thread thread;
    thread.pages = 12;
    thread.stalledPages = {8};
    forum.AddThread(thread);
    FixtureForum::Thread other;
    other.id = "7788";
    other.title = "老照片里的城南旧事";
    other.pages = 3;
    forum.AddThread(other);

    CTolmDlg dlg;
    if (!dlg.Create())
        return 1;
    QWidget* window = platform::ui::WidgetOf(dlg);
    auto* edit = window->findChild<QLineEdit*>(QString::number(IDC_URL));
    auto* add = window->findChild<QPushButton*>(QString::number(IDC_ADD_TASK));
    for (const std::string& url : {forum.PageUrl("5120", 1), forum.PageUrl("7788", 1)}) {
        edit->setText(QString::fromStdString(url));
        QTest::mouseClick(add, Qt::LeftButton);
    }
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    bool caught = gui::WaitFor([&] { return StatusHas(dlg, "抓取第 7 页"); }, 30000);
    QTest::qWait(200);
    bool ok = caught && Save(window, out / "main-window.png");

    // The options dialog above it, as the settings file above fills it.
    CTolmConfigDlg options;
    if (options.Create(&dlg)) {
        QTest::qWait(100);
        ok = Save(platform::ui::WidgetOf(options), out / "options.png") && ok;
        options.DestroyWindow();
    }

    // Stop the crawl and close, as the user would.
    window->close();
    dlg.DestroyWindow();
    platform::SetModuleFileNameOverride(nullptr);
    return ok ? 0 : 1;
}
