// The cover picture: drawn without a display and without the widget
// toolkit, the size asked for, the texts where they belong, the same bytes
// for the same texts.
#include "platform/image/CoverPicture.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

QImage Decoded(const std::string& png)
{
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(png.data()), qsizetype(png.size()), "PNG");
    return image;
}

// Pixels in the rows [top, bottom) that are not the background's colour.
int InkedPixels(const QImage& image, int top, int bottom)
{
    const QRgb paper = image.pixel(0, 0);
    int inked = 0;
    for (int y = top; y < bottom; y += 2) {
        for (int x = 0; x < image.width(); x += 2)
            inked += image.pixel(x, y) != paper;
    }
    return inked;
}

} // namespace

TEST(CoverPicture, IsDrawnWithoutADisplayAndWithoutWidgets)
{
    // As the command line runs on a machine without a display: whatever
    // the environment names, the offscreen platform is used.
    ::unsetenv("QT_QPA_PLATFORM");
    ::setenv("DISPLAY", ":99", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ASSERT_EQ(QCoreApplication::instance(), nullptr);

    std::string png, error;
    ASSERT_TRUE(
        platform::RenderCoverPng({"江南旧梦：外婆的小镇", "听雨轩"}, 1600, 2560, png, error))
        << error;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_FALSE(app->inherits("QApplication")) << "the widget toolkit is not started";

    const QImage image = Decoded(png);
    ASSERT_EQ(image.size(), QSize(1600, 2560));
    // Title in the upper middle, the byline under the rule, the edges bare.
    EXPECT_GT(InkedPixels(image, 563, 1587), 2000);
    EXPECT_GT(InkedPixels(image, 1700, 1946), 200);
    EXPECT_EQ(InkedPixels(image, 0, 500), 0);
    EXPECT_EQ(InkedPixels(image, 2100, 2560), 0);

    // The same texts, the same bytes (the book is then unchanged too).
    std::string again;
    ASSERT_TRUE(
        platform::RenderCoverPng({"江南旧梦：外婆的小镇", "听雨轩"}, 1600, 2560, again, error));
    EXPECT_EQ(again, png);
}

TEST(CoverPicture, TitlesOfEveryLengthStayInsideThePicture)
{
    struct Case {
        const char* title;
        const char* byline;
    } cases[] = {
        {"雨", ""},
        {"江南旧梦：外婆的小镇", "听雨轩"},
        {"一个很长很长的标题，讲的是外婆家门前那座石拱桥和桥头茶馆里每天早上的故事，"
         "还有小镇上的人们一年四季的生活，写了整整三年还没有写完",
         "一位名字也很长的楼主先生"},
        {"Averyveryverylongwordwithoutanyspacethatcannotbewrappedanywhereatall", "x"},
    };
    for (const Case& c : cases) {
        std::string png, error;
        ASSERT_TRUE(platform::RenderCoverPng({c.title, c.byline}, 1600, 2560, png, error))
            << c.title << ": " << error;
        const QImage image = Decoded(png);
        ASSERT_EQ(image.size(), QSize(1600, 2560)) << c.title;
        EXPECT_GT(InkedPixels(image, 563, 1587), 0) << c.title;
        EXPECT_EQ(InkedPixels(image, 0, 500), 0) << c.title;
        EXPECT_EQ(InkedPixels(image, 2100, 2560), 0) << c.title;
    }
    std::string png, error;
    EXPECT_FALSE(platform::RenderCoverPng({"x", ""}, 0, 2560, png, error));
    EXPECT_FALSE(error.empty());
}
