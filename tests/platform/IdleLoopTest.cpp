// The application object: the message loop and its idle hook, quitting, the names it
// derives from the program file, the arguments, and a whole program through AfxWinMain.
#include "tests/platform/UiTestSupport.h"
#include "tests/support/TestSupport.h"

#include "platform/testing/WindowTesting.h"
#include "platform/ui/App.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/internal/PlatformWindow.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace uitest;

namespace {

constexpr UINT kFirst = WM_USER + 100;
constexpr UINT kSecond = WM_USER + 101;

class CIdleApp : public CWinApp {
public:
    std::vector<std::string> m_log; // idle counts, and the names of messages handled
    std::function<BOOL(LONG)> m_hook;

    BOOL OnIdle(LONG count) override {
        m_log.push_back(std::to_string(count));
        return m_hook ? m_hook(count) : CWinApp::OnIdle(count);
    }
};

// A hidden window that logs the test's own messages into the application's log.
class CLoopWindow : public CDialog {
public:
    explicit CLoopWindow(CIdleApp& app) : m_app(app) {}
    std::function<void(UINT)> m_onMessage;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kFirst || message == kSecond) {
            m_app.m_log.push_back(message == kFirst ? "first" : "second");
            if (m_onMessage)
                m_onMessage(message);
            return 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    CIdleApp& m_app;
};

class IdleLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window = std::make_unique<CLoopWindow>(m_app);
        ASSERT_TRUE(m_window->Create(kControlsDialog));
        ProcessPendingMessages(); // what creating the window queued
    }
    void TearDown() override {
        SetMessageBoxMode(MessageBoxMode::Automatic);
        m_window.reset();
        ProcessPendingMessages();
    }
    HWND Window() const { return m_window->m_hWnd; }

    testsupport::TempWindowsDir m_home;
    CIdleApp m_app;
    std::unique_ptr<CLoopWindow> m_window;
};

// The idle counts between two messages of the log, each run starting at 0 and rising by 1.
std::vector<std::vector<int>> Runs(const std::vector<std::string>& log, size_t from, size_t to) {
    std::vector<std::vector<int>> runs;
    for (size_t i = from; i < to; ++i) {
        int count = std::stoi(log[i]);
        if (count == 0 || runs.empty())
            runs.emplace_back();
        runs.back().push_back(count);
    }
    return runs;
}

size_t Find(const std::vector<std::string>& log, const std::string& entry) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i] == entry)
            return i;
    return log.size();
}

