// The window program's application set-up, shared by the program, its tests
// and the screenshot program.
#pragma once

class QApplication;
class QLocale;

namespace gui {

// A display the toolkit can open (or a platform that needs none).
bool DisplayAvailable();
// Name, font, icon and Qt's own translations for the system's language.
void SetUpApplication(QApplication& app);
// Installs Qt's own translations for locale (from the system's Qt
// translations folder); false when there are none for it.
bool LoadQtTranslations(const QLocale& locale);

} // namespace gui
