// The dialog framework's own pieces as the dialogs use them: real message
// boxes (texts converted from UTF-8, the button pressed as the result) and
// window operations made from another thread.
#include "GuiTest.h"

#include "app/CTolmDlg.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/qt/QtBridge.h"
#include "res/ResourceIds.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <thread>

namespace {

class FrameworkTest : public gui::GuiTest {};

TEST_F(FrameworkTest, RealMessageBoxShowsTheConvertedTextsAndGivesTheButtonPressed)
{
    platform::ui::SetMessageBoxHook({}); // the real box this time
    struct Case {
        UINT type;
        const char16_t* press;
        int result;
        QMessageBox::Icon icon;
    };
    // Each case pairs the MB_ flags with the Chinese label of the button to press, the ID
    // MessageBoxA must return and the expected icon; for example, MB_YESNO | MB_ICONQUESTION
    // pressing 否 must return IDNO with the Question icon.
    const Case cases[] = {
        {MB_ICONINFORMATION, u"确定", IDOK, QMessageBox::Information},
        {MB_ICONERROR, u"确定", IDOK, QMessageBox::Critical},
        {MB_YESNO | MB_ICONQUESTION, u"否", IDNO, QMessageBox::Question},
        {MB_OKCANCEL, u"取消", IDCANCEL, QMessageBox::NoIcon},
    };
    for (const Case& c : cases) {
        QString text, caption;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // A zero-delay timer fires inside the message box's own modal loop, so while MessageBoxA
        // is still blocked the lambda can read the box's title, text and icon and press a button.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            caption = box->windowTitle();
            icon = box->icon();
            for (QAbstractButton* b : box->buttons()) {
                // Matching by label also checks that the button texts were converted correctly,
                // because a garbled label would match nothing.
                if (b->text() == QString::fromUtf16(c.press))
                    b->click();
            }
        });
        // The narrow strings here are UTF-8, so the equal texts checked below show they were
        // converted from UTF-8 and not from a local code page.
        EXPECT_EQ(MessageBoxA(nullptr, "没有抓取任务，请新增抓取任务", "提示", c.type), c.result);
        EXPECT_EQ(text, QStringLiteral("没有抓取任务，请新增抓取任务"));
        EXPECT_EQ(caption, QStringLiteral("提示"));
        EXPECT_EQ(icon, c.icon);
    }
}

TEST_F(FrameworkTest, WindowOperationsFromAnotherThreadAreDoneBeforeTheyReturn)
{
    CTolmDlg dlg;
    ASSERT_TRUE(dlg.Create());
    std::atomic<bool> finished{false};
    std::string readBack;
    BOOL wasVisible = TRUE, enabledAfter = TRUE;
    // Each read on the worker thread comes straight after the write it checks, so it passes only
    // if that write was already done when the call returned.
    std::thread worker([&] {
        dlg.SetDlgItemText(IDC_STATUS_TEXT, "该帖子总共 5 页，需要抓取 5 页，正在抓取第 2 页...");
        CString text;
        dlg.GetDlgItemText(IDC_STATUS_TEXT, text);
        readBack = text.str();
        // ShowWindow returns the earlier visibility, so FALSE here means the bar had been hidden
        // before this call.
        wasVisible = dlg.m_progress.ShowWindow(SW_SHOW);
        dlg.GetDlgItem(IDC_ADD_TASK)->EnableWindow(FALSE);
        enabledAfter = dlg.GetDlgItem(IDC_ADD_TASK)->IsWindowEnabled();
        finished = true;
    });
    ASSERT_TRUE(gui::WaitFor([&] { return finished.load(); }));
    worker.join();
    EXPECT_EQ(readBack, "该帖子总共 5 页，需要抓取 5 页，正在抓取第 2 页...");
    EXPECT_EQ(gui::ControlAs<QLabel>(dlg, IDC_STATUS_TEXT)->text(),
              QStringLiteral("该帖子总共 5 页，需要抓取 5 页，正在抓取第 2 页..."));
    EXPECT_FALSE(wasVisible); // hidden by OnInitDialog
    EXPECT_FALSE(gui::Control(dlg, IDC_PROGRESS)->isHidden());
    EXPECT_FALSE(enabledAfter);
    dlg.DestroyWindow();
    // A window that is gone answers nothing, from any thread.
    std::thread late([&] { EXPECT_EQ(SendMessageA(dlg.m_hWnd, WM_GETTEXTLENGTH, 0, 0), 0); });
    late.join();
}

} // namespace
