#include "platform/ui/qt/QtText.h"

#include "platform/text/CodePage.h"

namespace platform::ui {

QString AnsiToQString(std::string_view ansi)
{
    std::u16string wide = codepage::AnsiToWide(ansi);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string QStringToAnsi(const QString& text)
{
    std::u16string_view wide(reinterpret_cast<const char16_t*>(text.utf16()),
                             static_cast<std::size_t>(text.size()));
    return codepage::WideToAnsi(wide);
}

} // namespace platform::ui
