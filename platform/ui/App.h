// The application object, its message loop and idle hook, and the program's start.
//
// The program has one static object of a class derived from CWinApp and its main()
// returns AfxWinMain(argc, argv): that starts the window system (Qt's offscreen
// platform when there is no display), calls InitInstance, runs the message loop and
// ends with ExitInstance.
//
// The loop: after every message, while no other message waits, it calls OnIdle with the
// counts 0, 1, 2, ..., one call per turn, until OnIdle returns FALSE; then it sleeps until
// the next message, which starts the count again at 0. Modal dialogs and message boxes
// run loops of their own that never call OnIdle. After PostQuitMessage no OnIdle follows.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/Window.h"

#include <functional>
#include <string>

class CWnd;

// Runs work on a thread of its own and returns once it is done; meanwhile the windows
// go on painting and handling timers and posted messages, while the user's input waits
// in the queue until the work is done. For a call that may wait on a print server, so
// that no window freezes while it waits. Without a message loop (no application yet)
// the work runs on the calling thread.
void RunWithoutFreezing(const std::function<void()>& work);

// The system's default printer (SystemDefaultDevice of the print layer, name,driver,port,
// empty when the system names none); a print server that must be asked for it is asked
// through RunWithoutFreezing.
std::string SystemDefaultDeviceWithoutFreezing();

// PostMessage queues the message for the message loop; it is dropped when the window is
// gone by then. PostQuitMessage ends the message loop with the exit code.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
void PostQuitMessage(int exitCode);

class CWinApp {
public:
    // appName null: the program file's name without its extension.
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Start-up hook; FALSE ends the program.
    virtual BOOL InitInstance();
    // The platform's housekeeping: count 0 and 1 (deleting what was scheduled for
    // deletion) return TRUE, 2 and above FALSE.
    virtual BOOL OnIdle(LONG count);
    // The message loop; returns ExitInstance's result.
    virtual int Run();
    // Returns the code given to PostQuitMessage (0 when none was posted).
    virtual int ExitInstance();

    // The platform's WinHelp on the help file, owned by the main window.
    void WinHelp(DWORD data, UINT command = HELP_CONTEXT);
    HICON LoadIcon(UINT id) const;
    void SetDialogBkColor(COLORREF background, COLORREF text = 0);

    CWnd* m_pMainWnd = nullptr;
    // The show state start-up gives the main window.
    int16_t m_nCmdShow = SW_SHOWNORMAL;
    const char* m_pszAppName = nullptr;
    const char* m_pszExeName = nullptr;
    // The program file's full path with its extension replaced by ".HLP".
    const char* m_pszHelpFilePath = nullptr;

private:
    int m_exitCode = 0;
    std::string m_appName;
    std::string m_exeName;
    std::string m_helpFilePath;
};

CWinApp* AfxGetApp();
// The application's name: its object's m_pszAppName, or the program file's name.
const char* AfxGetAppName();

int AfxWinMain(int argc, char** argv);
// The parts of AfxWinMain, for tests that drive the application object themselves.
// AfxWinInit keeps the arguments (again on every call) and starts the window system
// once; AfxWinTerm destroys what windows are left and stops it. FALSE when the window
// system cannot start.
BOOL AfxWinInit(int argc, char** argv);
void AfxWinTerm();

// The program's arguments as AfxWinInit got them; argument 0 is the program.
int AfxGetArgc();
const char* const* AfxGetArgv();

// Paths the application object derives from the program file.
std::string AppNameFromPath(const std::string& programPath);
std::string HelpFileFromPath(const std::string& programPath);
// The help file the program uses: the one beside the program file, else the installed
// one (PREFIX/share/NAME/ for a program in PREFIX/bin/); the first when neither exists.
std::string FindHelpFile(const std::string& programPath);

// Whether there is a display: windows can be seen and used. Without one (no DISPLAY and
// no WAYLAND_DISPLAY, or the offscreen platform chosen) the window system runs offscreen.
// Before the window system has started it answers what it will find.
bool HasDisplay();

// The window toolkit's version, as "Qt 6.4.2".
std::string ToolkitVersion();
