// The application shell: the application object that starts the program by creating and
// showing the main window, and turns idle time into printing progress.
#pragma once

#include "platform/ui/App.h"

class CMainDialog;

class CQuorvelApp : public CWinApp {
public:
    CQuorvelApp();
    ~CQuorvelApp() override;

    BOOL InitInstance() override;
    // After the platform's housekeeping (counts 0 and 1), one step of the print queue.
    BOOL OnIdle(LONG count) override;

    // The main window; not owned, it deletes itself when its window is gone.
    CMainDialog* m_mainDialog = nullptr;
};

// The program's one application object.
extern CQuorvelApp g_theApp;
