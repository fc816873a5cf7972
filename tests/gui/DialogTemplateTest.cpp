// The dialog templates as data: the program's own script, the parser's
// refusals, and windows laid out from dialog units with the font's metrics.
#include "GuiTest.h"

#include "app/CTolmDlg.h"
#include "platform/ui/ResourceScript.h"
#include "platform/ui/qt/QtBridge.h"
#include "platform/ui/qt/QtDialogBuilder.h"
#include "res/ResourceIds.h"

#include <QAbstractButton>

#include <cmath>
#include <set>

namespace {

using platform::ui::DialogTemplate;
using platform::ui::ResourceScript;

// Reads dialogs.rc from the folder named by SKARROW_RES_DIR as raw bytes, with no conversion, so
// the UTF-8 texts reach the parser exactly as they are stored.
std::string ProgramScript()
{
    return ReadFileBytes(std::filesystem::path(SKARROW_RES_DIR) / "dialogs.rc");
}

// Parses the script and checks both dialogs and the icon: size, caption and font of dialog 102,
// then its control ids in script order, then the layout of dialog 129.
TEST(DialogTemplateTest, ProgramScriptHoldsBothDialogsAndTheIcon)
{
    ResourceScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(ProgramScript(), &error)) << error;

    const DialogTemplate* main = script.FindDialog(102);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->cx, 355);
    EXPECT_EQ(main->cy, 214);
    EXPECT_EQ(main->caption, "Tolm");
    EXPECT_EQ(main->fontPoints, 8);
    EXPECT_EQ(main->fontFace, "MS Shell Dlg");
    EXPECT_TRUE(main->Has("WS_MINIMIZEBOX"));
    std::vector<int> ids;
    for (const auto& c : main->controls)
        ids.push_back(c.id);
    // The ids are in script order. Each -1 is a control declared with IDC_STATIC, which parses to
    // -1, so ids may repeat here. Moving a control in the script changes this list even if the set
    // of ids stays the same.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, -1, 1000, 1002, 1010, 1011, 1013, 1014, 1015, 1016, -1,
                                     -1, 3}));
    EXPECT_TRUE(main->controls[0].Has("BS_DEFPUSHBUTTON"));
    // The indexes follow the ids list above: index 4 is control 1002 and index 9 is control 1015.
    EXPECT_TRUE(main->controls[4].Has("WS_HSCROLL"));  // status list
    EXPECT_FALSE(main->controls[9].Has("WS_HSCROLL")); // task list
    EXPECT_TRUE(main->controls[9].Has("LBS_OWNERDRAWFIXED"));
    // Texts are UTF-8 in the script.
    EXPECT_EQ(main->controls[0].text, "\xE5\xBC\x80\xE5\xA7\x8B\xE6\x8A\x93\xE5\x8F\x96");

    const DialogTemplate* options = script.FindDialog(129);
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->cx, 287);
    EXPECT_EQ(options->cy, 228);
    // The count includes the unnamed static controls, so adding even one label changes it.
    EXPECT_EQ(options->controls.size(), 20u);
    // Continuing saved threads: a check box of its own below the others.
    const auto resume = std::find_if(options->controls.begin(), options->controls.end(),
                                     [](const auto& c) { return c.id == 1023; });
    ASSERT_NE(resume, options->controls.end());
    EXPECT_TRUE(resume->Has("BS_AUTOCHECKBOX"));
    // The e-book check box below it, inside the enlarged "高级" group and
    // above the buttons.
    const auto epub = std::find_if(options->controls.begin(), options->controls.end(),
                                   [](const auto& c) { return c.id == 1024; });
    ASSERT_NE(epub, options->controls.end());
    EXPECT_TRUE(epub->Has("BS_AUTOCHECKBOX"));
    EXPECT_EQ(epub->x, resume->x);
    // The e-book box's top must be at or below the bottom edge (y + cy) of the resume box, so the
    // two never overlap.
    EXPECT_GE(epub->y, resume->y + resume->cy);
    for (const auto& c : options->controls) {
        // The OK button, the Cancel button and control 1017 must each start no higher than the
        // e-book box's bottom edge.
        if (c.id == IDOK || c.id == IDCANCEL || c.id == 1017) {
            EXPECT_GE(c.y, epub->y + epub->cy) << c.id;
        }
        // The group box is found by its UTF-8 caption bytes. Its bottom edge must reach at least
        // the e-book box's bottom, so the box lies inside the group.
        if (c.Has("BS_GROUPBOX") && c.text == "\xE9\xAB\x98\xE7\xBA\xA7") { // the "advanced" group
            EXPECT_GE(c.y + c.cy, epub->y + epub->cy);
        }
    }
    EXPECT_FALSE(options->Has("WS_MINIMIZEBOX"));
    const auto number = std::find_if(options->controls.begin(), options->controls.end(),
                                     [](const auto& c) { return c.id == 1007; });
    ASSERT_NE(number, options->controls.end());
    EXPECT_TRUE(number->Has("ES_NUMBER"));
    // These are dialog units as written in the script, not pixels. The layout test below shows how
    // they are converted.
    EXPECT_EQ((std::vector<int>{number->x, number->y, number->cx, number->cy}),
              (std::vector<int>{80, 97, 27, 12}));

    ASSERT_NE(script.FindIcon(128), nullptr);
    EXPECT_EQ(script.FindIcon(128)->file, "skarrow.png");
    // An id with no dialog gives null rather than a failed parse.
    EXPECT_EQ(script.FindDialog(103), nullptr);
}

