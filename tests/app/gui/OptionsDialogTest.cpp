// The options dialog driven by clicks and keys: what it shows from
// config.ini, the enabling rules, the folder and cookie-file choosers, what
// confirm writes, what cancel leaves, and the number field.
#include "GuiTest.h"

#include "app/gui/OptionsDialog.h"
#include "platform/files/Files.h"
#include "platform/files/Profile.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <map>

namespace {

using gui::OptionsDialog;

// Fixture holding at most one OptionsDialog. It reads back the settings file that confirm wrote,
// using config paths, WriteConfig, Boxes and chooser answers that the tests use without declaring
// them here.
class OptionsDialogTest : public gui::GuiTest {
protected:
    // Close runs first so no dialog outlives the base fixture's teardown.
    void TearDown() override
    {
        Close();
        GuiTest::TearDown();
    }
    // Each call makes a fresh dialog, which shows the settings as they are at that moment, so
    // tests call WriteConfig before Open. A failed ASSERT here returns only from Open, not from
    // the test.
    void Open()
    {
        dlg = std::make_unique<OptionsDialog>();
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    // Does nothing when no dialog is open, so a test may call it before TearDown calls it again.
    void Close()
    {
        if (dlg) {
            dlg->hide();
            dlg.reset();
        }
    }
    // The buttons are looked up by object name; if the dialog's names change, these return null.
    QPushButton* Ok() { return dlg->findChild<QPushButton*>(QStringLiteral("ok")); }
    QPushButton* Cancel() { return dlg->findChild<QPushButton*>(QStringLiteral("cancel")); }
    // A check box is clicked on its box, where a person clicks it (its
    // middle may lie past its caption when the row is wide).
    void Click(QAbstractButton* button)
    {
        // The point 8 pixels from the left edge, halfway down, falls on the indicator rather than
        // the caption.
        if (qobject_cast<QCheckBox*>(button) != nullptr)
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        else
            QTest::mouseClick(button, Qt::LeftButton);
    }
    // Confirm and cancel only hide the dialog, so `dlg` stays valid afterwards for result() and
    // for reading its controls.
    bool Ended() { return !dlg->isVisible(); }
    // Gives each of the nine check boxes a name, used in failure messages and for loops over every
    // box.
    std::map<QCheckBox*, std::string> Names()
    {
        return {{dlg->onlyLz, "onlyLz"},
                {dlg->dwImage, "dwImage"},
                {dlg->onlyText, "onlyText"},
                {dlg->createDir, "createDir"},
                {dlg->localStyle, "localStyle"},
                {dlg->skipWithoutLz, "skipWithoutLz"},
                {dlg->wordsFilter, "wordsFilter"},
                {dlg->continueSaved, "continueSaved"},
                {dlg->epub, "epub"}};
    }

    // One value of the config.ini in use: beside the program when the test
    // put one there, else the user's; "<missing>" when absent.
    std::string Ini(const char* section, const char* key)
    {
        std::filesystem::path file =
            std::filesystem::exists(ConfigPath()) ? ConfigPath() : UserConfigPath();
        char buffer[512] = {};
        GetPrivateProfileStringA(section, key, "<missing>", buffer, sizeof(buffer),
                                 file.string().c_str());
        return buffer;
    }

    // Null before Open and after Close.
    std::unique_ptr<OptionsDialog> dlg;
};

// With neither settings file present, the dialog shows its defaults, and opening it creates no
// file.
TEST_F(OptionsDialogTest, WithoutSettingsFileShowsTheDefaults)
{
    Open();
    // No save folder set: the box is empty (the window's default applies).
    EXPECT_EQ(gui::Text(dlg->saveDir->text()), "");
    // Not beside the program: the title says where the settings go.
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("抓取选项 - ~/.config/skarrow/config.ini"));
    // Of the nine boxes, only dwImage and localStyle start ticked.
    const std::map<QCheckBox*, bool> checked = {
        {dlg->onlyLz, false},      {dlg->dwImage, true},        {dlg->onlyText, false},
        {dlg->createDir, false},   {dlg->localStyle, true},     {dlg->skipWithoutLz, false},
        {dlg->wordsFilter, false}, {dlg->continueSaved, false}, {dlg->epub, false},
    };
    for (auto [box, on] : checked)
        EXPECT_EQ(box->isChecked(), on) << Names()[box];
    EXPECT_EQ(dlg->minText->value(), 0);
    // The dependent controls start disabled because onlyLz and wordsFilter are unticked; dwImage
    // is enabled because onlyText is unticked.
    EXPECT_FALSE(dlg->skipWithoutLz->isEnabled());
    EXPECT_FALSE(dlg->minText->isEnabled());
    EXPECT_FALSE(dlg->minTextBefore->isEnabled());
    EXPECT_FALSE(dlg->minTextAfter->isEnabled());
    EXPECT_TRUE(dlg->dwImage->isEnabled());
    EXPECT_TRUE(dlg->cookiesFile->text().isEmpty());
    EXPECT_TRUE(dlg->proxy->text().isEmpty());
    // The focus is on 确定, the default button.
    EXPECT_EQ(dlg->focusWidget(), Ok());
    EXPECT_TRUE(Ok()->isDefault());
    EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
    EXPECT_FALSE(std::filesystem::exists(UserConfigPath()));
    // The labels as they always read, and the network section.
    std::vector<std::string> labels;
    // Collects every label's text so each caption is found whatever the layout.
    for (QLabel* label : dlg->findChildren<QLabel*>())
        labels.push_back(gui::Text(label->text()));
    for (const char* text : {"保存路径", "帖子字数少于", "字不抓取", "Cookie 文件", "代理服务器"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text;
}

// With no file beside the program, confirm writes the user's file and never creates one beside the
// program.
TEST_F(OptionsDialogTest, ConfirmCreatesTheUsersSettingsFile)
{
    Open();
    // Backslashes, a doubled separator and a trailing separator. The expected "~/论坛/存档" shows each
    // backslash becoming '/', the doubled separator collapsing to one and the trailing one being
    // dropped.
    dlg->saveDir->setText(QStringLiteral("~\\论坛\\\\存档\\"));
    Click(Ok());
    EXPECT_TRUE(Ended());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
    ASSERT_TRUE(std::filesystem::exists(UserConfigPath()));
    // Stored with '/' and as typed otherwise ('~' is expanded when used).
    EXPECT_EQ(Ini("general", "save_dir"), "~/论坛/存档");
    // UTF-8 with LF.
    std::string file = ReadFileBytes(UserConfigPath());
    // Searching with '\n' on both sides checks that the key sits on a whole line ending in LF.
    EXPECT_NE(file.find("\nsave_dir=~/论坛/存档\n"), std::string::npos);
    EXPECT_EQ(file.find('\r'), std::string::npos);
}

TEST_F(OptionsDialogTest, ShowsTheSettingsFileWithDependentControlsEnabled)
{
    // CRLF line ends and Windows backslashes. Every box is set opposite to its default, min_text
    // is negative, and words_filter is 2, which must still read as ticked.
    WriteConfig("[general]\r\nsave_dir=D:\\下载\\论坛\r\nonly_lz=1\r\ndw_image=0\r\n"
                "only_text=1\r\nmin_text=-3\r\nskip_without_lz=1\r\nwords_filter=2\r\n"
                "[advanced]\r\ncreate_dir=1\r\nlocal_style=0\r\ncontinue_saved=1\r\nepub=1\r\n");
    Open();
    // Backslashes of an older file are understood and shown as '/'.
    EXPECT_EQ(gui::Text(dlg->saveDir->text()), "D:/下载/论坛");
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("抓取选项"));
    // Expects each box ticked except dwImage and localStyle, the reverse of the defaults.
    for (auto [box, name] : Names())
        EXPECT_TRUE(box->isChecked() != (box == dlg->dwImage || box == dlg->localStyle)) << name;
    // A negative threshold shows as 0.
    EXPECT_EQ(dlg->minText->value(), 0);
    // skipWithoutLz is enabled because onlyLz is ticked, the three number controls because
    // wordsFilter is ticked, and dwImage is disabled because onlyText is ticked.
    EXPECT_TRUE(dlg->skipWithoutLz->isEnabled());
    EXPECT_TRUE(dlg->minText->isEnabled());
    EXPECT_TRUE(dlg->minTextBefore->isEnabled());
    EXPECT_TRUE(dlg->minTextAfter->isEnabled());
    EXPECT_FALSE(dlg->dwImage->isEnabled());
}

// A key the dialog has no control for, here connections, survives a confirm unchanged.
TEST_F(OptionsDialogTest, ConfirmKeepsKeysTheDialogDoesNotShow)
{
    WriteConfig("[general]\r\nonly_lz=1\r\n[advanced]\r\nconnections=2\r\n");
    Open();
    Click(Ok());
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Ini("advanced", "connections"), "2");
    EXPECT_EQ(Ini("general", "only_lz"), "1");
}

// Each step clicks one box and then checks which controls are enabled and which are disabled.
TEST_F(OptionsDialogTest, EnablingRulesFollowEachClickAndKeepValues)
{
    Open();
    struct Step {
        QCheckBox* click;
        std::vector<QWidget*> enabled;
        std::vector<QWidget*> disabled;
    };
    const std::vector<QWidget*> number = {dlg->minText, dlg->minTextBefore, dlg->minTextAfter};
    // The steps tick onlyLz, which enables skipWithoutLz, then tick skipWithoutLz and untick
    // onlyLz, which disables it again. wordsFilter then toggles the three number controls on and
    // off, and onlyText is clicked three times, which leaves it ticked and dwImage disabled.
    const Step steps[] = {
        {dlg->onlyLz, {dlg->skipWithoutLz}, {}}, {dlg->skipWithoutLz, {dlg->skipWithoutLz}, {}},
        {dlg->onlyLz, {}, {dlg->skipWithoutLz}}, {dlg->wordsFilter, number, {}},
        {dlg->wordsFilter, {}, number},          {dlg->onlyText, {}, {dlg->dwImage}},
        {dlg->onlyText, {dlg->dwImage}, {}},     {dlg->onlyText, {}, {dlg->dwImage}},
    };
    // Numbers the steps from 0 in failure messages.
    int n = 0;
    for (const Step& s : steps) {
        Click(s.click);
        for (QWidget* w : s.enabled)
            EXPECT_TRUE(w->isEnabled()) << "step " << n << ", " << w->objectName().toStdString();
        for (QWidget* w : s.disabled)
            EXPECT_FALSE(w->isEnabled()) << "step " << n << ", " << w->objectName().toStdString();
        ++n;
    }
    // Disabled controls kept their checks...
    EXPECT_TRUE(dlg->skipWithoutLz->isChecked());
    EXPECT_TRUE(dlg->dwImage->isChecked());
    // ...and they are saved.
    Click(Ok());
    EXPECT_TRUE(Ended());
    // skip_without_lz is 1 while only_lz is 0, so a disabled box still writes its own state.
    EXPECT_EQ(Ini("general", "skip_without_lz"), "1");
    EXPECT_EQ(Ini("general", "only_lz"), "0");
    EXPECT_EQ(Ini("general", "dw_image"), "1");
    EXPECT_EQ(Ini("general", "only_text"), "1");
}

TEST_F(OptionsDialogTest, ConfirmWritesEveryKeyInOrderEvenUnchanged)
{
    Open();
    Click(Ok());
    EXPECT_TRUE(Ended());
    // No message box was shown.
    EXPECT_TRUE(Boxes().empty());
    const std::vector<std::pair<std::string, std::string>> general = {
        {"save_dir", ""}, // none set: the window's default applies
        {"only_lz", "0"},         {"dw_image", "1"},     {"only_text", "0"},
        {"skip_without_lz", "0"}, {"words_filter", "0"}, {"min_text", "0"},
    };
    for (const auto& [key, value] : general)
        EXPECT_EQ(Ini("general", key.c_str()), value) << key;
    EXPECT_EQ(Ini("advanced", "create_dir"), "0");
    EXPECT_EQ(Ini("advanced", "local_style"), "1");
    EXPECT_EQ(Ini("advanced", "epub"), "0");

    // Written key by key in that order: a new file (the user's, no
    // config.ini being beside the program) lists them so.
    std::string file = ReadFileBytes(UserConfigPath());
    // Each search starts at the previous match, so every key must appear after the one before it
    // in the file.
    std::size_t at = 0;
    for (const char* key :
         {"[general]", "save_dir=", "only_lz=", "dw_image=", "only_text=", "skip_without_lz=",
          "words_filter=", "min_text=", "[advanced]", "create_dir=", "local_style=", "epub="}) {
        std::size_t found = file.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in\n" << file;
        at = found;
    }
}

// A settings path that exists but cannot be written makes confirm report an error and leave the
// dialog open.
TEST_F(OptionsDialogTest, ConfirmThatCannotWriteTheSettingsSaysWhichFileAndStaysOpen)
{
    // The user's config.ini is a folder: it reads as defaults and cannot be
    // written.
    std::filesystem::create_directories(UserConfigPath());
    Open();
    EXPECT_EQ(gui::Text(dlg->saveDir->text()), "");
    Click(Ok());
    // The dialog stays open after the failed write.
    EXPECT_FALSE(Ended());
    const std::vector<gui::ShownBox> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The one message names the user's settings path and carries the critical icon.
    EXPECT_NE(boxes[0].text.find(UserConfigPath().string()), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(std::filesystem::is_directory(UserConfigPath()));
}

// The file holds a comment line, an old save_dir and an unrelated section. Every control is then
// changed by typing or clicking.
TEST_F(OptionsDialogTest, ConfirmWritesWhatWasTickedAndTyped)
{
    WriteConfig("; kept\r\n[general]\r\nsave_dir=C:\\old\r\n[other]\r\nx=1\r\n");
    Open();
    // Selects the old path first so the typed text replaces it instead of adding to it.
    dlg->saveDir->selectAll();
    gui::Type(dlg->saveDir, QStringLiteral("/srv/帖子 存档"));
    Click(dlg->onlyLz);
    // wordsFilter is ticked first because the number field is disabled until then.
    Click(dlg->wordsFilter);
    dlg->minText->setFocus();
    dlg->minText->selectAll();
    QTest::keyClicks(dlg->minText, QStringLiteral("150"));
    // The field's text goes into the failure message to show what the keys produced.
    EXPECT_EQ(dlg->minText->value(), 150) << dlg->minText->text().toStdString();
    Click(dlg->createDir);
    // localStyle starts ticked, so this click turns it off, giving "0".
    Click(dlg->localStyle);
    Click(dlg->continueSaved);
    Click(dlg->epub);
    Click(Ok());
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Ini("general", "save_dir"), "/srv/帖子 存档");
    EXPECT_EQ(Ini("general", "only_lz"), "1");
    EXPECT_EQ(Ini("general", "words_filter"), "1");
    EXPECT_EQ(Ini("general", "min_text"), "150");
    EXPECT_EQ(Ini("advanced", "create_dir"), "1");
    EXPECT_EQ(Ini("advanced", "local_style"), "0");
    EXPECT_EQ(Ini("advanced", "continue_saved"), "1");
    EXPECT_EQ(Ini("advanced", "epub"), "1");
    // Lines of the file that are not settings are kept.
    std::string file = ReadFileBytes(ConfigPath());
    EXPECT_NE(file.find("; kept"), std::string::npos);
    EXPECT_EQ(Ini("other", "x"), "1");
}

// Runs once with no settings file and once with one; neither round may change the disk.
TEST_F(OptionsDialogTest, CancelAfterChangesWritesNothing)
{
    for (bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "existing file" : "no file");
        // Starts each round without the file beside the program; only the second round writes it.
        std::filesystem::remove(ConfigPath());
        const std::string before = "[general]\r\nonly_lz=0\r\n";
        if (withFile)
            WriteConfig(before);
        Open();
        Click(dlg->onlyLz);
        dlg->saveDir->setText(QStringLiteral("/elsewhere"));
        Click(Cancel());
        EXPECT_TRUE(Ended());
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        EXPECT_EQ(std::filesystem::exists(ConfigPath()), withFile);
        if (withFile) {
            // The bytes, CRLF included, must match what was written before.
            EXPECT_EQ(ReadFileBytes(ConfigPath()), before);
        }
        // Closes before the next round so Open makes a new dialog.
        Close();
    }
    // Escape cancels too.
    Open();
    Click(dlg->onlyLz);
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(ReadFileBytes(ConfigPath()), "[general]\r\nonly_lz=0\r\n");
}

