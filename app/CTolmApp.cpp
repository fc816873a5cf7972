/*
 * Runs the window program: InitInstance loads the common window controls, then shows the main
 * dialog modally, its task list seeded with the command line's addresses.
 */
#include "app/CTolmApp.h"

#include "app/CTolmDlg.h"
#include "app/ProgramInfo.h"
#include "platform/ui/CommonControls.h"

CTolmApp::CTolmApp() : CWinApp(kProgramName) {}

const MessageMap* CTolmApp::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        MapCommand<&CWinApp::OnHelp>(ID_HELP, 0),
    };
    static const MessageMap map{CWinApp::GetMessageMap(), entries};
    return &map;
}

BOOL CTolmApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CWinApp::InitInstance();
    AfxEnableControlContainer();

    CTolmDlg dlg;
    dlg.m_arrStartTasks = m_arrStartTasks;
    // The main window is the stack dialog only while DoModal runs, and is cleared before dlg goes
    // out of scope.
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    // The program ends with the dialog.
    return FALSE;
}
