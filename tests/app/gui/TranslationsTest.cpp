// Qt's own texts (standard buttons, the file chooser, the edit boxes'
// context menus) come in the user's language from the system's Qt
// translations.
#include "GuiTest.h"

#include "app/gui/Application.h"

#include <QCoreApplication>
#include <QLocale>

namespace {

TEST(TranslationsTest, QtsOwnTextsFollowTheLocale)
{
    ASSERT_TRUE(gui::LoadQtTranslations(QLocale(QLocale::Chinese, QLocale::China)));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"),
              QStringLiteral("复制(&C)"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
    // English needs none, and what was loaded before is gone.
    EXPECT_FALSE(gui::LoadQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

} // namespace
