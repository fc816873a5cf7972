// Internal to platform/ui: the one place where the program's text (UTF-8)
// meets the toolkit's UTF-16 QString.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace platform::ui {

QString Utf8ToQString(std::string_view utf8);
std::string QStringToUtf8(const QString& text);

} // namespace platform::ui
