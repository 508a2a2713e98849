// The application shell: its global objects, start-up, the idle hook that drives printing
// (and sleeps when there is nothing to do), and the help requests with the real help file.
#include "platform/ui/DialogItems.h"
#include "platform/ui/Icon.h"
#include "tests/ui/QuorvelTestSupport.h"

#include "platform/testing/WindowTesting.h"
#include "platform/ui/App.h"
#include "platform/ui/Window.h"
#include "resources/resdef.h"
#include "ui/AppTitle.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

using namespace quorveltest;

namespace {

class QuorvelAppTest : public ::testing::Test, public CMainWindowTest {
protected:
    // Goes through the dialog's own controls, as a user would. The click only queues the file;
    // printing takes idle calls or a running program loop.
    void Queue(const std::string& path) {
        SetWindowText(GetDlgItem(Handle(), IDC_FILE), path.c_str());
        Click(IDC_PRINT);
    }
};

// No window is needed, so this is a plain TEST. The application name comes from the test's
// executable, which is why it differs from the title.
TEST(QuorvelApp, GlobalObjectsAndTheNamesFromTheProgramFile) {
    EXPECT_EQ(g_appTitle, "Quorvel");
    EXPECT_EQ(AfxGetApp(), &g_theApp);
    EXPECT_STREQ(g_theApp.m_pszAppName, "app_quorvel_test");
    EXPECT_STREQ(AfxGetAppName(), "app_quorvel_test");
    EXPECT_EQ(std::string(g_theApp.m_pszHelpFilePath), ProgramPath() + ".HLP");
}

TEST_F(QuorvelAppTest, StartUpShowsTheMainWindowOnTheButtonFaceColour) {
    CMainDialog* dialog = Start();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(g_theApp.m_pMainWnd, dialog);
    EXPECT_TRUE(IsWindowVisible(Handle()));
    ProcessPendingMessages();
    CPixelImage image;
    ASSERT_TRUE(RenderWindowToImage(Handle(), &image));
    // One pixel near the lower left corner stands for the background. The pending messages are
    // processed first, so that painting is done before the picture is taken.
    EXPECT_EQ(image.At(2, image.height - 2), GetSysColor(COLOR_BTNFACE));
    // The window's icon is the program's, which it also answers when asked.
    ASSERT_NE(dialog->m_icon, nullptr);
    EXPECT_EQ(dialog->m_icon, LoadIcon(IDI_QUORVEL));
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(Handle(), WM_QUERYDRAGICON)), dialog->m_icon);
}

// Each call is checked on its own, because the loop can handle input between two idle calls only
// if one call does one small step.
TEST_F(QuorvelAppTest, IdleHookStepsTheQueueOnlyAfterTheHousekeepingCounts) {
    std::string a = MakeFile("a.txt", NumberedLines(200));
    Start();
    Queue(a);
    // Counts 0 and 1 are the platform's: the queue does not move.
    EXPECT_TRUE(Idle(0));
    EXPECT_TRUE(Idle(1));
    EXPECT_EQ(Window()->m_currentJob, nullptr);
    // From 2 on, one queue step per call: the job starts, then its steps run one by one.
    EXPECT_TRUE(Idle(2));
    ASSERT_NE(Window()->m_currentJob, nullptr);
    // The first step only makes the job current; an empty status shows that it has not begun
    // printing.
    EXPECT_EQ(Window()->m_currentJob->m_status, "");
    EXPECT_TRUE(Idle(3));
    EXPECT_EQ(Window()->m_currentJob->m_status, "Starting print job");
    EXPECT_TRUE(Idle(4));
    EXPECT_EQ(Window()->m_currentJob->m_status, "Printed pages 1 - 1");
    // Counting starts again at 0, as it does after the loop has handled a message. The job must
    // keep its place: page 1 stays the last one printed through counts 0 and 1, and the next 2
    // prints page 2.
    EXPECT_TRUE(Idle(0));
    EXPECT_TRUE(Idle(1));
    EXPECT_EQ(Window()->m_currentJob->m_status, "Printed pages 1 - 1");
    EXPECT_TRUE(Idle(2));
    EXPECT_EQ(Window()->m_currentJob->m_status, "Printed pages 1 - 2");
    ASSERT_TRUE(IdleUntilDone());
    // Nothing left: the hook lets the loop sleep.
    EXPECT_FALSE(Idle(2));
    EXPECT_EQ(Printed(Out()), std::vector<std::string>{"a.txt.pdf"});
}

