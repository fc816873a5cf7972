// Internal to platform/ui: the one place where ANSI (GBK) text of the system
// meets the toolkit's UTF-16 QString.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace platform::ui {

QString AnsiToQString(std::string_view ansi);
std::string QStringToAnsi(const QString& text);

} // namespace platform::ui
