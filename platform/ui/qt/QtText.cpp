/*
 * Converts between UTF-8 byte strings and QString, passing explicit lengths so that embedded null
 * bytes survive both ways.
 */
#include "platform/ui/qt/QtText.h"

#include <QByteArray>

namespace platform::ui {

QString Utf8ToQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string QStringToUtf8(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

} // namespace platform::ui
