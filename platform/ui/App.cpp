// The application object: start, the message loop with its idle hook, posted messages.
#include "platform/ui/App.h"
#include "platform/print/PrinterDriver.h"
#include "platform/ui/Dialog.h"

#include "platform/ui/Wnd.h"
#include "platform/ui/internal/PlatformWindow.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

CWinApp* g_app = nullptr;
std::unique_ptr<QApplication> g_qtApp; // when AfxWinInit started the window system
bool g_quitPosted = false;
int g_quitCode = 0;

// Function-local: the application object is constructed during static initialisation.
std::vector<std::string>& Args() {
    static std::vector<std::string> args;
    return args;
}
std::vector<const char*>& ArgPointers() {
    static std::vector<const char*> pointers;
    return pointers;
}
// The toolkit keeps a reference to its argc and the strings for its whole life.
int g_qtArgc = 0;
std::vector<std::string> g_qtArgStrings;
std::vector<char*> g_qtArgv;

std::string ProgramPath() {
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0)
        return std::string(buffer, size_t(length));
    return Args().empty() ? std::string("quorvel") : Args()[0];
}

// Posted messages travel as events to one receiver, which sends them on if the window
// still exists.
const QEvent::Type kPostedMessage = QEvent::Type(QEvent::registerEventType());

class CPostedMessage : public QEvent {
public:
    CPostedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(kPostedMessage), m_window(window), m_message(message), m_wParam(wParam),
          m_lParam(lParam) {}
    HWND m_window;
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
};

class CMessagePoster : public QObject {
public:
    using QObject::QObject;

protected:
    bool event(QEvent* event) override {
        if (event->type() != kPostedMessage)
            return QObject::event(event);
        auto* posted = static_cast<CPostedMessage*>(event);
        if (IsWindow(posted->m_window)) {
            CDispatchScope scope;
            SendMessage(posted->m_window, posted->m_message, posted->m_wParam, posted->m_lParam);
        }
        return true;
    }
};

QPointer<CMessagePoster> g_poster;

// The offscreen platform reports every window-manager request it cannot serve (raise,
// size hints, keyboard grabs); a program without a display has no use for them on its
// standard error, which is where its message boxes go.
QtMessageHandler g_previousHandler = nullptr;

// Nor has it for being told that the runtime folder was not set and a private one of the
// user's is taken instead: that is all it needs.
void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The platform's own idle work: what was scheduled for deletion goes.
void DeleteScheduled() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FreeDestroyedWindows();
}

} // namespace

