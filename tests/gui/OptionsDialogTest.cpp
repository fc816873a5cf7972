// The options dialog driven by clicks and keys: what it shows from
// config.ini, the enabling rules, the folder chooser, what confirm writes,
// what cancel leaves, and the number field's checks.
#include "GuiTest.h"

#include "config/CTolmConfigDlg.h"
#include "platform/files/Files.h"
#include "platform/files/Profile.h"
#include "platform/ui/qt/QtBridge.h"
#include "res/ResourceIds.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <map>

namespace {

class OptionsDialogTest : public gui::GuiTest {
protected:
    // Destroys a dialog the test left open before the base fixture tears down; tests that destroy
    // and reset dlg themselves leave it null, so nothing is destroyed twice.
    void TearDown() override
    {
        if (dlg) {
            dlg->DestroyWindow();
            dlg.reset();
        }
        GuiTest::TearDown();
    }
    // Creates the dialog modelessly and pumps events so it has loaded config.ini and laid out its
    // controls before the test touches them.
    void Open()
    {
        dlg = std::make_unique<CTolmConfigDlg>();
        ASSERT_TRUE(dlg->Create());
        gui::Pump();
    }
    QCheckBox* Box(int id) { return gui::ControlAs<QCheckBox>(*dlg, id); }
    QLineEdit* Edit(int id) { return gui::ControlAs<QLineEdit>(*dlg, id); }
    bool Enabled(int id) { return gui::Control(*dlg, id)->isEnabled(); }
    void Click(int id)
    {
        QTest::mouseClick(gui::ControlAs<QAbstractButton>(*dlg, id), Qt::LeftButton);
    }
    // The dialog counts as ended once its window is hidden, which is what confirm and cancel do
    // here; the window itself is not destroyed.
    bool Ended() { return !platform::ui::WidgetOf(*dlg)->isVisible(); }

    // One value of the config.ini in use: beside the program when
    // the test put one there, else the user's; "<missing>" when absent.
    std::string Ini(const char* section, const char* key)
    {
        // Reads the file beside the program when it exists, otherwise the user's, matching the way
        // the dialog chooses where to read and write.
        std::filesystem::path file =
            std::filesystem::exists(ConfigPath()) ? ConfigPath() : UserConfigPath();
        // Values longer than the buffer come back truncated by GetPrivateProfileStringA, and the
        // "<missing>" default marks an absent key.
        char buffer[512] = {};
        GetPrivateProfileStringA(section, key, "<missing>", buffer, sizeof(buffer),
                                 file.string().c_str());
        return buffer;
    }

