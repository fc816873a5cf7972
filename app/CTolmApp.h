// The application object: runs the main dialog modally; the program ends
// when it closes.
#pragma once

#include "platform/ui/CWinApp.h"

class CTolmApp : public CWinApp {
public:
    CTolmApp();
    BOOL InitInstance() override;

    // Addresses from the command line, handed to the main window.
    CStringArray m_arrStartTasks;

protected:
    const MessageMap* GetMessageMap() const override;
};
