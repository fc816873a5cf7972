#include "platform/image/CoverPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <cstdio>
#include <mutex>

namespace platform {

namespace {

// Fonts that hold the Chinese characters of a title, best first; setup.sh
// installs the first.
const QStringList kFontFamilies = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Droid Sans Fallback",
                                   "sans-serif"};

const QColor kPaper(0xF3, 0xED, 0xE2);
const QColor kInk(0x2B, 0x2B, 0x2B);
const QColor kRule(0x9C, 0x8B, 0x70);

constexpr int kFlags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap;

// The application made here serves the cover alone: what Qt says of its
// own set-up (no runtime folder, no session) is no concern of the command
// line's user; only its failures are told.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// A painter needs a GUI application for its fonts. The program's own when
// it has one (the window); else one on the offscreen platform, made by the
// first caller and never destroyed, since the crawl threads that draw may
// outlive anything that would own it.
// The offscreen platform's plugin among Qt's plugin folders. Without it a
// GUI application ends the program where it starts: the cover is then left
// out instead.
bool HasOffscreenPlatform()
{
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        if (QFileInfo::exists(folder + "/platforms/libqoffscreen.so"))
            return true;
    }
    return false;
}

bool EnsureGuiApplication(std::string& error)
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance() != nullptr || !HasOffscreenPlatform())
            return;
        static int argc = 3;
        static char name[] = "skarrow";
        static char option[] = "-platform";
        static char platform[] = "offscreen";
        static char* argv[] = {name, option, platform, nullptr};
        qInstallMessageHandler(QuietMessages);
        new QGuiApplication(argc, argv);
    });
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        error = "没有可用的图形环境来绘制封面";
        return false;
    }
    return true;
}

QFont FontOfSize(int pixels, bool bold)
{
    QFont font;
    font.setFamilies(kFontFamilies);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The largest size from `largest` down to `smallest` at which text fits
// the box; the smallest when none does (the painter then clips it).
QFont FittingFont(const QString& text, const QRect& box, int largest, int smallest, bool bold)
{
    for (int size = largest; size > smallest; size -= 4) {
        const QFont font = FontOfSize(size, bold);
        const QRect needed = QFontMetrics(font).boundingRect(box, kFlags, text);
        if (needed.width() <= box.width() && needed.height() <= box.height())
            return font;
    }
    return FontOfSize(smallest, bold);
}

} // namespace

bool RenderCoverPng(const CoverText& text, int width, int height, std::string& png,
                    std::string& error)
{
    png.clear();
    if (width <= 0 || height <= 0) {
        error = "封面的大小无效";
        return false;
    }
    if (!EnsureGuiApplication(error))
        return false;
    // One picture at a time: the font caches are shared between threads.
    static std::mutex drawing;
    const std::lock_guard<std::mutex> lock(drawing);

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int margin = width / 10;
    const QRect titleBox(margin, height * 22 / 100, width - 2 * margin, height * 40 / 100);
    const QString title = QString::fromUtf8(text.title.data(), qsizetype(text.title.size()));
    painter.setPen(kInk);
    painter.setFont(FittingFont(title, titleBox, width / 11, width / 32, true));
    painter.drawText(titleBox, kFlags, title);

    const int ruleY = height * 66 / 100;
    painter.setPen(QPen(kRule, qMax(2, width / 400)));
    painter.drawLine(width * 3 / 8, ruleY, width * 5 / 8, ruleY);
    if (!text.byline.empty()) {
        const QRect bylineBox(margin, ruleY + height / 40, width - 2 * margin, height / 10);
        const QString byline = QString::fromUtf8(text.byline.data(), qsizetype(text.byline.size()));
        painter.setPen(kInk);
        painter.setFont(FittingFont(byline, bylineBox, width / 20, width / 40, false));
        painter.drawText(bylineBox, kFlags, byline);
    }
    painter.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        error = "封面无法保存为 PNG";
        return false;
    }
    png.assign(bytes.constData(), std::size_t(bytes.size()));
    return true;
}

} // namespace platform
