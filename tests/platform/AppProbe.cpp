// A whole program on the application object, run by IdleLoopTest in its own process:
// AfxWinMain starts and stops the window system, which a test program cannot do twice.
//   app_probe quit       a main window, quits with 3 from the idle hook
//   app_probe fail       InitInstance fails
//   app_probe box        a message box without a display, then quits with 0
//   app_probe selfdelete the main window destroys itself during its initialisation
//   app_probe minimized  a main window shown minimized, on the display it is given: says
//                        whether it is iconic half a second later, quits with 5
#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/MessageBox.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const CDialogItem kItems[] = {dlg::EditText(101, 5, 5, 100, 12)};
const CDialogTemplate kMain = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, 10, 10, 120, 40, "Probe", 8, "MS Sans Serif", kItems};
const CDialogResource kDialogs[] = {{100, &kMain}};

// Destroys itself during its own initialisation, as a main window does after an invalid
// command-line option, and deletes itself afterwards.
class CSelfDeleting : public CDialog {
public:
    CSelfDeleting() {
        Create(100);
        DragAcceptFiles(TRUE); // after a failed Create: must be harmless
    }
    BOOL OnInitDialog() override {
        DestroyWindow();
        return TRUE;
    }
    void PostNcDestroy() override {
        std::puts("post-nc-destroy");
        delete this;
        PostQuitMessage(4);
    }
};

class CProbeApp : public CWinApp {
public:
    BOOL InitInstance() override {
        RegisterDialogTemplates(kDialogs);
        const char* mode = AfxGetArgc() > 1 ? AfxGetArgv()[1] : "";
        std::printf("platform %s\n", QGuiApplication::platformName().toUtf8().constData());
        std::printf("argc %d\n", AfxGetArgc());
        std::fflush(stdout);
        if (std::strcmp(mode, "fail") == 0)
            return FALSE;
        if (std::strcmp(mode, "box") == 0) {
            int answer = MessageBox(nullptr, "Invalid option: -x", nullptr, MB_OK);
            std::printf("answer %d\n", answer);
            PostQuitMessage(0);
            return TRUE;
        }
        if (std::strcmp(mode, "selfdelete") == 0) {
            // Its window is gone already; the object goes from the message loop, and the
            // main window pointer with it.
            m_pMainWnd = new CSelfDeleting;
            m_pMainWnd->ShowWindow(m_nCmdShow);
            return TRUE;
        }
        auto* dialog = new CDialog;
        dialog->Create(100);
        m_pMainWnd = dialog;
        if (std::strcmp(mode, "minimized") == 0) {
            m_waiting = true;
            m_pMainWnd->ShowWindow(SW_MINIMIZE);
            QTimer::singleShot(500, [this, dialog] {
                std::printf("iconic %d\n", int(IsIconic(dialog->m_hWnd)));
                std::fflush(stdout);
                m_pMainWnd = nullptr;
                dialog->DestroyWindow();
                delete dialog;
                PostQuitMessage(5);
            });
            return TRUE;
        }
        m_pMainWnd->ShowWindow(m_nCmdShow);
        return TRUE;
    }
    BOOL OnIdle(LONG count) override {
        if (CWinApp::OnIdle(count))
            return TRUE;
        if (m_pMainWnd && !m_waiting) {
            CWnd* window = m_pMainWnd;
            m_pMainWnd = nullptr;
            window->DestroyWindow();
            delete window;
            PostQuitMessage(3);
        }
        return FALSE;
    }

private:
    bool m_waiting = false; // for the timer, not the first idle turn
};

CProbeApp g_app;

} // namespace

int main(int argc, char** argv) {
    // As on a machine without a display, but for the mode that looks at one.
    if (argc < 2 || std::strcmp(argv[1], "minimized") != 0) {
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    return AfxWinMain(argc, argv);
}