// Every name of res/ResourceIds.h is the control it names in the script,
// and every control with an id has a name there.
TEST(DialogTemplateTest, ResourceIdsNameTheScriptsControls)
{
    ResourceScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(ProgramScript(), &error)) << error;
    // The icon must also be found under the header's name, not only under its number.
    ASSERT_NE(script.FindIcon(static_cast<int>(IDR_MAINFRAME)), nullptr);

    struct Named {
        int id;
        const char* className;
        const char* style; // one style that tells the control apart
    };
    struct Dialog {
        int id;
        std::vector<Named> controls;
    };
    // For each dialog, the table lists every named id with the class it must have and one style
    // that tells it apart from controls of the same class.
    const Dialog dialogs[] = {
        {IDD_MAIN,
         {{IDOK, "BUTTON", "BS_DEFPUSHBUTTON"},
          {IDCANCEL, "BUTTON", "BS_PUSHBUTTON"},
          {IDC_URL, "EDIT", "ES_AUTOHSCROLL"},
          {IDC_STATUS_LIST, "LISTBOX", "WS_HSCROLL"},
          {IDC_PROGRESS, "PROGRESS", "WS_BORDER"},
          {IDC_STATUS_TEXT, "STATIC", "SS_LEFT"},
          {IDC_OPEN_FOLDER, "BUTTON", "BS_PUSHBUTTON"},
          {IDC_ADD_TASK, "BUTTON", "BS_PUSHBUTTON"},
          {IDC_TASK_LIST, "LISTBOX", "LBS_OWNERDRAWFIXED"},
          {IDC_OPTIONS, "BUTTON", "BS_PUSHBUTTON"},
          {IDC_CLEAR_TASKS, "BUTTON", "BS_PUSHBUTTON"}}},
        {IDD_OPTIONS,
         {{IDOK, "BUTTON", "BS_DEFPUSHBUTTON"},
          {IDCANCEL, "BUTTON", "BS_PUSHBUTTON"},
          {IDC_SAVE_DEFAULT, "BUTTON", "BS_PUSHBUTTON"},
          {IDC_SAVE_DIR, "EDIT", "ES_AUTOHSCROLL"},
          {IDC_ONLY_LZ, "BUTTON", "BS_AUTOCHECKBOX"},
          {IDC_ONLY_TEXT, "BUTTON", "BS_AUTOCHECKBOX"},
          {IDC_DW_IMAGE, "BUTTON", "BS_AUTOCHECKBOX"},
          {IDC_MIN_TEXT, "EDIT", "ES_NUMBER"},
          {IDC_MIN_TEXT_BEFORE, "STATIC", "SS_LEFT"},
          {IDC_LOCAL_STYLE, "BUTTON", "BS_AUTOCHECKBOX"},
          {IDC_BROWSE, "BUTTON", "BS_PUSHBUTTON"},
          {IDC_CREATE_DIR, "BUTTON", "BS_AUTOCHECKBOX"},
          {IDC_SKIP_WITHOUT_LZ, "BUTTON", "BS_AUTOCHECKBOX"},
          {IDC_MIN_TEXT_AFTER, "STATIC", "SS_LEFT"},
          {IDC_WORDS_FILTER, "BUTTON", "BS_AUTOCHECKBOX"},
          {IDC_CONTINUE_SAVED, "BUTTON", "BS_AUTOCHECKBOX"},
          {IDC_EPUB, "BUTTON", "BS_AUTOCHECKBOX"}}},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.id);
        const DialogTemplate* dialog = script.FindDialog(d.id);
        ASSERT_NE(dialog, nullptr);
        std::set<int> inScript;
        for (const auto& c : dialog->controls) {
            // IDC_STATIC is left out because unnamed labels share it and are never in the table.
            // With it removed, the equality check below fails whenever an id is in the script but
            // not in the header, or in the header but not in the script.
            if (c.id != IDC_STATIC)
                inScript.insert(c.id);
        }
        std::set<int> named;
        for (const Named& n : d.controls) {
            named.insert(n.id);
            const auto c = std::find_if(dialog->controls.begin(), dialog->controls.end(),
                                        [&](const auto& c) { return c.id == n.id; });
            ASSERT_NE(c, dialog->controls.end()) << "no control " << n.id;
            EXPECT_EQ(c->className, n.className) << n.id;
            EXPECT_TRUE(c->Has(n.style)) << n.id << " lacks " << n.style;
        }
        EXPECT_EQ(inScript, named);
    }
}