    // Owned by the fixture so TearDown can destroy a window that a failing test left open.
    std::unique_ptr<CTolmConfigDlg> dlg;
};

// No config.ini exists anywhere, so every control shows the dialog's built-in default.
TEST_F(OptionsDialogTest, WithoutSettingsFileShowsTheDefaults)
{
    Open();
    // No save folder set: the box is empty (the window's default applies).
    EXPECT_EQ(gui::ControlText(*dlg, IDC_SAVE_DIR), "");
    // Not beside the program: the title says where the settings go.
    EXPECT_EQ(platform::ui::WidgetOf(*dlg)->windowTitle(),
              QStringLiteral("抓取选项 - ~/.config/skarrow/config.ini"));
    const std::map<int, bool> checked = {
        {IDC_ONLY_LZ, false},      {IDC_DW_IMAGE, true},        {IDC_ONLY_TEXT, false},
        {IDC_CREATE_DIR, false},   {IDC_LOCAL_STYLE, true},     {IDC_SKIP_WITHOUT_LZ, false},
        {IDC_WORDS_FILTER, false}, {IDC_CONTINUE_SAVED, false}, {IDC_EPUB, false},
    };
    for (auto [id, on] : checked)
        EXPECT_EQ(Box(id)->isChecked(), on) << id;
    EXPECT_EQ(Edit(IDC_MIN_TEXT)->text(), QStringLiteral("0"));
    // Skip-without-author, the three minimum-length controls and the image box depend on boxes
    // that start unchecked here, which the enabling rules check.
    EXPECT_FALSE(Enabled(IDC_SKIP_WITHOUT_LZ));
    EXPECT_FALSE(Enabled(IDC_MIN_TEXT));
    EXPECT_FALSE(Enabled(IDC_MIN_TEXT_BEFORE));
    EXPECT_FALSE(Enabled(IDC_MIN_TEXT_AFTER));
    EXPECT_TRUE(Enabled(IDC_DW_IMAGE));
    // The hidden control is passed over by the tab-order walk in the template test.
    EXPECT_TRUE(gui::Control(*dlg, IDC_SAVE_DEFAULT)->isHidden());
    // The focus goes to the first control of the tab order, 确定.
    EXPECT_EQ(platform::ui::WidgetOf(*dlg)->focusWidget(), gui::Control(*dlg, IDOK));
    // Opening the dialog alone must create neither settings file.
    EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
    EXPECT_FALSE(std::filesystem::exists(UserConfigPath()));
}

TEST_F(OptionsDialogTest, ConfirmCreatesTheUsersSettingsFile)
{
    Open();
    // Backslashes become '/', the doubled separator collapses to one and the trailing one is
    // dropped, so the typed "~\\论坛\\\\存档\\" should be read back as "~/论坛/存档".
    Edit(IDC_SAVE_DIR)->setText(QStringLiteral("~\\论坛\\\\存档\\"));
    Click(IDOK);
    EXPECT_TRUE(Ended());
    EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
    ASSERT_TRUE(std::filesystem::exists(UserConfigPath()));
    // Stored with '/' and as typed otherwise ('~' is expanded when used).
    EXPECT_EQ(Ini("general", "save_dir"), "~/论坛/存档");
    // UTF-8 with LF.
    std::string file = ReadFileBytes(UserConfigPath());
    // Searching with a newline on both sides checks that the key begins its own line and that the
    // line ends in a bare LF.
    EXPECT_NE(file.find("\nsave_dir=~/论坛/存档\n"), std::string::npos);
    EXPECT_EQ(file.find('\r'), std::string::npos);
}

TEST_F(OptionsDialogTest, ShowsTheSettingsFileWithDependentControlsEnabled)
{
    // words_filter=2 tests that any nonzero value shows as checked; only_text=1 with dw_image=0
    // leaves the image box disabled.
    WriteConfig("[general]\r\nsave_dir=D:\\下载\\论坛\r\nonly_lz=1\r\ndw_image=0\r\n"
                "only_text=1\r\nmin_text=-3\r\nskip_without_lz=1\r\nwords_filter=2\r\n"
                "[advanced]\r\ncreate_dir=1\r\nlocal_style=0\r\ncontinue_saved=1\r\nepub=1\r\n");
    Open();
    // Backslashes of an older file are understood and shown as '/'.
    EXPECT_EQ(gui::ControlText(*dlg, IDC_SAVE_DIR), "D:/下载/论坛");
    EXPECT_EQ(Edit(IDC_SAVE_DIR)->text(), QStringLiteral("D:/下载/论坛"));
    EXPECT_EQ(platform::ui::WidgetOf(*dlg)->windowTitle(), QStringLiteral("抓取选项"));
    const std::map<int, bool> checked = {
        {IDC_ONLY_LZ, true},      {IDC_DW_IMAGE, false},      {IDC_ONLY_TEXT, true},
        {IDC_CREATE_DIR, true},   {IDC_LOCAL_STYLE, false},   {IDC_SKIP_WITHOUT_LZ, true},
        {IDC_WORDS_FILTER, true}, {IDC_CONTINUE_SAVED, true}, {IDC_EPUB, true},
    };
    for (auto [id, on] : checked)
        EXPECT_EQ(Box(id)->isChecked(), on) << id;
    // A negative threshold shows as 0.
    EXPECT_EQ(Edit(IDC_MIN_TEXT)->text(), QStringLiteral("0"));
    EXPECT_TRUE(Enabled(IDC_SKIP_WITHOUT_LZ));
    EXPECT_TRUE(Enabled(IDC_MIN_TEXT));
    EXPECT_TRUE(Enabled(IDC_MIN_TEXT_BEFORE));
    EXPECT_TRUE(Enabled(IDC_MIN_TEXT_AFTER));
    // Image download is disabled because only_text is checked.
    EXPECT_FALSE(Enabled(IDC_DW_IMAGE));
}

TEST_F(OptionsDialogTest, ConfirmKeepsKeysTheDialogDoesNotShow)
{
    // connections is a key the dialog has no control for, so it must survive a confirm that
    // rewrites the file.
    WriteConfig("[general]\r\nonly_lz=1\r\n[advanced]\r\nconnections=2\r\n");
    Open();
    Click(IDOK);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Ini("advanced", "connections"), "2");
    EXPECT_EQ(Ini("general", "only_lz"), "1");
}