// Processor time is compared with elapsed time over one second of idling. The lower bound on
// elapsed time matters as much as the processor limit: a loop that quit at once would also use
// almost no processor time.
TEST_F(QuorvelAppTest, IdleProgramSleepsInsteadOfPolling) {
    Start();
    RunLater(1000, [] { PostQuitMessage(0); });
    auto start = std::chrono::steady_clock::now();
    double before = testsupport::CpuSeconds();
    EXPECT_EQ(RunProgram(), 0);
    double cpu = testsupport::CpuSeconds() - before;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(wall, 0.9);
    EXPECT_LT(cpu, 0.2) << "the program kept the processor busy with nothing to print";
    // Quitting ends the loop but does not close the window.
    EXPECT_TRUE(IsOpen());
}

TEST_F(QuorvelAppTest, PausedProgramSleepsAndResumesOnTheButton) {
    std::string a = MakeFile("a.txt", NumberedLines(100));
    Start();
    Click(IDC_PAUSE);
    Queue(a);
    double cpu = 0;
    // Starts as true so that the test fails if the timer below never runs.
    bool startedWhilePaused = true;
    // Once resumed the file prints; the loop ends when it is done.
    std::function<void()> poll = [&] {
        if (ListEntries(IDC_COMPLETED).empty()) {
            RunLater(5, poll);
            return;
        }
        PostQuitMessage(0);
    };
    RunLater(1000, [&] {
        // Turns the starting reading into the time used: a start of 1.20 and a reading of 1.25
        // leave 0.05. Taken before the resume click, so the printing is not counted.
        cpu = testsupport::CpuSeconds() - cpu;
        startedWhilePaused = Window()->m_currentJob != nullptr;
        Click(IDC_RESUME);
        RunLater(0, poll);
    });
    // The starting reading. It is set before the timer can fire, since timers run only inside
    // RunProgram.
    cpu = testsupport::CpuSeconds();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_LT(cpu, 0.2) << "the paused program kept the processor busy";
    EXPECT_FALSE(startedWhilePaused);
    std::vector<std::string> completed = ListEntries(IDC_COMPLETED);
    ASSERT_EQ(completed.size(), 1u);
    // A match at position 0 makes this a test of how the entry begins; what follows the
    // parenthesis is not checked.
    EXPECT_EQ(completed[0].rfind("a.txt\tCompleted (", 0), 0u) << completed[0];
}

TEST_F(QuorvelAppTest, FilesOnTheCommandLineArePrintedAndTheProgramEndsWithZero) {
    std::string a = MakeFile("a.txt", NumberedLines(150));
    Start({a});
    EXPECT_TRUE(Window()->m_exitWhenDone);
    // No timer or click ends this run: the loop returns only because the program closes itself
    // once the queue is empty.
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(g_theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(Printed(Out()), std::vector<std::string>{"a.txt.pdf"});
    EXPECT_NE(testsupport::PdfText(Out() + "/a.txt.pdf").find("This is line 150 of"),
              std::string::npos);
    // After the window has gone the hook has nothing to step.
    EXPECT_FALSE(g_theApp.OnIdle(2));
}

TEST_F(QuorvelAppTest, HelpButtonOpensTopicOneAndClosingTheWindowClosesTheViewer) {
    Start();
    Click(IDC_HELP);
    ASSERT_TRUE(IsHelpViewerOpen());
    EXPECT_EQ(GetHelpViewerTopic(), "topic1");
    Click(IDC_EXIT);
    EXPECT_FALSE(IsOpen());
    // Lets queued messages run before the viewer is checked, so it need not vanish within the
    // click itself.
    ProcessPendingMessages();
    EXPECT_FALSE(IsHelpViewerOpen());
    // The loop is entered only after the window has closed, and must still return with 0 instead
    // of waiting.
    EXPECT_EQ(RunProgram(), 0);
}

// Two copies are checked, the one named by the build and the one beside the test program, where
// the application looks for its help.
TEST(QuorvelHelp, TheHelpFileHoldsEveryTopicTheProgramAsksFor) {
    for (const std::string& file : {std::string(PROGRAM_HELP_FILE), ProgramPath() + ".HLP"}) {
        SCOPED_TRACE(file);
        std::string help = testsupport::ReadFile(file);
        ASSERT_FALSE(help.empty());
        size_t previous = 0;
        for (int topic = 1; topic <= 5; ++topic) {
            size_t at = help.find("<a name=\"topic" + std::to_string(topic) + "\">");
            ASSERT_NE(at, std::string::npos) << "topic " << topic;
            // Keeps the furthest anchor, whatever the order of the topics: positions 100, 900 and
            // 400 leave 900. The closing tag must come after it, so a file cut short fails.
            previous = std::max(previous, at);
        }
        EXPECT_NE(help.find("</html>", previous), std::string::npos);
    }
}

} // namespace