TEST(DialogTemplateTest, MalformedScriptsAreRefusedWithTheLine)
{
    const std::string head = "7 DIALOG 0, 0, 10, 10\nBEGIN\n";
    struct Case {
        std::string script;
        std::string error;
    };
    const Case cases[] = {
        {"7 DIALOG 0, 0, 10, 10\n", "line 2: dialog 7 has no END"},
        {head + "CONTROL \"a\", 5, BUTTON, BS_PUSHBUTTON, 1, 2, 3\nEND\n", "line 3: ',' expected"},
        {head + "CONTROL \"a\", 5, SLIDER, 0, 1, 2, 3, 4\nEND\n",
         "line 3: unknown control class 'SLIDER'"},
        {head + "CONTROL \"a\", 5, BUTTON, BS_PUSHBUTON, 1, 2, 3, 4\nEND\n",
         "line 3: unknown style 'BS_PUSHBUTON'"},
        {head + "CONTROL \"a, 5, BUTTON, 0, 1, 2, 3, 4\nEND\n", "line 3: unterminated string"},
        {head + "CONTROL \"a\", 5, BUTTON, 0, 1, 2, 3, 4\nCONTROL \"b\", 5, BUTTON, 0, 1, 2, 3, "
                "4\nEND\n",
         "line 4: control id 5 used twice"},
        {head + "CONTROL \"a\", IDYES, BUTTON, 0, 1, 2, 3, 4\nEND\n", "line 3: unknown id 'IDYES'"},
        {head + "BUTTON \"a\", 5, 1, 2, 3, 4\nEND\n",
         "line 3: CONTROL or END expected, not 'BUTTON'"},
        {head + "END extra\n", "line 3: unexpected 'extra' at end of statement"},
        {"7 DIALOG 0, 0, 0, 10\n", "line 1: dialog size must be positive"},
        {"7 MENU\n", "line 1: unknown resource kind 'MENU'"},
        {"7 ICON \"a.png\"\n7 ICON \"b.png\"\n", "line 2: icon 7 defined twice"},
        {"7 DIALOG 0, 0, 10, 10\nFONT 0, \"x\"\n", "line 2: font size must be positive"},
        {"7 DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP |\n", "line 2: name expected"},
        {"7 DIALOG 0, 0, 10, 10\nCAPTION \"x\" \"y\"\n",
         "line 2: unexpected 'y' at end of statement"},
        {"x DIALOG 0, 0, 10, 10\n", "line 1: number expected"},
        {"7 DIALOG 0, 0, 10, 99999999999\n", "line 1: bad number '99999999999'"},
        {"7 DIALOG 0, 0, 10, 10\n# x\n", "line 2: unexpected character '#'"},
    };
    // Each case parses into a fresh script, so a dialog or icon from an earlier case cannot cause
    // a "defined twice" or "used twice" error.
    for (const Case& c : cases) {
        ResourceScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.script, &error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
}

TEST(DialogTemplateTest, CommentsBlankLinesQuotesAndByteOrderMarkAreAccepted)
{
    ResourceScript script;
    std::string error;
    // The input covers a byte order mark, a full-line // comment and a trailing one, CRLF line
    // ends, a blank line, and "" inside a string standing for one quote. It also has IDC_STATIC as
    // an id and a negative x.
    ASSERT_TRUE(script.Parse("\xEF\xBB\xBF// comment\r\n\r\n9 DIALOG 1, 2, 30, 40 // trailing\r\n"
                             "CAPTION \"say \"\"hi\"\"\"\r\nBEGIN\r\n"
                             "  CONTROL \"\", IDC_STATIC, STATIC, 0, -1, 0, 5, 6\r\nEND\r\n",
                             &error))
        << error;
    const DialogTemplate* d = script.FindDialog(9);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->caption, "say \"hi\"");
    ASSERT_EQ(d->controls.size(), 1u);
    // IDC_STATIC parses to -1.
    EXPECT_EQ(d->controls[0].id, -1);
    EXPECT_EQ(d->controls[0].x, -1);
    // A style written as 0 leaves the style list empty rather than adding a "0" entry.
    EXPECT_TRUE(d->controls[0].styles.empty());
}

