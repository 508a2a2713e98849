// Renders the main window while it prints, as docs/main-window.png shows it:
//   quorvel_screenshot SOURCE_DIR OUTPUT.png
// It runs the real start-up on the offscreen platform with a windows directory of its own,
// prints the sample and part of a source file to the PDF printer there, and saves the
// window's picture through the platform's grab.
#include "app/QuorvelApp.h"
#include "platform/testing/WindowTesting.h"
#include "platform/ui/App.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/Window.h"
#include "resources/resdef.h"
#include "settings/PrintSetup.h"
#include "settings/Profile.h"
#include "tests/support/TestSupport.h"
#include "ui/MainDialog.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: quorvel_screenshot SOURCE_DIR OUTPUT.png\n", stderr);
        return 2;
    }
    std::string output = argv[2];
    if (output[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            output = std::string(cwd) + "/" + output;
    }
    testsupport::TempWindowsDir home;
    testsupport::WriteFile(home.File("win.ini"),
                           "[windows]\ndevice=PDF File,PDF," + home.File("Printed") + "\n");
    // Relative paths, as a user would type them in the source folder.
    if (chdir(argv[1]) != 0)
        return 1;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char* args[] = {argv[0], nullptr};
    if (!AfxWinInit(1, args))
        return 1;
    // Two stored setups, the default one chosen at start-up.
    {
        CPrintSetup setup;
        setup.Save(g_appProfile, "Default Settings");
        setup.PagesWide = 2;
        setup.PagesHigh = 2;
        setup.Printer.Landscape = 0;
        setup.Save(g_appProfile, "Listings, 4 up");
    }
    g_theApp.InitInstance();
    CMainDialog* window = g_theApp.m_mainDialog;
    HWND handle = window->m_hWnd;
    for (const char* file : {"samples/hello.txt", "engine/PrintJob.cpp", "README.md"}) {
        SetDlgItemText(handle, IDC_FILE, file);
        SendMessage(handle, WM_COMMAND, IDC_PRINT, LPARAM(GetDlgItem(handle, IDC_PRINT)));
    }
    // The sample prints completely; the source file gets a good way in.
    while (window->m_currentJob == nullptr || window->m_currentJob->m_fileName != "PrintJob.cpp" ||
           window->m_currentJob->GetPercent() < 45) {
        ProcessPendingMessages();
        if (!g_theApp.OnIdle(2))
            break;
    }
    ProcessPendingMessages();
    BOOL saved = SaveWindowImage(handle, output.c_str());
    window->DestroyWindow();
    PostQuitMessage(0);
    g_theApp.Run();
    AfxWinTerm();
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