std::string AppNameFromPath(const std::string& programPath) {
    size_t slash = programPath.find_last_of('/');
    std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::string HelpFileFromPath(const std::string& programPath) {
    size_t slash = programPath.find_last_of('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = programPath.find_last_of('.');
    std::string base = programPath;
    if (dot != std::string::npos && dot > nameStart)
        base.resize(dot);
    return base + ".HLP";
}

std::string FindHelpFile(const std::string& programPath) {
    std::string beside = HelpFileFromPath(programPath);
    if (access(beside.c_str(), F_OK) == 0)
        return beside;
    size_t slash = programPath.find_last_of('/');
    if (slash == std::string::npos)
        return beside;
    std::string folder = programPath.substr(0, slash);
    size_t parent = folder.find_last_of('/');
    std::string prefix = parent == std::string::npos ? std::string(".") : folder.substr(0, parent);
    std::string installed = prefix + "/share/" + AppNameFromPath(programPath) + "/" +
                            beside.substr(beside.find_last_of('/') + 1);
    return access(installed.c_str(), F_OK) == 0 ? installed : beside;
}

bool HasDisplay() {
    if (QGuiApplication::instance()) {
        QString name = QGuiApplication::platformName();
        return name != QLatin1String("offscreen") && name != QLatin1String("minimal");
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return std::strncmp(platform, "offscreen", 9) != 0 &&
               std::strncmp(platform, "minimal", 7) != 0;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

std::string ToolkitVersion() {
    return std::string("Qt ") + qVersion();
}

CWinApp::CWinApp(const char* appName) {
    std::string program = ProgramPath();
    m_exeName = AppNameFromPath(program);
    m_appName = appName ? appName : m_exeName;
    m_helpFilePath = FindHelpFile(program);
    m_pszAppName = m_appName.c_str();
    m_pszExeName = m_exeName.c_str();
    m_pszHelpFilePath = m_helpFilePath.c_str();
    g_app = this;
}

CWinApp::~CWinApp() {
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

BOOL CWinApp::OnIdle(LONG count) {
    if (count == 0)
        return TRUE; // the user interface's state is kept current as it changes
    if (count == 1) {
        DeleteScheduled();
        return TRUE;
    }
    return FALSE;
}

// How long work may keep the window's thread before the windows are served meanwhile: too
// short for anyone to see.
constexpr int QUICK_WORK_MS = 30;

void RunWithoutFreezing(const std::function<void()>& work) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || !qApp || QThread::currentThread() != qApp->thread()) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread worker([&] {
        work();
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        finished.notify_all();
        dispatcher->wakeUp(); // the loop below may be asleep, waiting for an event
    });
    // Work that is done at once (a local driver, a server that answers) handles nothing
    // meanwhile; only work that keeps the window waiting lets it go on.
    auto isDone = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return done;
    };
    {
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait_for(lock, std::chrono::milliseconds(QUICK_WORK_MS), [&] { return done; });
    }
    while (!isDone())
        dispatcher->processEvents(QEventLoop::ExcludeUserInputEvents |
                                  QEventLoop::WaitForMoreEvents);
    worker.join();
}

std::string SystemDefaultDeviceWithoutFreezing() {
    if (std::optional<std::string> known = SystemDefaultDeviceAtHand())
        return *known;
    std::string device;
    RunWithoutFreezing([&device] { device = SystemDefaultDevice(); });
    return device;
}

int CWinApp::Run() {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    LONG count = 0;
    bool idle = true;
    while (dispatcher && !g_quitPosted) {
        // Whatever waits is handled first, and restarts the idle count.
        if (dispatcher->processEvents(QEventLoop::AllEvents)) {
            count = 0;
            idle = true;
            continue;
        }
        if (g_quitPosted)
            break;
        if (idle) {
            if (!OnIdle(count++))
                idle = false;
            continue;
        }
        // Nothing to do: sleep until the next event.
        dispatcher->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        count = 0;
        idle = true;
    }
    m_exitCode = g_quitCode;
    g_quitPosted = false;
    g_quitCode = 0;
    return ExitInstance();
}

int CWinApp::ExitInstance() {
    return m_exitCode;
}

void CWinApp::WinHelp(DWORD data, UINT command) {
    HWND owner = m_pMainWnd ? TopLevelOf(m_pMainWnd->m_hWnd) : nullptr;
    ::WinHelp(owner, m_pszHelpFilePath, command, data);
}

HICON CWinApp::LoadIcon(UINT id) const {
    return ::LoadIcon(id);
}

void CWinApp::SetDialogBkColor(COLORREF background, COLORREF text) {
    ::SetDialogBkColor(background, text);
}

CWinApp* AfxGetApp() {
    return g_app;
}

const char* AfxGetAppName() {
    if (g_app)
        return g_app->m_pszAppName;
    static std::string name = AppNameFromPath(ProgramPath());
    return name.c_str();
}

BOOL AfxWinInit(int argc, char** argv) {
    Args().clear();
    for (int i = 0; i < argc; ++i)
        Args().emplace_back(argv[i] ? argv[i] : "");
    ArgPointers().clear();
    for (const std::string& arg : Args())
        ArgPointers().push_back(arg.c_str());
    ArgPointers().push_back(nullptr);
    if (QCoreApplication::instance())
        return qApp ? TRUE : FALSE;

    // Without a display the program still runs, on the offscreen platform.
    if (!HasDisplay())
        setenv("QT_QPA_PLATFORM", "offscreen", 0); // a platform asked for stays
    g_qtArgStrings.assign(Args().begin(), Args().begin() + std::min<size_t>(Args().size(), 1));
    if (g_qtArgStrings.empty())
        g_qtArgStrings.push_back(ProgramPath());
    g_qtArgv.clear();
    for (std::string& arg : g_qtArgStrings)
        g_qtArgv.push_back(arg.data());
    g_qtArgv.push_back(nullptr);
    g_qtArgc = int(g_qtArgStrings.size());
    if (!g_previousHandler)
        g_previousHandler = qInstallMessageHandler(FilterMessages);
    g_qtApp = std::make_unique<QApplication>(g_qtArgc, g_qtArgv.data());
    // The program ends on its quit message only; and closing a last visible window must
    // not end a modal dialog's loop either.
    QApplication::setQuitOnLastWindowClosed(false);
    g_poster = new CMessagePoster(qApp);
    // The fonts the first dialog needs take the toolkit a while to find: done now, it goes
    // on beside a profile read ahead (many stored setups) instead of after it.
    LoadDialogFont();
    return TRUE;
}

void AfxWinTerm() {
    CloseHelpViewer();
    DestroyAllWindows();
    StopIniWatcher();
    if (qApp)
        DeleteScheduled();
    FreeAllDrops();
    FreeIcons();
    delete g_poster.data();
    g_qtApp.reset();
    g_quitPosted = false;
    g_quitCode = 0;
}

int AfxWinMain(int argc, char** argv) {
    if (!AfxWinInit(argc, argv))
        return 1;
    CWinApp* app = AfxGetApp();
    int code = 1;
    if (app) {
        if (app->InitInstance()) {
            code = app->Run();
        } else {
            if (app->m_pMainWnd)
                app->m_pMainWnd->DestroyWindow();
            code = app->ExitInstance();
        }
    }
    AfxWinTerm();
    return code;
}

int AfxGetArgc() {
    return int(Args().size());
}

const char* const* AfxGetArgv() {
    return ArgPointers().data();
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(window) || !g_poster)
        return FALSE;
    QCoreApplication::postEvent(g_poster, new CPostedMessage(window, message, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    g_quitPosted = true;
    g_quitCode = exitCode;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}