TEST_F(OptionsDialogTest, NumberFieldTakesOnlyDigits)
{
    Open();
    // Ticking wordsFilter enables the number field.
    Click(dlg->wordsFilter);
    dlg->minText->setFocus();
    dlg->minText->selectAll();
    // Of the keys "a1-2 x3.", only the digits are kept, giving "123".
    QTest::keyClicks(dlg->minText, QStringLiteral("a1-2 x3."));
    EXPECT_EQ(dlg->minText->text(), QStringLiteral("123"));
    // A non-ASCII numeral is rejected too, leaving "123".
    gui::Type(dlg->minText, QStringLiteral("四"));
    EXPECT_EQ(dlg->minText->text(), QStringLiteral("123"));
    // The arrow keys count.
    QTest::keyClick(dlg->minText, Qt::Key_Up);
    EXPECT_EQ(dlg->minText->value(), 124);
    Click(Ok());
    EXPECT_EQ(Ini("general", "min_text"), "124");
}

// An empty folderAnswer stands for a cancelled chooser, which must leave the box unchanged.
TEST_F(OptionsDialogTest, FolderChooserReplacesTheFolderOrLeavesItOnCancel)
{
    Open();
    const QString before = dlg->saveDir->text();
    folderAnswer.clear();
    Click(dlg->browse);
    EXPECT_EQ(dlg->saveDir->text(), before);

    folderAnswer = QStringLiteral("/home/用户/帖子");
    Click(dlg->browse);
    EXPECT_EQ(gui::Text(dlg->saveDir->text()), "/home/用户/帖子");
    Click(dlg->browse);

    // The three chooser openings were each recorded with their title and starting folder.
    ASSERT_EQ(chooserTitles.size(), 3u);
    EXPECT_EQ(chooserTitles[0], "请选择保存抓取内容的文件夹");
    // The chooser opens at the folder in the box, or at the nearest parent
    // that exists (the default ~/Downloads/Skarrow is not made yet).
    EXPECT_EQ(chooserStarts[0], home.path().string());
    EXPECT_EQ(chooserStarts[2], "/home");
    Click(Ok());
    EXPECT_EQ(Ini("general", "save_dir"), "/home/用户/帖子");
}

