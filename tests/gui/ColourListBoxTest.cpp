// The colour list box on the main window's status list: stored lines, what
// it draws, the horizontal extent, room made when the box is full, lines
// added from another thread, a box whose window is gone.
#include "GuiTest.h"

// g++ 12 at -O3 warns falsely (-Wrestrict, GCC bug 105651) on the
// "l" + std::to_string(i) of the tests below once inlined; this file only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "app/CTolmDlg.h"
#include "platform/ui/CListBox.h"
#include "platform/ui/qt/QtBridge.h"
#include "res/ResourceIds.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <thread>

namespace {

class ColourListBoxTest : public gui::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        dlg = std::make_unique<CTolmDlg>();
        ASSERT_TRUE(dlg->Create());
        gui::Pump();
    }
    void TearDown() override
    {
        if (dlg) {
            dlg->DestroyWindow();
            dlg.reset();
        }
        GuiTest::TearDown();
    }
    CXListBox& List() { return dlg->m_listStatus; }
    QAbstractScrollArea* Widget()
    {
        return gui::ControlAs<QAbstractScrollArea>(*dlg, IDC_STATUS_LIST);
    }
    std::string Stored(int index)
    {
        CString text;
        List().GetText(index, text);
        return text.str();
    }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < List().GetCount(); ++i) {
            CString text;
            List().GetLine(i, text);
            lines.push_back(text.str());
        }
        return lines;
    }
    // Draws the list as it is now.
    QImage Drawn() { return Widget()->viewport()->grab().toImage(); }
    // Colour at the right end of line index (background there).
    QColor BackgroundOf(const QImage& image, int index)
    {
        int h = List().GetItemHeight(0);
        return image.pixelColor(image.width() - 4, index * h + h / 2);
    }

    std::unique_ptr<CTolmDlg> dlg;
};

TEST_F(ColourListBoxTest, StoresTwoColourCodesAndOneLineOfText)
{
    struct Case {
        const char* text;
        std::string stored;
        std::string line;
    };
    const Case cases[] = {
        {"x", "\x01\x02x", "x"},
        {"", "\x01\x02", ""},
        {"a\r\nb",
         "\x01\x02"
         "a  b",
         "a  b"},
        {"\r", "\x01\x02 ", " "},
        {"\n\n", "\x01\x02  ", "  "},
        {"帖子\r\n第2页",
         "\x01\x02"
         "帖子  第2页",
         "帖子  第2页"},
        {"tab\there", "\x01\x02tab\there", "tab\there"},
    };
    int index = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(List().AddLine(c.text), index) << c.text;
        EXPECT_EQ(Stored(index), c.stored) << index;
        CString line;
        List().GetLine(index, line);
        EXPECT_EQ(line.str(), c.line) << index;
        ++index;
    }
    // No such line: an empty text.
    CString none = "unchanged";
    List().GetLine(99, none);
    EXPECT_EQ(none.str(), "");
}

TEST_F(ColourListBoxTest, NewLinesScrollIntoViewAndClearTheSelection)
{
    for (int i = 0; i < 40; ++i)
        List().AddLine(("line " + std::to_string(i)).c_str());
    QTest::mouseClick(Widget()->viewport(), Qt::LeftButton, {}, QPoint(10, 3));
    EXPECT_GE(List().GetCurSel(), 0);
    int index = List().AddLine("newest");
    EXPECT_EQ(index, 40);
    EXPECT_EQ(List().GetCurSel(), LB_ERR);
    int visible = Widget()->viewport()->height() / List().GetItemHeight(0);
    int top = List().GetTopIndex();
    EXPECT_GT(top, 0);
    EXPECT_LE(top, index);
    EXPECT_GE(top + visible, index + 1);
}

TEST_F(ColourListBoxTest, FullBoxDropsItsOldestLinesToMakeRoom)
{
    struct Case {
        int capacity;
        int result;                     // of AddLine("new")
        std::vector<std::string> after; // lines after the add
    };
    auto names = [](int from, int to) {
        std::vector<std::string> v;
        for (int i = from; i < to; ++i)
            v.push_back("l" + std::to_string(i));
        return v;
    };
    auto plus = [](std::vector<std::string> v, const char* s) {
        v.push_back(s);
        return v;
    };
    const Case cases[] = {
        {5, 1, plus(names(4, 5), "new")},    // 5 lines: 4 go, the new one after the last
        {2, 1, plus(names(1, 2), "new")},    // 2 lines: 1 goes
        {20, 0, {"new"}},                    // 20 lines: all 20 go
        {25, 5, plus(names(20, 25), "new")}, // at most 20 go
        {1, -1, names(0, 1)},                // one line: nothing to drop, lost
        {0, -1, {}},                         // no room at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("capacity " + std::to_string(c.capacity));
        List().ClearLines();
        platform::ui::SetListBoxCapacity(List().m_hWnd, 1000);
        for (int i = 0; i < c.capacity; ++i)
            ASSERT_EQ(List().AddLine(("l" + std::to_string(i)).c_str()), i);
        platform::ui::SetListBoxCapacity(List().m_hWnd, c.capacity);
        EXPECT_EQ(List().AddLine("new"), c.result);
        EXPECT_EQ(Lines(), c.after);
        // The box is drawn again afterwards.
        EXPECT_TRUE(Widget()->viewport()->updatesEnabled());
    }
}

