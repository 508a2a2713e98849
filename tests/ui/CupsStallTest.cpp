// The main window while a print server stalls: the program's real message loop keeps
// answering, Pause and Resume take effect at once, and the job then ends with its error.
#include "tests/platform/CupsTestServer.h"
#include "tests/platform/MisbehavingIppServer.h"
#include "tests/ui/QuorvelTestSupport.h"

#include "platform/testing/WindowTesting.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "resources/resdef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

using ipptest::CMisbehavingServer;
using ipptest::CMisbehaviour;
using ipptest::CStage;
using namespace quorveltest;

namespace {

using Clock = std::chrono::steady_clock;

class CupsStallTest : public ::testing::Test, public CMainWindowTest {
protected:
    void SetUp() override {
        // The server takes the document and never answers it: the answer deadline (4 s
        // here) ends the job.
        setenv("QUORVEL_CUPS_DEADLINES", "1,4,4", 1);
        testsupport::WriteFile(m_home.File("win.ini"), std::string("[windows]\ndevice=") +
                                                           ipptest::MISFIT + ",CUPS,local\n");
    }
    void TearDown() override { unsetenv("QUORVEL_CUPS_DEADLINES"); }

    // Calls tick every few milliseconds from the message loop until it returns false,
    // keeping the longest time the loop took to come back to it.
    void Every(std::function<bool()> tick) {
        m_tick = std::move(tick);
        m_lastTick = Clock::now();
        RunLater(TICK_MS, [this] { Tick(); });
    }
    void Tick() {
        const Clock::time_point now = Clock::now();
        m_longestGap = std::max(m_longestGap, now - m_lastTick);
        m_lastTick = now;
        if (m_tick())
            RunLater(TICK_MS, [this] { Tick(); });
    }

    static constexpr int TICK_MS = 10;
    std::function<bool()> m_tick;
    Clock::time_point m_lastTick;
    Clock::duration m_longestGap{};
};

TEST_F(CupsStallTest, PauseAnswersAtOnceWhileTheServerStallsAndTheJobThenFails) {
    CMisbehavingServer server(CMisbehaviour::Stall, CStage::Document);
    ASSERT_TRUE(server.IsRunning());
    cupstest::CCupsClient client(server.Address());
    const std::string file = MakeFile("long.txt", NumberedLines(400));
    Start();
    ASSERT_EQ(Window()->m_setup.Printer.Name, ipptest::MISFIT);
    SetDlgItemText(Handle(), IDC_FILE, file.c_str());
    Click(IDC_PRINT);

    enum class CPhase { Printing, Stalled, Paused, Resumed };
    CPhase phase = CPhase::Printing;
    Clock::time_point stalled;
    bool pausedAtOnce = false, resumedAtOnce = false;
    std::string statusWhilePaused;
    Every([&] {
        const Clock::time_point now = Clock::now();
        switch (phase) {
        case CPhase::Printing:
            if (server.Misbehaved() > 0) {
                phase = CPhase::Stalled;
                stalled = now;
            }
            return true;
        case CPhase::Stalled:
            if (now - stalled < std::chrono::milliseconds(500))
                return true;
            // Half a second into the stall the job is still waiting for the answer.
            EXPECT_TRUE(Window()->m_currentJob != nullptr);
            Click(IDC_PAUSE);
            pausedAtOnce = !IsEnabled(IDC_PAUSE) && IsEnabled(IDC_RESUME);
            statusWhilePaused = ItemText(IDC_CURRENT_STATUS);
            phase = CPhase::Paused;
            return true;
        case CPhase::Paused:
            if (now - stalled < std::chrono::milliseconds(1500))
                return true;
            EXPECT_EQ(ItemText(IDC_CURRENT_STATUS), statusWhilePaused);
            Click(IDC_RESUME);
            resumedAtOnce = IsEnabled(IDC_PAUSE) && !IsEnabled(IDC_RESUME);
            phase = CPhase::Resumed;
            return true;
        case CPhase::Resumed:
            if (!ListEntries(IDC_COMPLETED).empty()) {
                PostQuitMessage(0);
                return false;
            }
            return true;
        }
        return false;
    });
    EXPECT_EQ(RunProgram(), 0);

    EXPECT_TRUE(pausedAtOnce);
    EXPECT_TRUE(resumedAtOnce);
    EXPECT_EQ(ListEntries(IDC_COMPLETED),
              std::vector<std::string>{"long.txt\terror: General error"});
    // The loop never waited on the server: the longest time between two turns of it.
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(m_longestGap);
    EXPECT_LT(gap.count(), 400) << "the window did not answer for " << gap.count() << " ms";
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.RunningJobs() == 0; }));
    RecordProperty("longest_gap_ms", int(gap.count()));
}