TEST_F(IdleLoopTest, IdleCountsRiseAfterEveryMessageAndStopWhenTheHookSaysSo) {
    int phase = 0;
    m_window->m_onMessage = [&](UINT) { ++phase; };
    m_app.m_hook = [&](LONG count) -> BOOL {
        if (phase == 0 && count == 5) {
            // Asks for nothing more: the loop sleeps until this message arrives.
            PostMessage(Window(), kFirst);
            return FALSE;
        }
        if (phase == 1 && count == 2) {
            // Wants more, but a message arrives meanwhile: it is handled first.
            PostMessage(Window(), kSecond);
            return TRUE;
        }
        if (phase == 2 && count == 3)
            PostQuitMessage(7);
        return TRUE;
    };
    EXPECT_EQ(m_app.Run(), 7);

    const auto& log = m_app.m_log;
    size_t first = Find(log, "first");
    size_t second = Find(log, "second");
    ASSERT_LT(first, second);
    ASSERT_LT(second, log.size());
    // Before the first message: runs from 0, each one count per turn, the last up to 5.
    auto before = Runs(log, 0, first);
    ASSERT_FALSE(before.empty());
    for (const auto& run : before)
        for (size_t i = 0; i < run.size(); ++i)
            EXPECT_EQ(run[i], int(i));
    EXPECT_EQ(before.back(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Runs(log, first + 1, second), (std::vector<std::vector<int>>{{0, 1, 2}}));
    // After PostQuitMessage no idle call follows.
    EXPECT_EQ(Runs(log, second + 1, log.size()), (std::vector<std::vector<int>>{{0, 1, 2, 3}}));
}

TEST_F(IdleLoopTest, LoopSleepsWhenTheHookHasNothingToDo) {
    // The platform's own hook: TRUE for 0 and 1, FALSE from 2 on; then nothing happens for
    // half a second but a timer that ends the loop.
    RunLater(500, [] { PostQuitMessage(0); });
    auto start = std::chrono::steady_clock::now();
    double cpuBefore = testsupport::CpuSeconds();
    EXPECT_EQ(m_app.Run(), 0);
    double cpu = testsupport::CpuSeconds() - cpuBefore;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(wall, 0.45);
    EXPECT_LT(cpu, 0.1) << "the loop kept the processor busy while idle";
    // One idle period: 0, 1, 2; the timer that ends the loop may start one more.
    ASSERT_GE(m_app.m_log.size(), 3u);
    EXPECT_LE(m_app.m_log.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(m_app.m_log.begin(), m_app.m_log.begin() + 3),
              (std::vector<std::string>{"0", "1", "2"}));
}

TEST_F(IdleLoopTest, BaseHookDeletesWhatWasScheduledForDeletion) {
    auto* doomed = new QObject;
    bool deleted = false;
    QObject::connect(doomed, &QObject::destroyed, [&] { deleted = true; });
    doomed->deleteLater();
    EXPECT_TRUE(m_app.CWinApp::OnIdle(0));
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(m_app.CWinApp::OnIdle(1));
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(m_app.CWinApp::OnIdle(2));
    EXPECT_FALSE(m_app.CWinApp::OnIdle(3));
}

HWND GetActiveModal() {
    return WindowFromWidget(QApplication::activeModalWidget());
}

struct CModalCase {
    const char* name;
    std::function<void(HWND owner)> run; // runs something modal; a timer ends it
};

void PrintTo(const CModalCase& c, std::ostream* out) {
    *out << c.name;
}

class IdleModalTest : public IdleLoopTest, public ::testing::WithParamInterface<CModalCase> {};

TEST_P(IdleModalTest, HookIsNotCalledWhileAModalLoopRuns) {
    SetMessageBoxMode(MessageBoxMode::Modal);
    bool modalOpen = false;
    int callsWhileOpen = 0;
    int ticks = 0;
    m_app.m_hook = [&](LONG count) -> BOOL {
        if (modalOpen)
            ++callsWhileOpen;
        return m_app.CWinApp::OnIdle(count);
    };
    // Events keep arriving while the modal loop runs, so an idle hook in it would run.
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 10) {
            ticker.stop();
            if (IsMessageBoxOpen())
                AnswerMessageBox(IDOK);
            else
                EndDialog(GetActiveModal(), IDCANCEL);
        }
    });
    m_window->m_onMessage = [&](UINT) {
        modalOpen = true;
        ticker.start();
        GetParam().run(Window());
        modalOpen = false;
        // Idle processing resumes once the modal loop has ended.
        RunLater(50, [] { PostQuitMessage(3); });
    };
    PostMessage(Window(), kFirst);
    EXPECT_EQ(m_app.Run(), 3);
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(callsWhileOpen, 0);
    size_t opened = Find(m_app.m_log, "first");
    ASSERT_LT(opened, m_app.m_log.size());
    size_t after = m_app.m_log.size() - opened - 1;
    EXPECT_GE(after, 3u); // 0, 1, 2 once the modal loop had ended
}

