#include "GuiTest.h"

#include "app/CTolmApp.h"
#include "crawl/GrabThreadProc.h"
#include "platform/files/Files.h"
#include "platform/ui/CListBox.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/Shell.h"
#include "platform/ui/qt/QtBridge.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include <filesystem>

namespace gui {

namespace {

// The application the windows need, made once for the whole test program
// (after the test list was read, so listing tests needs no display).
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_gui";
        static char* argv[] = {name, nullptr};
        platform::ui::EnsureApplication(argc, argv);
        // The program's application object (icon, caption of the
        // framework's own message boxes).
        static CTolmApp app;
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace

QWidget* Control(const CWnd& dialog, int id)
{
    QWidget* window = platform::ui::WidgetOf(dialog);
    if (window == nullptr)
        return nullptr;
    return window->findChild<QWidget*>(QString::number(id));
}

void Type(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(widget, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

std::string ControlText(const CWnd& dialog, int id)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    return text.str();
}

void GuiTest::SetUp()
{
    (void)g_environment;
    platform::ui::SetDefaultListBoxCapacity(32000);
    // A home of the test's own: nothing reaches the real settings or log.
    m_env.Set("HOME", home.path().string());
    m_env.Set("XDG_CONFIG_HOME", std::nullopt);
    m_env.Set("XDG_STATE_HOME", std::nullopt);
    // The program lives in a folder of this test; a config.ini written there
    // (WriteConfig) makes it portable.
    std::string module = program.text() + "/skarrow";
    platform::SetModuleFileNameOverride(module.c_str());
    previousDir = std::filesystem::current_path();
    std::filesystem::current_path(program.path());

    platform::ui::SetMessageBoxHook([this](const platform::ui::MessageBoxCall& call) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_boxes.push_back(call);
        }
        if (onBox)
            onBox(call);
        return (call.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
    platform::ui::SetFolderBrowserHook([this](const std::string& title, const std::string& start) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_titles.push_back(title);
        m_starts.push_back(start);
        return m_folderAnswer;
    });
    platform::ui::SetShellOpenHook([this](const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_opened.push_back(path);
        return true;
    });
}

void GuiTest::TearDown()
{
    // Nothing of a test may stay up for the next one.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            ADD_FAILURE() << "window left open: " << w->objectName().toStdString();
    }
    platform::ui::SetMessageBoxHook({});
    platform::ui::SetFolderBrowserHook({});
    platform::ui::SetShellOpenHook({});
    platform::SetModuleFileNameOverride(nullptr);
    std::filesystem::current_path(previousDir);
    Pump();
}

std::vector<platform::ui::MessageBoxCall> GuiTest::Boxes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boxes;
}

void GuiTest::AnswerFolderBrowser(std::optional<std::string> answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folderAnswer = std::move(answer);
}

std::vector<std::string> GuiTest::BrowserTitles()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_titles;
}

std::vector<std::string> GuiTest::BrowserStarts()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_starts;
}

std::vector<std::string> GuiTest::Opened()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_opened;
}

void GuiTest::WriteConfig(const std::string& text)
{
    WriteFileBytes(ConfigPath(), text);
}

} // namespace gui
