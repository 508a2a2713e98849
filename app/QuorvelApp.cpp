#include "app/QuorvelApp.h"

#include "platform/ui/Window.h"
#include "resources/Resources.h"
#include "ui/AppTitle.h"
#include "ui/MainDialog.h"

#include <string>

// The last of the global objects: after the two profiles (settings/Profile.cpp) and the
// title (ui/AppTitle.cpp), whose init priorities put them first; destroyed first at exit.
CQuorvelApp g_theApp;

// No name of its own: the platform names the program after its file.
CQuorvelApp::CQuorvelApp() : CWinApp(nullptr) {}

CQuorvelApp::~CQuorvelApp() = default;

BOOL CQuorvelApp::InitInstance() {
    RegisterResources();
    SetDialogBkColor(GetSysColor(COLOR_BTNFACE), 0);
    // Construction creates the window and reads the command line, which may set the show
    // state to minimized, or close the window again after an invalid option.
    m_mainDialog = new CMainDialog;
    m_pMainWnd = m_mainDialog;
    m_mainDialog->ShowWindow(m_nCmdShow);
    return TRUE;
}

BOOL CQuorvelApp::OnIdle(LONG count) {
    if (CWinApp::OnIdle(count))
        return TRUE;
    // The platform lets go of its main window before the object deletes itself.
    if (m_mainDialog && m_pMainWnd != m_mainDialog)
        m_mainDialog = nullptr;
    if (!m_mainDialog)
        return FALSE;
    return m_mainDialog->StepQueue();
}