// An empty fileAnswer is a cancelled chooser, so the box stays empty. A chosen file fills it as
// given.
TEST_F(OptionsDialogTest, NetworkSectionTakesACookieFileAndAProxy)
{
    Open();
    fileAnswer.clear();
    Click(dlg->browseCookies);
    EXPECT_TRUE(dlg->cookiesFile->text().isEmpty());
    fileAnswer = QStringLiteral("/home/用户/cookies.txt");
    Click(dlg->browseCookies);
    EXPECT_EQ(gui::Text(dlg->cookiesFile->text()), "/home/用户/cookies.txt");
    ASSERT_EQ(chooserStarts.size(), 2u);
    EXPECT_EQ(chooserStarts[0], home.path().string());
    dlg->proxy->setFocus();
    // The leading and trailing spaces stay in the proxy box as typed.
    QTest::keyClicks(dlg->proxy, QStringLiteral(" http://127.0.0.1:3128 "));
    EXPECT_EQ(dlg->proxy->text(), QStringLiteral(" http://127.0.0.1:3128 "));
    Click(Ok());
    EXPECT_TRUE(Ended());
}

TEST_F(OptionsDialogTest, GrowsWithItsWindowAndShowsEveryCaptionWhole)
{
    // An empty settings file beside the program, so nothing is written to the user's file.
    WriteConfig("");
    Open();
    // Each check box is at least as wide as its caption's text.
    for (auto [box, name] : Names())
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->text())) << name;
    const int narrow = dlg->saveDir->width();
    // After widening by 300 pixels, the folder box must grow by at least 250, and Cancel must stay
    // inside the window.
    dlg->resize(dlg->width() + 300, dlg->height());
    gui::Pump();
    EXPECT_GE(dlg->saveDir->width(), narrow + 250);
    EXPECT_LE(Cancel()->geometry().right(), dlg->width());
}

// The single-shot timer fires once exec's loop is running and clicks 确定 in the active modal
// dialog.
TEST_F(OptionsDialogTest, RunsModallyAndEndsWithOk)
{
    OptionsDialog modal;
    QTimer::singleShot(0, [] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    });
    EXPECT_EQ(modal.exec(), QDialog::Accepted);
    // The accepted dialog wrote the user's file, min_text included.
    EXPECT_EQ(Ini("general", "min_text"), "0");

    OptionsDialog cancelled;
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    // The file from the first dialog is removed so the check below sees whether the cancelled
    // dialog wrote one.
    std::filesystem::remove(UserConfigPath());
    EXPECT_EQ(cancelled.exec(), QDialog::Rejected);
    EXPECT_FALSE(std::filesystem::exists(UserConfigPath()));
}

} // namespace
