#include "GuiTest.h"

#include "app/gui/Application.h"
#include "platform/files/Files.h"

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
        // Left for the process's end: the toolkit's own statics go before
        // a static application's destructor would run.
        auto* app = new QApplication(argc, argv);
        SetUpApplication(*app);
        // The windows' tests end their windows themselves.
        QApplication::setQuitOnLastWindowClosed(false);
    }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace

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

std::string Text(const QString& text)
{
    return text.toStdString();
}

void GuiTest::SetUp()
{
    (void)g_environment;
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

    Desktop().ask = [this](QWidget*, const Box& box) {
        ShownBox shown{box.icon, Text(box.title), Text(box.text), box.buttons};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_boxes.push_back(shown);
        }
        if (onBox)
            onBox(shown);
        return box.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : answer;
    };
    Desktop().chooseFolder = [this](QWidget*, const QString& title, const QString& start) {
        chooserTitles.push_back(Text(title));
        chooserStarts.push_back(Text(start));
        return folderAnswer;
    };
    Desktop().chooseFile = [this](QWidget*, const QString& title, const QString& start) {
        chooserTitles.push_back(Text(title));
        chooserStarts.push_back(Text(start));
        return fileAnswer;
    };
    Desktop().open = [this](const QUrl& url) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_opened.push_back(Text(url.toLocalFile()));
        return true;
    };
}

void GuiTest::TearDown()
{
    // Nothing of a test may stay up for the next one.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            ADD_FAILURE() << "window left open: " << w->objectName().toStdString();
    }
    ResetDesktop();
    platform::SetModuleFileNameOverride(nullptr);
    std::filesystem::current_path(previousDir);
    Pump();
}

std::vector<ShownBox> GuiTest::Boxes()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boxes;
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
