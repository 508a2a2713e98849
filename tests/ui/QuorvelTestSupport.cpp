/*
 * Starts the window system once for the whole test program and lets each fixture drive the real
 * application object. The fixture's constructor writes a win.ini, Start() runs the application's
 * start-up, and the test then moves the program on by single turns through Idle() or by the real
 * loop through RunProgram(). The fixtures share g_theApp, so the destructor empties the message
 * queue and resets its fields for the next test. Steps for a modal dialog must be handed to
 * WhenOpen() before the dialog is run, since they are carried out by a timer inside the dialog's
 * own loop.
 */
#include "tests/ui/QuorvelTestSupport.h"
#include "platform/ui/DialogItems.h"

#include "platform/core/PrivateProfile.h"
#include "platform/testing/WindowTesting.h"
#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "resources/Resources.h"
#include "resources/resdef.h"
#include "settings/PrintSetup.h"
#include "settings/Profile.h"

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

namespace quorveltest {

namespace {

// The window system for the whole test program, as the program's AfxWinMain has it.
class CWindowSystem : public ::testing::Environment {
public:
    void SetUp() override {
        SetArguments({});
        RegisterResources();
    }
    void TearDown() override { AfxWinTerm(); }
};

// The call has to run during static initialisation, before the tests start, and the variable is
// only there to give it an initialiser. GoogleTest owns the environment and deletes it.
[[maybe_unused]] const auto* g_environment = ::testing::AddGlobalTestEnvironment(new CWindowSystem);

} // namespace

std::string ProgramPath() {
    char buffer[4096];
    // readlink writes no terminating null, so the string is built from the returned length; a
    // failure gives -1 and the fallback name.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, size_t(length)) : std::string("test");
}

void SetArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> strings = {ProgramPath()};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    // The pointers are taken only once strings is complete: a later insertion could move the
    // strings and leave argv dangling.
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(s.data());
    // argv[argc] is null by convention and is not counted in the size passed on.
    argv.push_back(nullptr);
    ASSERT_TRUE(AfxWinInit(int(strings.size()), argv.data()));
}

std::string NumberedLines(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i)
        text += "This is line " + std::to_string(i) + " of the test file.\n";
    return text;
}

CMainWindowTest::CMainWindowTest() {
    // The device entry has the form name,driver,port; for this printer the port is the folder that
    // the PDFs go into.
    testsupport::WriteFile(m_home.File("win.ini"),
                           "[windows]\ndevice=PDF Test,PDF," + Out() + "\n");
}

CMainWindowTest::~CMainWindowTest() {
    SetMessageBoxMode(MessageBoxMode::Automatic);
    if (IsOpen())
        Window()->DestroyWindow();
    // Whatever the test left waiting runs now (a window destroyed during its own creation
    // goes from the message loop), then the quit message it posted is taken.
    ProcessPendingMessages();
    PostQuitMessage(0);
    g_theApp.Run();
    // The application object outlives the test. With these pointers cleared, IsOpen() is false
    // until the next Start().
    g_theApp.m_mainDialog = nullptr;
    g_theApp.m_pMainWnd = nullptr;
    g_theApp.m_nCmdShow = SW_SHOWNORMAL;
    SetArguments({});
}

std::string CMainWindowTest::MakeFile(const std::string& name, const std::string& text) const {
    std::string path = m_home.File(name);
    testsupport::WriteFile(path, text);
    return path;
}

void CMainWindowTest::StoreSetup(const std::string& name, const std::string& port) const {
    CPrintSetup setup;
    setup.Printer.SetDevice("PDF " + name, "PDF", port);
    // 0 marks a printer chosen for this setup; 1 would make it follow the default printer.
    setup.Printer.Default = 0;
    setup.Save(g_appProfile, name);
}

CMainDialog* CMainWindowTest::Start(const std::vector<std::string>& arguments) {
    // Set before InitInstance, so that start-up sees this test's arguments and not those of the
    // test before.
    SetArguments(arguments);
    g_theApp.m_nCmdShow = SW_SHOWNORMAL;
    g_theApp.InitInstance();
    return Window();
}

HWND CMainWindowTest::Handle() const {
    return IsOpen() ? Window()->m_hWnd : nullptr;
}

bool CMainWindowTest::IsOpen() const {
    // Read from left to right: the null check guards the m_hWnd access.
    return Window() && g_theApp.m_pMainWnd == Window() && IsWindow(Window()->m_hWnd);
}

BOOL CMainWindowTest::Idle(LONG count) {
    ProcessPendingMessages();
    return g_theApp.OnIdle(count);
}

bool CMainWindowTest::IdleUntilDone(int limit) {
    // Ends at the first turn whose idle hook answers FALSE; the limit turns a queue that never
    // settles into a failed test.
    for (int i = 0; i < limit; ++i)
        if (!Idle())
            return true;
    return false;
}

int CMainWindowTest::RunProgram() {
    // A program that does not end by itself fails the test rather than hanging it.
    auto running = std::make_shared<bool>(true);
    // The timer can fire after this function has returned, so it shares ownership of the flag and
    // then posts nothing into a later loop. The code 99 tells a timeout from a normal end with 0.
    RunLater(60000, [running] {
        if (*running)
            PostQuitMessage(99);
    });
    int code = g_theApp.Run();
    *running = false;
    return code;
}

std::string CMainWindowTest::ItemText(int id) const {
    char text[4096];
    GetDlgItemText(Handle(), id, text, sizeof text);
    return text;
}