INSTANTIATE_TEST_SUITE_P(Loops, IdleModalTest,
                         ::testing::Values(CModalCase{"MessageBox",
                                                      [](HWND owner) {
                                                          MessageBox(owner, "Wait", nullptr, MB_OK);
                                                      }},
                                           CModalCase{"Dialog",
                                                      [](HWND) {
                                                          CDialog dialog(kModalDialog);
                                                          EXPECT_EQ(dialog.DoModal(), IDCANCEL);
                                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdleLoopTest, PostQuitMessageEndsRunWithItsCode) {
    PostQuitMessage(42); // before the loop, as a window destroyed during start-up does
    EXPECT_EQ(m_app.Run(), 42);
    EXPECT_TRUE(m_app.m_log.empty());
    EXPECT_EQ(m_app.ExitInstance(), 42);
    // The next run starts afresh.
    RunLater(0, [] { PostQuitMessage(5); });
    EXPECT_EQ(m_app.Run(), 5);
}

TEST_F(IdleLoopTest, PostedMessagesForDestroyedWindowsAreDropped) {
    int delivered = 0;
    m_window->m_onMessage = [&](UINT) { ++delivered; };
    EXPECT_TRUE(PostMessage(Window(), kFirst));
    m_window->DestroyWindow();
    EXPECT_FALSE(PostMessage(Window(), kFirst));
    ProcessPendingMessages();
    EXPECT_EQ(delivered, 0);
}

struct CPathCase {
    const char* program;
    const char* name;
    const char* help;
};

TEST(AppNames, NamesComeFromTheProgramFile) {
    const CPathCase cases[] = {
        {"/usr/bin/quorvel", "quorvel", "/usr/bin/quorvel.HLP"},
        {"/opt/a.b/prog.exe", "prog", "/opt/a.b/prog.HLP"},
        {"/x/archive.tar.gz", "archive.tar", "/x/archive.tar.HLP"},
        {"/home/u/.hidden", ".hidden", "/home/u/.hidden.HLP"},
        {"quorvel", "quorvel", "quorvel.HLP"},
    };
    for (const CPathCase& c : cases) {
        EXPECT_EQ(AppNameFromPath(c.program), c.name);
        EXPECT_EQ(HelpFileFromPath(c.program), c.help);
    }
    CWinApp app;
    EXPECT_STREQ(app.m_pszAppName, "ui_idle_loop_test");
    EXPECT_EQ(std::string(app.m_pszHelpFilePath), ProgramPath() + ".HLP");
    EXPECT_EQ(app.m_nCmdShow, SW_SHOWNORMAL);
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    {
        CWinApp named("Named");
        EXPECT_STREQ(AfxGetAppName(), "Named");
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST_F(IdleLoopTest, WinHelpUsesTheProgramsHelpFile) {
    m_app.m_pMainWnd = m_window.get();
    ASSERT_FALSE(testsupport::FileExists(m_app.m_pszHelpFilePath));
    ::testing::internal::CaptureStderr();
    m_app.WinHelp(1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("ui_idle_loop_test: Cannot open the help file ") +
                  m_app.m_pszHelpFilePath + ".\n");
    m_app.m_pMainWnd = nullptr;
}

TEST(AppArguments, AreKeptForTheProgram) {
    std::string program = ProgramPath();
    char option[] = "-s";
    char name[] = "Draft Setup";
    char* argv[] = {program.data(), option, name, nullptr};
    ASSERT_TRUE(AfxWinInit(3, argv));
    ASSERT_EQ(AfxGetArgc(), 3);
    EXPECT_STREQ(AfxGetArgv()[0], program.c_str());
    EXPECT_STREQ(AfxGetArgv()[1], "-s");
    EXPECT_STREQ(AfxGetArgv()[2], "Draft Setup");
    EXPECT_EQ(AfxGetArgv()[3], nullptr);
    char* restore[] = {program.data(), nullptr};
    AfxWinInit(1, restore);
    EXPECT_EQ(AfxGetArgc(), 1);
}

// --- a whole program --------------------------------------------------------------------

testsupport::CommandResult RunProbe(const std::string& mode) {
    std::string command = std::string("'") + APP_PROBE + "' " + mode + " 2>&1";
    return testsupport::RunCommand({"sh", "-c", command});
}

TEST(AppMain, RunsAProgramWithoutADisplay) {
    testsupport::TempWindowsDir home;
    testsupport::CommandResult quit = RunProbe("quit");
    EXPECT_EQ(quit.status, 3) << quit.out;
    EXPECT_NE(quit.out.find("platform offscreen\n"), std::string::npos) << quit.out;
    EXPECT_NE(quit.out.find("argc 2\n"), std::string::npos) << quit.out;

    testsupport::CommandResult fail = RunProbe("fail");
    EXPECT_EQ(fail.status, 0) << fail.out;

    testsupport::CommandResult box = RunProbe("box");
    EXPECT_EQ(box.status, 0) << box.out;
    EXPECT_NE(box.out.find("ui_app_probe: Invalid option: -x\n"), std::string::npos) << box.out;
    EXPECT_NE(box.out.find("answer 1\n"), std::string::npos) << box.out;
}

TEST(AppMain, MainWindowDestroyedDuringStartUpEndsTheProgram) {
    testsupport::TempWindowsDir home;
    testsupport::CommandResult result = RunProbe("selfdelete");
    EXPECT_EQ(result.status, 4) << result.out;
    EXPECT_NE(result.out.find("post-nc-destroy\n"), std::string::npos) << result.out;
}

TEST(AppMain, AMinimizedWindowIsIconicOnlyWhenItIsOffTheScreen) {
    testsupport::TempWindowsDir home;
    // Offscreen, the state asked for is all there is.
    testsupport::CommandResult offscreen = RunProbe("minimized");
    EXPECT_EQ(offscreen.status, 5) << offscreen.out;
    EXPECT_NE(offscreen.out.find("iconic 1\n"), std::string::npos) << offscreen.out;
    // A bare X server has no window manager to iconify it: the window stays on the screen
    // with its contents, and must not paint itself as an icon.
    // The X library reads strings the sanitizer's strict checks would flag.
    std::string command =
        std::string("ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:strict_string_checks=0\" "
                    "xvfb-run -a -n 130 -f '" +
                    home.File("Xauthority") + "' env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY '") +
        APP_PROBE + "' minimized 2>&1";
    testsupport::CommandResult bare = testsupport::RunCommand({"sh", "-c", command});
    EXPECT_EQ(bare.status, 5) << bare.out;
    EXPECT_NE(bare.out.find("platform xcb\n"), std::string::npos) << bare.out;
    EXPECT_NE(bare.out.find("iconic 0\n"), std::string::npos) << bare.out;
}

} // namespace