TEST_F(OptionsDialogTest, EnablingRulesFollowEachClickAndKeepValues)
{
    Open();
    struct Step {
        int click;
        std::vector<int> enabled;
        std::vector<int> disabled;
    };
    // Each step clicks one box and then checks the controls it governs. For example, step 1 checks
    // skip-without-author while only_lz is on, and step 2 unchecks only_lz, which disables that
    // box. Only_text is clicked three times and ends checked, so dw_image ends disabled.
    const Step steps[] = {
        {IDC_ONLY_LZ, {IDC_SKIP_WITHOUT_LZ}, {}},
        {IDC_SKIP_WITHOUT_LZ, {IDC_SKIP_WITHOUT_LZ}, {}},
        {IDC_ONLY_LZ, {}, {IDC_SKIP_WITHOUT_LZ}},
        {IDC_WORDS_FILTER, {IDC_MIN_TEXT, IDC_MIN_TEXT_BEFORE, IDC_MIN_TEXT_AFTER}, {}},
        {IDC_WORDS_FILTER, {}, {IDC_MIN_TEXT, IDC_MIN_TEXT_BEFORE, IDC_MIN_TEXT_AFTER}},
        {IDC_ONLY_TEXT, {}, {IDC_DW_IMAGE}},
        {IDC_ONLY_TEXT, {IDC_DW_IMAGE}, {}},
        {IDC_ONLY_TEXT, {}, {IDC_DW_IMAGE}},
    };
    // Step index, printed with each failure so the failing row is known.
    int n = 0;
    for (const Step& s : steps) {
        Click(s.click);
        for (int id : s.enabled)
            EXPECT_TRUE(Enabled(id)) << "step " << n << ", control " << id;
        for (int id : s.disabled)
            EXPECT_FALSE(Enabled(id)) << "step " << n << ", control " << id;
        ++n;
    }
    // Disabled controls kept their checks...
    EXPECT_TRUE(Box(IDC_SKIP_WITHOUT_LZ)->isChecked());
    EXPECT_TRUE(Box(IDC_DW_IMAGE)->isChecked());
    // ...and they are saved.
    Click(IDOK);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Ini("general", "skip_without_lz"), "1");
    // only_lz was clicked twice and is back to off, while skip_without_lz keeps the check it got
    // while it was enabled.
    EXPECT_EQ(Ini("general", "only_lz"), "0");
    // dw_image is disabled by only_text but still checked, and a disabled control's value is still
    // written.
    EXPECT_EQ(Ini("general", "dw_image"), "1");
    EXPECT_EQ(Ini("general", "only_text"), "1");
}

TEST_F(OptionsDialogTest, ConfirmWritesAllNineKeysInOrderEvenUnchanged)
{
    Open();
    Click(IDOK);
    EXPECT_TRUE(Ended());
    // A confirm that succeeds shows no message box.
    EXPECT_TRUE(Boxes().empty());
    // The expected value of every general key after confirming the defaults unchanged.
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
    // Each search starts where the previous key was found, so a key that comes before its
    // predecessor in the file fails the test.
    std::size_t at = 0;
    for (const char* key :
         {"[general]", "save_dir=", "only_lz=", "dw_image=", "only_text=", "skip_without_lz=",
          "words_filter=", "min_text=", "[advanced]", "create_dir=", "local_style=", "epub="}) {
        std::size_t found = file.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " in\n" << file;
        at = found;
    }
}

