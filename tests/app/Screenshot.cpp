// Renders the main window while it prints, as docs/main-window.png shows it, or the Print
// File dialog (docs/browse-dialog.png) or the About box (docs/about-box.png):
//   quorvel_screenshot SOURCE_DIR OUTPUT.png [main|browse|about]
// It runs the real start-up on the offscreen platform with a windows directory of its own,
// prints the sample and part of a source file to the PDF printer there, and saves the
// window's picture through the platform's grab.
#include "app/QuorvelApp.h"
#include "platform/testing/WindowTesting.h"
#include "platform/ui/App.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "resources/resdef.h"
#include "settings/PrintSetup.h"
#include "settings/Profile.h"
#include "tests/support/TestSupport.h"
#include "ui/MainDialog.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the Print File dialog (on a source file, its folder listed) or the About box from
// the main window, and saves its picture once it is open.
BOOL SaveDialogImage(HWND mainWindow, const std::string& what, const std::string& output) {
    BOOL saved = FALSE;
    int tries = 0;
    std::function<void()> poll = [&] {
        bool open = what == "browse" ? IsFileDialogOpen() : GetTopModalDialog() != nullptr;
        if (what == "browse" && open) {
            CFileDialogView view;
            GetFileDialogView(&view);
            open = view.files.size() > 5;
        }
        if (!open && ++tries < 1000) {
            RunLater(5, poll);
            return;
        }
        ProcessPendingMessages();
        saved = SaveModalWindowImage(output.c_str());
        if (what == "browse")
            AnswerFileDialog(IDCANCEL);
        else if (HWND box = GetTopModalDialog())
            SendMessage(box, WM_COMMAND, IDC_OK, 0);
    };
    RunLater(0, poll);
    if (what == "browse") {
        SetDlgItemText(mainWindow, IDC_FILE, "letters/report.txt");
        SendMessage(mainWindow, WM_COMMAND, IDC_BROWSE, LPARAM(GetDlgItem(mainWindow, IDC_BROWSE)));
    } else {
        SendMessage(mainWindow, WM_COMMAND, IDM_ABOUT, 0);
    }
    if (!saved)
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    std::string what = argc == 4 ? argv[3] : "main";
    if ((argc != 3 && argc != 4) || (what != "main" && what != "browse" && what != "about")) {
        std::fputs("usage: quorvel_screenshot SOURCE_DIR OUTPUT.png [main|browse|about]\n", stderr);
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
    // Relative paths, as a user would type them in the source folder. The Print File
    // dialog shows a folder of a user's files instead, made here.
    if (what == "browse") {
        const std::string letters = home.File("letters");
        mkdir(letters.c_str(), 0700);
        const char* names[] = {"budget.txt", "config.ini", "hello.c",   "notes.txt",
                               "readme.txt", "report.txt", "start.bat", "todo.txt"};
        for (size_t i = 0; i < std::size(names); ++i)
            testsupport::WriteFile(letters + "/" + names[i],
                                   std::string(1500 + 700 * i, 'x') + "\n");
        if (chdir(home.Path().c_str()) != 0)
            return 1;
    } else if (chdir(argv[1]) != 0) {
        return 1;
    }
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
    if (what != "main") {
        BOOL saved = SaveDialogImage(handle, what, output);
        window->DestroyWindow();
        PostQuitMessage(0);
        g_theApp.Run();
        AfxWinTerm();
        return saved ? 0 : 1;
    }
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
