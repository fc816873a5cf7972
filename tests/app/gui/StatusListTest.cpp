// The status list: one line per row (line ends become blanks), failures in
// red, every line readable whole (wrapped to the list's width, and as a tool
// tip), lines selectable and copyable, the newest kept in view, the oldest
// dropped past the limit.
#include "GuiTest.h"

#include "app/gui/StatusList.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

namespace {

using gui::StatusLines;
using Kind = gui::StatusLines::Kind;

class StatusListTest : public gui::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        list = std::make_unique<gui::StatusList>();
        list->resize(400, 200);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    void TearDown() override
    {
        list.reset();
        GuiTest::TearDown();
    }
    StatusLines& Lines() { return list->Lines(); }
    std::unique_ptr<gui::StatusList> list;
};

TEST_F(StatusListTest, LinesKeepTheirTextOnOneRowAndFailuresAreRed)
{
    struct Case {
        QString text;
        Kind kind;
        QString shown;
        bool red;
    } cases[] = {
        {QStringLiteral("a\r\nb"), Kind::Status, QStringLiteral("a  b"), false},
        {QStringLiteral("x"), Kind::Status, QStringLiteral("x"), false},
        {QString(), Kind::Status, QString(), false},
        {QStringLiteral("无法打开帖子页面：…（HTTP 404）"), Kind::Error,
         QStringLiteral("无法打开帖子页面：…（HTTP 404）"), true},
        {QStringLiteral("抓取结束：帖子保存 1 个"), Kind::Summary,
         QStringLiteral("抓取结束：帖子保存 1 个"), false},
    };
    for (const Case& c : cases)
        Lines().Add(c.text, c.kind);
    ASSERT_EQ(Lines().rowCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < Lines().rowCount(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(Lines().Line(i), c.shown) << i;
        EXPECT_EQ(Lines().index(i).data(Qt::DisplayRole).toString().remove(QChar(0x200B)), c.shown)
            << i;
        EXPECT_EQ(Lines().index(i).data(Qt::ToolTipRole).toString(), c.shown) << i;
        const QVariant colour = Lines().index(i).data(Qt::ForegroundRole);
        EXPECT_EQ(colour.isValid() && colour.value<QColor>() == QColor(255, 0, 0), c.red) << i;
    }
    // Outside the lines: nothing.
    EXPECT_EQ(Lines().Line(99), QString());
    EXPECT_FALSE(Lines().index(99).data(Qt::DisplayRole).isValid());
}

TEST_F(StatusListTest, ALongLineWrapsSoItsEndIsVisible)
{
    const QString longLine =
        QStringLiteral("2026-12-17 19:55:10    无法打开帖子页面：http://127.0.0.1/thread/") +
        QStringLiteral("board/2026/12/17/archive/thread/long/address/of/many/parts/") +
        QStringLiteral("5120-3.shtml?from=index&page=3，抓取失败（HTTP 404）");
    Lines().Add(QStringLiteral("short"), Kind::Status);
    Lines().Add(longLine, Kind::Error);
    gui::Pump();
    const QRect shortRow = list->visualRect(Lines().index(0));
    const QRect longRow = list->visualRect(Lines().index(1));
    // No sideways scrolling: the long line takes more rows of text instead,
    // within the list's width.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    EXPECT_GE(longRow.height(), 2 * shortRow.height());
    EXPECT_LE(longRow.right(), list->viewport()->width());
    // Wider, it needs fewer rows.
    list->resize(1600, 200);
    gui::Pump();
    EXPECT_LT(list->visualRect(Lines().index(1)).height(), longRow.height());
}

TEST_F(StatusListTest, SelectedLinesAreCopiedAndWithoutSelectionEveryLine)
{
    for (const char* text : {"一", "二", "三", "四"})
        Lines().Add(QString::fromUtf8(text), Kind::Status);
    list->setFocus();
    // Clicks, as a person selects: the second line, then with Shift the third.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(Lines().index(1)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      list->visualRect(Lines().index(2)).center());
    QTest::keySequence(list.get(), QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("二\n三"));
    // Ctrl+A selects every line.
    QTest::keySequence(list.get(), QKeySequence::SelectAll);
    QTest::keySequence(list.get(), QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("一\n二\n三\n四"));
    list->clearSelection();
    list->CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("一\n二\n三\n四"));
}

TEST_F(StatusListTest, NewestLineStaysInViewUnlessTheUserScrolledUp)
{
    for (int i = 0; i < 200; ++i)
        Lines().Add(QStringLiteral("line %1").arg(i), Kind::Status);
    gui::Pump();
    QScrollBar* bar = list->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(Lines().index(199))));
    // Scrolled up to read: new lines do not pull the view away.
    bar->setValue(0);
    Lines().Add(QStringLiteral("later"), Kind::Status);
    gui::Pump();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(StatusListTest, ClearEmptiesAndTheOldestLinesGoPastTheLimit)
{
    Lines().Add(QStringLiteral("a"), Kind::Status);
    Lines().Clear();
    EXPECT_EQ(Lines().rowCount(), 0);
    for (int i = 0; i < StatusLines::kMaxLines + 5; ++i)
        Lines().Add(QString::number(i), Kind::Status);
    EXPECT_EQ(Lines().rowCount(), StatusLines::kMaxLines);
    EXPECT_EQ(Lines().Line(0), QStringLiteral("5"));
    EXPECT_EQ(Lines().Line(StatusLines::kMaxLines - 1),
              QString::number(StatusLines::kMaxLines + 4));
}

} // namespace