std::vector<std::string> CMainWindowTest::ListEntries(int id) const {
    std::vector<std::string> entries;
    auto count = int(SendDlgItemMessage(Handle(), id, LB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        auto length = size_t(SendDlgItemMessage(Handle(), id, LB_GETTEXTLEN, WPARAM(i)));
        // The reported length leaves out the terminating null, so one more character is reserved
        // for it and cut off again below.
        std::string text(length + 1, '\0');
        SendDlgItemMessage(Handle(), id, LB_GETTEXT, WPARAM(i), LPARAM(text.data()));
        text.resize(length);
        entries.push_back(text);
    }
    return entries;
}

bool CMainWindowTest::IsEnabled(int id) const {
    return IsWindowEnabled(GetDlgItem(Handle(), id));
}

void CMainWindowTest::Click(int id) const {
    SimulateClick(GetDlgItem(Handle(), id));
}

std::vector<std::string> CMainWindowTest::Printed(const std::string& folder) const {
    std::vector<std::string> pdfs;
    // The size check keeps the offset from wrapping below zero and skips a file named just ".pdf".
    for (const std::string& name : testsupport::ListDir(folder))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0)
            pdfs.push_back(name);
    return pdfs;
}

CMainWindowTest::CProgress CMainWindowTest::Progress() const {
    CPrintJob* job = Window()->m_currentJob.get();
    // Without a job the first four parts are null or zero. The completed count is included so that
    // the end of a job counts as progress too.
    return {job, job ? job->m_step : nullptr, job ? job->m_stepCount : int16_t(0),
            job ? job->m_nextPage : 0u, ListEntries(IDC_COMPLETED).size()};
}

CMainWindowTest::CModalRun CMainWindowTest::RunWhileModal(const std::function<void()>& open,
                                                          const std::function<bool()>& isOpen,
                                                          const std::function<void()>& close) {
    CModalRun run;
    CProgress before, during, after;
    // Looks again every 5 ms by scheduling itself. It holds this function's locals by reference,
    // which stay alive because RunProgram() below returns only after the loop has ended.
    std::function<void()> waitForProgress = [&] {
        if (Progress() != before || !IsOpen()) {
            PostQuitMessage(0);
            return;
        }
        RunLater(5, waitForProgress);
    };
    RunLater(0, [&] {
        before = Progress();
        // Scheduled before open(), which does not return while the box is up; the timer fires
        // inside the box's own loop.
        RunLater(300, [&] {
            run.wasOpen = isOpen();
            during = Progress();
            close();
        });
        open();
        after = Progress();
        waitForProgress();
    });
    EXPECT_EQ(RunProgram(), 0);
    // The first comparison covers the time the box was up, the second the moment open() returned.
    run.stoodStill = during == before && after == before;
    run.wentOn = Progress() != before;
    return run;
}

std::string Text(HWND dialog, int id) {
    char text[1024];
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

std::vector<std::string> ComboEntries(HWND dialog, int id) {
    std::vector<std::string> entries;
    auto count = int(SendDlgItemMessage(dialog, id, CB_GETCOUNT));
    for (int i = 0; i < count; ++i) {
        auto length = size_t(SendDlgItemMessage(dialog, id, CB_GETLBTEXTLEN, WPARAM(i)));
        std::string text(length + 1, '\0');
        SendDlgItemMessage(dialog, id, CB_GETLBTEXT, WPARAM(i), LPARAM(text.data()));
        text.resize(length);
        entries.push_back(text);
    }
    return entries;
}

bool Checked(HWND dialog, int id) {
    return SendDlgItemMessage(dialog, id, BM_GETCHECK) == BST_CHECKED;
}

namespace {

// Tries, 10 ms apart, for the dialog to open.
constexpr int WHEN_OPEN_TRIES = 1000;

// Runs steps once a modal dialog other than before is open: a dialog that asks a print
// server before it opens lets the window's events run meanwhile.
void WhenOpenAfter(HWND before, std::function<void(HWND)> steps, int triesLeft) {
    // The first look comes at once and the later ones 10 ms apart, so 1000 tries give a dialog
    // about 10 seconds to open.
    RunLater(triesLeft == WHEN_OPEN_TRIES ? 0 : 10, [before, steps = std::move(steps), triesLeft] {
        HWND dialog = GetTopModalDialog();
        // While a nested dialog is still on its way, the one on top is the dialog that opens it,
        // so finding before again means waiting on. With no tries left the code falls through to
        // the assertions, which report the failure.
        if ((!dialog || dialog == before) && triesLeft > 0) {
            WhenOpenAfter(before, steps, triesLeft - 1);
            return;
        }
        ASSERT_NE(dialog, nullptr) << "no modal dialog is open";
        ASSERT_NE(dialog, before) << "no new modal dialog is open";
        // Keys go where the focus is, once the window system has made the dialog active.
        EXPECT_TRUE(WaitForCondition([&] { return GetParent(GetFocus()) == dialog; }, 5000));
        steps(dialog);
        // Ending the dialog lets its DoModal return, so the test goes on to its end.
        if (IsWindow(dialog) && GetTopModalDialog() == dialog) {
            ADD_FAILURE() << "the dialog was left open";
            EndDialog(dialog, IDCANCEL);
        }
    });
}

} // namespace

void WhenOpen(std::function<void(HWND)> steps) {
    // The top dialog is noted now, not when the timer fires. Called from the steps of an open
    // Settings dialog, this waits for a dialog other than Settings.
    WhenOpenAfter(GetTopModalDialog(), std::move(steps), WHEN_OPEN_TRIES);
}

} // namespace quorveltest