class DialogLayoutTest : public gui::GuiTest {};

TEST_F(DialogLayoutTest, MainWindowIsLaidOutInDialogUnitsOfItsFont)
{
    CTolmDlg dlg;
    ASSERT_TRUE(dlg.Create());
    QWidget* window = platform::ui::WidgetOf(dlg);
    // The dialog font stands in with a Chinese font.
    EXPECT_TRUE(QFontInfo(window->font()).family().contains(QStringLiteral("WenQuanYi")))
        << QFontInfo(window->font()).family().toStdString();
    // px converts dialog units to pixels from the font's base units: x and cx in quarters of the
    // base width, y and cy in eighths of the base height, each rounded with lround. For example,
    // with a base width of 7, a cx of 355 gives lround(621.25), which is 621 pixels.
    QSize base = platform::ui::QtDialogBuilder::BaseUnits(window->font());
    ASSERT_GT(base.width(), 0);
    auto px = [&](int x, int y, int cx, int cy) {
        auto mx = [&](int v) { return int(std::lround(v * base.width() / 4.0)); };
        auto my = [&](int v) { return int(std::lround(v * base.height() / 8.0)); };
        return QRect(mx(x), my(y), mx(cx), my(cy));
    };
    // The window's size must equal the dialog's 355 by 214 units converted the same way, so
    // nothing is added to or taken from the laid-out area.
    EXPECT_EQ(window->size(), px(0, 0, 355, 214).size());
    struct Case {
        int id;
        QRect rect;
    };
    const Case cases[] = {
        {1, px(299, 42, 50, 25)},    {2, px(299, 149, 50, 25)},    {1000, px(7, 18, 283, 14)},
        {1002, px(7, 114, 283, 81)}, {1010, px(268, 196, 80, 11)}, {1011, px(6, 199, 252, 8)},
        {1014, px(298, 18, 50, 14)}, {1015, px(7, 45, 282, 53)},
    };
    // Each listed control's geometry, position included, must match its script rectangle converted
    // by px.
    for (const Case& c : cases)
        EXPECT_EQ(gui::Control(dlg, c.id)->geometry(), c.rect) << c.id;
    // Every caption fits its control.
    for (int id : {1, 2, 1013, 1014, 1016, 3}) {
        QWidget* button = gui::Control(dlg, id);
        EXPECT_GT(button->width(), button->fontMetrics().horizontalAdvance(
                                       gui::ControlAs<QAbstractButton>(dlg, id)->text()))
            << id;
    }
    dlg.DestroyWindow();
}

} // namespace
