// The application object. The program defines one global object of a class
// derived from CWinApp; AfxWinMain starts the user-interface toolkit on the
// calling thread (which becomes the user-interface thread), runs that
// object's InitInstance and, when it returns TRUE, the event loop.
#pragma once

#include "platform/text/CString.h"
#include "platform/ui/CCmdTarget.h"
#include "platform/ui/UiTypes.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    // appName is the caption of the framework's own message boxes.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();

    // Icon resource id of the program's resources, or null.
    HICON LoadIcon(UINT id) const;
    // Help command: there is no help file, so nothing is shown.
    void OnHelp() {}

    CWnd* m_pMainWnd = nullptr;
    const char* m_pszAppName;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Kept for form: the framework hosts no controls of other kinds.
void AfxEnableControlContainer();
// Runs the program's application object; returns the process exit status.
int AfxWinMain(int argc, char** argv);

namespace platform::ui {
// Makes sure the toolkit's application object exists on this thread, with
// the framework's defaults (fonts able to show Chinese). Tests call it in
// place of AfxWinMain. argc and argv must outlive the application.
void EnsureApplication(int& argc, char** argv);
// True when the toolkit can show windows here: a display server is named in
// the environment, or the toolkit is told to draw without one (offscreen and
// the like). Asked before the toolkit starts, which aborts without a display.
bool DisplayAvailable();
} // namespace platform::ui
