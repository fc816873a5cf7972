// What the window tests share: the toolkit's application (offscreen), a
// program folder of their own (config.ini lives there) as current
// directory, message boxes, folder browser and shell answered by the test,
// and small helpers to find controls and wait for the user-interface thread.
#pragma once

#include "GuiWait.h"
#include "platform/ui/MessageBox.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CWnd;

namespace gui {

// The control id of a dialog's window, as a widget.
QWidget* Control(const CWnd& dialog, int id);
template <class W> W* ControlAs(const CWnd& dialog, int id)
{
    return qobject_cast<W*>(Control(dialog, id));
}
// Types text into a widget: ASCII as key presses, other characters (Chinese)
// as an input method commits them.
void Type(QWidget* widget, const QString& text);

// The text of a control, as the system sees it.
std::string ControlText(const CWnd& dialog, int id);

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Message boxes shown so far.
    std::vector<platform::ui::MessageBoxCall> Boxes();
    // The folder chooser's next answer (POSIX UTF-8 path; nothing = cancel)
    // and the titles it was opened with.
    void AnswerFolderBrowser(std::optional<std::string> answer);
    std::vector<std::string> BrowserTitles();
    // The folders it opened at (POSIX UTF-8).
    std::vector<std::string> BrowserStarts();
    // Folders the shell was asked to open (absolute POSIX UTF-8 paths).
    std::vector<std::string> Opened();
    // Runs while a message box is up (to check what the window shows then).
    std::function<void(const platform::ui::MessageBoxCall&)> onBox;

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
    std::vector<platform::ui::MessageBoxCall> m_boxes;
    std::optional<std::string> m_folderAnswer;
    std::vector<std::string> m_titles;
    std::vector<std::string> m_starts;
    ScopedEnv m_env;
    std::vector<std::string> m_opened;
};

} // namespace gui