// A directory standing where the user's config.ini should be reads as an empty file but cannot be
// written to.
TEST_F(OptionsDialogTest, ConfirmThatCannotWriteTheSettingsSaysWhichFileAndStaysOpen)
{
    // The user's config.ini is a folder: it reads as defaults and cannot be
    // written.
    std::filesystem::create_directories(UserConfigPath());
    Open();
    EXPECT_EQ(gui::ControlText(*dlg, IDC_SAVE_DIR), "");
    Click(IDOK);
    // The dialog stays open after the failed write so the user can try again.
    EXPECT_FALSE(Ended());
    const std::vector<platform::ui::MessageBoxCall> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The error text names the file that could not be written.
    EXPECT_NE(boxes[0].text.find(UserConfigPath().string()), std::string::npos) << boxes[0].text;
    // Masks the type down to its icon bits before comparing, so the buttons in the box do not
    // affect the check.
    EXPECT_EQ(boxes[0].type & 0xF0u, static_cast<UINT>(MB_ICONERROR));
    // The failed write leaves the directory in place.
    EXPECT_TRUE(std::filesystem::is_directory(UserConfigPath()));
}

TEST_F(OptionsDialogTest, ConfirmWritesWhatWasChanged)
{
    // The comment line and the [other] section are not settings, and the file is written beside
    // the program.
    WriteConfig("; kept\r\n[general]\r\nsave_dir=C:\\old\r\n[other]\r\nx=1\r\n");
    Open();
    QLineEdit* dir = Edit(IDC_SAVE_DIR);
    dir->selectAll();
    // Replaces the old folder with one that has CJK characters and a space, which must round-trip
    // unchanged.
    gui::Type(dir, QStringLiteral("/srv/帖子 存档"));
    Click(IDC_ONLY_LZ);
    // Checking the word filter enables the number field, so the typed 150 is accepted.
    Click(IDC_WORDS_FILTER);
    QLineEdit* number = Edit(IDC_MIN_TEXT);
    number->selectAll();
    QTest::keyClicks(number, QStringLiteral("150"));
    Click(IDC_CREATE_DIR);
    // local_style starts checked, so this click turns it off and 0 is written.
    Click(IDC_LOCAL_STYLE);
    Click(IDC_CONTINUE_SAVED);
    Click(IDC_EPUB);
    Click(IDOK);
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

TEST_F(OptionsDialogTest, CancelAfterChangesWritesNothing)
{
    // Runs once with no settings file and once with one, and cancelling must leave each state
    // exactly as it was.
    for (bool withFile : {false, true}) {
        SCOPED_TRACE(withFile ? "existing file" : "no file");
        // Each pass begins without the file beside the program, so the first pass really has none.
        std::filesystem::remove(ConfigPath());
        const std::string before = "[general]\r\nonly_lz=0\r\n";
        if (withFile)
            WriteConfig(before);
        Open();
        Click(IDC_ONLY_LZ);
        Edit(IDC_SAVE_DIR)->setText(QStringLiteral("/elsewhere"));
        Click(IDCANCEL);
        EXPECT_TRUE(Ended());
        EXPECT_EQ(std::filesystem::exists(ConfigPath()), withFile);
        if (withFile) {
            EXPECT_EQ(ReadFileBytes(ConfigPath()), before);
        }
        // Destroyed here so the next pass, and Open below, build a new dialog.
        dlg->DestroyWindow();
        dlg.reset();
    }
    // Escape cancels too.
    Open();
    Click(IDC_ONLY_LZ);
    QTest::keyClick(platform::ui::WidgetOf(*dlg), Qt::Key_Escape);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(ReadFileBytes(ConfigPath()), "[general]\r\nonly_lz=0\r\n");
}

TEST_F(OptionsDialogTest, NumberFieldRefusesWhatIsNotAnIntegerAndStoresNegativesAsZero)
{
    struct Case {
        const char* pasted; // the field's text (pasting gets anything in)
        bool accepted;
        const char* stored;
    };
    // Rows rejected by the dialog: empty, letters, inner space, a sign with no digits, and
    // 99999999999, which is above the largest int. Rows accepted: surrounding spaces, a plus sign,
    // and 2147483647, the largest int. The row -5 is accepted and stored as 0.
    const Case cases[] = {
        {"", false, nullptr},
        {"abc", false, nullptr},
        {"12a", false, nullptr},
        {"1 2", false, nullptr},
        {"99999999999", false, nullptr},
        {"-", false, nullptr},
        {"42", true, "42"},
        {" 7 ", true, "7"},
        {"+8", true, "8"},
        {"-5", true, "0"},
        {"2147483647", true, "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted);
        // Each case starts with no file, which the check that a rejected value writes nothing
        // relies on.
        std::filesystem::remove(ConfigPath());
        // Boxes() keeps the boxes of earlier cases, so each case counts only the boxes it adds.
        std::size_t boxesBefore = Boxes().size();
        Open();
        Click(IDC_WORDS_FILTER);
        QLineEdit* number = Edit(IDC_MIN_TEXT);
        number->selectAll();
        // insert puts the text in without going through typing, which drops characters that are
        // not digits, as the next test shows.
        number->insert(QString::fromLatin1(c.pasted)); // as a paste does
        Click(IDOK);
        if (c.accepted) {
            EXPECT_TRUE(Ended());
            EXPECT_EQ(Boxes().size(), boxesBefore);
            EXPECT_EQ(Ini("general", "min_text"), c.stored);
            // A negative number: the field shows 0 as well.
            if (c.pasted[0] == '-') {
                EXPECT_EQ(number->text(), QStringLiteral("0"));
            }
        } else {
            EXPECT_FALSE(Ended());
            // Exactly one warning per rejected confirm.
            ASSERT_EQ(Boxes().size(), boxesBefore + 1);
            EXPECT_EQ(Boxes().back().text, "Please enter an integer.");
            EXPECT_EQ(Boxes().back().type & MB_ICONMASK, MB_ICONEXCLAMATION);
            EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
            // The focus is back in the field, its text selected.
            EXPECT_EQ(platform::ui::WidgetOf(*dlg)->focusWidget(), number);
            EXPECT_EQ(number->selectedText(), number->text());
        }
        dlg->DestroyWindow();
        dlg.reset();
    }
}

TEST_F(OptionsDialogTest, NumberFieldTakesOnlyTypedDigits)
{
    Open();
    Click(IDC_WORDS_FILTER);
    QLineEdit* number = Edit(IDC_MIN_TEXT);
    number->selectAll();
    // Each keystroke that is not a digit is dropped, so "a1-2 x3." leaves "123".
    QTest::keyClicks(number, QStringLiteral("a1-2 x3."));
    EXPECT_EQ(number->text(), QStringLiteral("123"));
    // A CJK numeral is not a digit either, so the text is unchanged.
    gui::Type(number, QStringLiteral("四"));
    EXPECT_EQ(number->text(), QStringLiteral("123"));
}

TEST_F(OptionsDialogTest, FolderChooserReplacesTheFolderOrLeavesItOnCancel)
{
    Open();
    const std::string before = gui::ControlText(*dlg, IDC_SAVE_DIR);
    // No answer stands for the chooser being cancelled, which leaves the box as it was.
    AnswerFolderBrowser(std::nullopt);
    Click(IDC_BROWSE);
    EXPECT_EQ(gui::ControlText(*dlg, IDC_SAVE_DIR), before);

    AnswerFolderBrowser("/home/用户/帖子");
    Click(IDC_BROWSE);
    EXPECT_EQ(gui::ControlText(*dlg, IDC_SAVE_DIR), "/home/用户/帖子");

    // A folder whose path does not fit the path buffer is no folder.
    AnswerFolderBrowser("/" + std::string(300, 'x'));
    Click(IDC_BROWSE);
    EXPECT_EQ(gui::ControlText(*dlg, IDC_SAVE_DIR), "/home/用户/帖子");

    // One title and one start folder are recorded for each of the three openings.
    ASSERT_EQ(BrowserTitles().size(), 3u);
    EXPECT_EQ(BrowserTitles()[0], "请选择保存抓取内容的文件夹");
    // The chooser opens at the folder in the box, or at the nearest parent
    // that exists (the default ~/Downloads/Skarrow is not made yet).
    ASSERT_EQ(BrowserStarts().size(), 3u);
    EXPECT_EQ(BrowserStarts()[0], home.path().string());
    // At the third opening the box holds /home/用户/帖子, which does not exist, so the chooser starts
    // at its nearest existing parent, /home.
    EXPECT_EQ(BrowserStarts()[2], "/home");
    // The member takes the chosen text at the next exchange.
    Click(IDOK);
    EXPECT_EQ(Ini("general", "save_dir"), "/home/用户/帖子");
}

TEST_F(OptionsDialogTest, ControlsFollowTheTemplateInPlaceAndTabOrder)
{
    // An empty config.ini beside the program makes the title drop the settings-path suffix.
    WriteConfig(""); // beside the program: the title is the template's alone
    Open();
    QWidget* window = platform::ui::WidgetOf(*dlg);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("抓取选项"));
    // Every check box shows its whole caption in Chinese.
    for (int id : {IDC_ONLY_LZ, IDC_ONLY_TEXT, IDC_DW_IMAGE, IDC_LOCAL_STYLE, IDC_CREATE_DIR,
                   IDC_SKIP_WITHOUT_LZ, IDC_WORDS_FILTER, IDC_CONTINUE_SAVED, IDC_EPUB}) {
        QCheckBox* box = Box(id);
        // A box narrower than its caption's pixel width would clip the caption.
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->text())) << id;
    }
    // Geometry: 确定 at 173,176 and 取消 at 230,176, both 50 x 14 dialog units.
    QWidget* ok = gui::Control(*dlg, IDOK);
    QWidget* cancel = gui::Control(*dlg, IDCANCEL);
    EXPECT_EQ(ok->y(), cancel->y());
    EXPECT_EQ(ok->size(), cancel->size());
    // The template's x positions differ by 230 - 173 = 57 units against a width of 50, so the
    // gap-to-width ratio should be about 1.14 whatever the unit scale.
    EXPECT_NEAR(double(cancel->x() - ok->x()) / ok->width(), 57.0 / 50.0, 0.05);
    EXPECT_LE(cancel->geometry().right(), window->width());
    EXPECT_LE(ok->geometry().bottom(), window->height());
    // Tab order is template order.
    const int order[] = {IDOK, IDCANCEL, IDC_SAVE_DIR, IDC_ONLY_LZ, IDC_ONLY_TEXT, IDC_DW_IMAGE};
    // Walks the focus chain from the OK button, skipping widgets that take no focus or are hidden,
    // and expects each next stop to be the next id in the template order.
    QWidget* w = ok;
    for (std::size_t i = 1; i < std::size(order); ++i) {
        w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || w->isHidden())
            w = w->nextInFocusChain();
        EXPECT_EQ(w, gui::Control(*dlg, order[i])) << i;
    }
}

TEST_F(OptionsDialogTest, RunsModallyAndEndsWithOk)
{
    CTolmConfigDlg modal;
    // A zero-delay timer fires only once DoModal's event loop is running, so the modal window
    // exists when the lambda looks for it.
    QTimer::singleShot(0, [] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        // The bridge names each control's widget by its numeric id, and "1" is IDOK's.
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    EXPECT_EQ(modal.DoModal(), IDOK);
    // DoModal clears the window handle before it returns.
    EXPECT_EQ(modal.m_hWnd, nullptr);
    // Confirming the modal dialog wrote min_text, so the file beside the program exists with the
    // default 0.
    EXPECT_EQ(Ini("general", "min_text"), "0");

    CTolmConfigDlg cancelled;
    // Closing the window without a button ends the dialog as a cancel.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    // Removed before DoModal so the check below can see that a cancel creates no file.
    std::filesystem::remove(ConfigPath());
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_FALSE(std::filesystem::exists(ConfigPath()));
}

} // namespace