TEST_F(ColourListBoxTest, DefaultCapacityIsThirtyTwoThousandLines)
{
    EXPECT_EQ(platform::ui::GetListBoxCapacity(List().m_hWnd), 32000);
}

TEST_F(ColourListBoxTest, DrawsBlackOnWhiteAndSelectedLinesInHighlightColours)
{
    List().AddLine("WWWWWWWWWWWWWWWWWWWW");
    List().AddLine("second");
    QImage image = Drawn();
    EXPECT_EQ(BackgroundOf(image, 0), QColor(Qt::white));
    // The text is black: its darkest pixels are (nearly) black.
    int h = List().GetItemHeight(0);
    int darkest = 255;
    for (int x = 0; x < 100; ++x) {
        for (int y = 0; y < h; ++y)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    EXPECT_LT(darkest, 40);

    QTest::mouseClick(Widget()->viewport(), Qt::LeftButton, {}, QPoint(10, h + 2));
    ASSERT_EQ(List().GetCurSel(), 1);
    image = Drawn();
    COLORREF highlight = List().m_crHighlight;
    EXPECT_EQ(BackgroundOf(image, 1),
              QColor(GetRValue(highlight), GetGValue(highlight), GetBValue(highlight)));
    EXPECT_EQ(BackgroundOf(image, 0), QColor(Qt::white));
}

TEST_F(ColourListBoxTest, DrawsEachLineInTheColoursOfItsCodes)
{
    struct Case {
        std::string stored;
        QColor background;
    };
    const Case cases[] = {
        {"\x0B\x06red on navy", QColor(0, 0, 128)},
        {"\x01\x0D"
         "black on yellow",
         QColor(255, 255, 0)},
        {"\x01\x0C"
         "black on green",
         QColor(0, 255, 0)},
        {"\x02\x01white on black", QColor(0, 0, 0)},
        // Codes outside the palette: the default colours, no stray read.
        {"\x00\x00", QColor(Qt::white)},
        {"\x7F\x40odd codes", QColor(Qt::white)},
        {"\xFF\xFE"
         "negative codes",
         QColor(Qt::white)},
    };
    for (const Case& c : cases)
        List().SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.stored.c_str()));
    QImage image = Drawn();
    int index = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(BackgroundOf(image, index), c.background) << index;
        ++index;
    }
}

TEST_F(ColourListBoxTest, ExtentGrowsWithTheWidestLineDrawnAndClearResetsIt)
{
    QAbstractScrollArea* widget = Widget();
    List().AddLine(std::string(200, 'W').c_str());
    Drawn();
    const int wide = List().m_nMaxExtent;
    EXPECT_GT(wide, widget->viewport()->width());
    EXPECT_EQ(List().GetHorizontalExtent(), wide + wide / 32);
    gui::Pump();
    EXPECT_GT(widget->horizontalScrollBar()->maximum(), 0);

    // A shorter line leaves the extent as it is.
    List().AddLine("short");
    Drawn();
    EXPECT_EQ(List().m_nMaxExtent, wide);

    List().ClearLines();
    EXPECT_EQ(List().m_nMaxExtent, 0);
    EXPECT_EQ(List().GetHorizontalExtent(), 0);
    List().AddLine("ab");
    Drawn();
    const int small = List().m_nMaxExtent;
    EXPECT_GT(small, GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_LT(small, wide / 4);
    EXPECT_EQ(List().GetHorizontalExtent(), small + small / 32);
    gui::Pump();
    EXPECT_EQ(widget->horizontalScrollBar()->maximum(), 0);
}

TEST_F(ColourListBoxTest, LinesFromAnotherThreadArriveWholeAndInOrder)
{
    std::atomic<bool> finished{false};
    std::vector<int> results;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            results.push_back(List().AddLine(("线程行 " + std::to_string(i)).c_str()));
        finished = true;
    });
    // The worker waits for this thread to carry out each of its lines.
    ASSERT_TRUE(gui::WaitFor([&] { return finished.load(); }));
    worker.join();
    ASSERT_EQ(Lines().size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(results[static_cast<std::size_t>(i)], i);
        EXPECT_EQ(Lines()[static_cast<std::size_t>(i)], "线程行 " + std::to_string(i));
    }
}

TEST_F(ColourListBoxTest, WithoutItsWindowTheBoxDoesNothing)
{
    List().AddLine("before");
    dlg->DestroyWindow();
    EXPECT_EQ(List().m_hWnd, nullptr);
    EXPECT_EQ(List().AddLine("after"), -1);
    CString line = "unchanged";
    List().GetLine(0, line);
    EXPECT_EQ(line.str(), "");
    List().ClearLines();
    // A status line sent to a dialog that is gone is dropped.
    CTolmDlg::AddStatusLine(dlg.get(), "late");
}

} // namespace
