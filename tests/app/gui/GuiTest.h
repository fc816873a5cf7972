// What the window tests share: the toolkit's application (offscreen), a
// program folder of their own (config.ini lives there) as current
// directory, a home of their own, message boxes, file choosers and the
// desktop's "open" answered by the test, and small helpers to type, press
// keys and wait for the user-interface thread.
#pragma once

#include "GuiWait.h"
#include "app/gui/Desktop.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gui {

// A box the window showed.
struct ShownBox {
    QMessageBox::Icon icon;
    std::string title;
    std::string text;
    QMessageBox::StandardButtons buttons;
};

// Types text into a widget: ASCII as key presses, other characters (Chinese)
// as an input method commits them.
void Type(QWidget* widget, const QString& text);
// A widget's text as UTF-8.
std::string Text(const QString& text);

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Boxes shown so far.
    std::vector<ShownBox> Boxes();
    // The answer to the next question boxes (Yes/No ones); Ok boxes are
    // always answered Ok.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // The folder and file choosers' next answer (empty: cancel), the titles
    // and start folders they were opened with.
    QString folderAnswer;
    QString fileAnswer;
    std::vector<std::string> chooserTitles;
    std::vector<std::string> chooserStarts;
    // Local paths the desktop was asked to open.
    std::vector<std::string> Opened();
    // Runs while a box is up (to check what the window shows then).
    std::function<void(const ShownBox&)> onBox;

    // config.ini of the program folder.
    std::filesystem::path ConfigPath() const { return program / "config.ini"; }
    void WriteConfig(const std::string& text);
    // config.ini where a program that is not portable keeps it.
    std::filesystem::path UserConfigPath() const { return home / ".config/skarrow/config.ini"; }

    TempDir program;
    TempDir home; // $HOME of the test
    std::filesystem::path previousDir;

private:
    std::mutex m_mutex;
    std::vector<ShownBox> m_boxes;
    std::vector<std::string> m_opened;
    ScopedEnv m_env;
};

} // namespace gui