// The job waits for the destination's defaults a step at a time, too.
TEST_F(CupsStallTest, TheWindowAnswersWhileTheServerStallsOnThePrintersDefaults) {
    CMisbehavingServer server(CMisbehaviour::Stall, CStage::PrinterQuery);
    ASSERT_TRUE(server.IsRunning());
    cupstest::CCupsClient client(server.Address());
    const std::string file = MakeFile("long.txt", NumberedLines(40));
    Start();
    SetDlgItemText(Handle(), IDC_FILE, file.c_str());
    Click(IDC_PRINT);
    Every([&] {
        if (ListEntries(IDC_COMPLETED).empty())
            return true;
        PostQuitMessage(0);
        return false;
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_GT(server.Misbehaved(), 0);
    EXPECT_EQ(ListEntries(IDC_COMPLETED),
              std::vector<std::string>{"long.txt\tPrinter open failed"});
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(m_longestGap);
    EXPECT_LT(gap.count(), 400) << "the window did not answer for " << gap.count() << " ms";
}

// The Print Setup dialog asks the server for the printer's settings, its papers and its
// queues; while the server stalls, the windows go on answering, and the dialog opens once
// the server's deadline has passed.
TEST_F(CupsStallTest, ThePrintSetupDialogAsksAStalledServerWithoutFreezingTheWindows) {
    setenv("QUORVEL_CUPS_DEADLINES", "1,1,1", 1);
    CMisbehavingServer server(CMisbehaviour::Stall, CStage::PrinterQuery);
    ASSERT_TRUE(server.IsRunning());
    cupstest::CCupsClient client(server.Address());
    Start();
    ASSERT_EQ(Window()->m_setup.Printer.Name, ipptest::MISFIT);
    bool opened = false;
    int result = 0;
    const Clock::time_point started = Clock::now();
    RunLater(10, [&] {
        // The ticks go on while the server is asked; once the dialog is open, Cancel.
        Every([&] {
            if (HWND dialog = GetTopModalDialog(); dialog && !opened) {
                opened = true;
                SimulateClick(GetDlgItem(dialog, IDCANCEL));
            }
            return result == 0;
        });
        result = Window()->m_setup.Printer.PrinterSetup(Handle());
        PostQuitMessage(0);
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(opened);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_GT(server.Misbehaved(), 0);
    EXPECT_GT(Clock::now() - started, std::chrono::seconds(1)) << "the server's deadline passed";
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(m_longestGap);
    EXPECT_LT(gap.count(), 400) << "the window did not answer for " << gap.count() << " ms";
    RecordProperty("longest_gap_ms", int(gap.count()));
}

// A setup that follows the default printer asks the server for its default when the
// system's printer settings change; while the server stalls, the window goes on answering,
// and once the deadline has passed the setup falls back on win.ini's device line.
TEST_F(CupsStallTest, TheWindowAnswersWhileAStalledServerIsAskedForTheDefaultPrinter) {
    setenv("QUORVEL_CUPS_DEADLINES", "1,1,1", 1);
    Start();
    // Only now: the window's start asked the test's server that is not there.
    CMisbehavingServer server(CMisbehaviour::Stall, CStage::DefaultQuery);
    ASSERT_TRUE(server.IsRunning());
    cupstest::CCupsClient client(server.Address());
    CPrinterInfo& printer = Window()->m_setup.Printer;
    printer.SetDevice("Chosen", "PDF", m_home.File("chosen"));
    printer.Default = TRUE;
    bool asked = false;
    Clock::duration took{};
    RunLater(10, [&] {
        // The ticks go on while the server is asked, and end at the first one after it.
        Every([&] {
            if (!asked)
                return true;
            PostQuitMessage(0);
            return false;
        });
        const Clock::time_point started = Clock::now();
        SendMessage(Handle(), WM_WININICHANGE, 0, LPARAM("windows"));
        took = Clock::now() - started;
        asked = true;
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_GT(server.Misbehaved(), 0);
    EXPECT_GE(took, std::chrono::seconds(1)) << "the server's deadline passed";
    EXPECT_EQ(printer.Name, ipptest::MISFIT); // win.ini's device line
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(m_longestGap);
    EXPECT_LT(gap.count(), 400) << "the window did not answer for " << gap.count() << " ms";
    RecordProperty("longest_gap_ms", int(gap.count()));
}

} // namespace
