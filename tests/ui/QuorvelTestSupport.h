// Shared by the tests of ui/ and app/: the window system for the test program with the
// program's own resources, a windows directory per test whose WIN.INI names a PDF printer
// printing into the test's folder, and the real application object started and driven
// the way the program's message loop drives it.
#pragma once

#include "app/QuorvelApp.h"
#include "platform/core/WinTypes.h"
#include "tests/support/TestSupport.h"
#include "ui/MainDialog.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace quorveltest {

// The program file of the running test.
std::string ProgramPath();

// The arguments the main window reads (after the program itself).
void SetArguments(const std::vector<std::string>& arguments);

// A text file of lines numbered lines: several sheets with the default setup.
std::string NumberedLines(int lines);

class CMainWindowTest {
public:
    // The windows directory names the PDF printer "PDF Test" on the folder Out().
    CMainWindowTest();
    ~CMainWindowTest();
    CMainWindowTest(const CMainWindowTest&) = delete;
    CMainWindowTest& operator=(const CMainWindowTest&) = delete;

    testsupport::TempWindowsDir m_home;
    std::string Out() const { return m_home.File("out"); }
    // A file in the test's folder with the given text; returns its path.
    std::string MakeFile(const std::string& name, const std::string& text) const;
    // Stores a setup in quorvel.ini printing to the PDF printer on folder port.
    void StoreSetup(const std::string& name, const std::string& port) const;

    // The program's start-up hook with the arguments given; returns the main window.
    CMainDialog* Start(const std::vector<std::string>& arguments = {});
    CMainDialog* Window() const { return g_theApp.m_mainDialog; }
    HWND Handle() const;
    bool IsOpen() const;

    // One turn of the message loop while nothing waits: pending messages first, then the
    // idle hook with count (2 and above step the queue). Returns the hook's answer.
    BOOL Idle(LONG count = 2);
    // Idle turns until the queue reports no more work; false when it never did.
    bool IdleUntilDone(int limit = 100000);
    // Runs the application's real message loop until the program quits; returns its code.
    int RunProgram();

    std::string ItemText(int id) const;
    std::vector<std::string> ListEntries(int id) const;
    bool IsEnabled(int id) const;
    void Click(int id) const;
    // Where the current job stands: which job, its step, its step count and next page,
    // and how many jobs have completed.
    using CProgress = std::tuple<CPrintJob*, CPrintJob::StepOperation, int16_t, uint32_t, size_t>;
    CProgress Progress() const;
    // Runs the program's own message loop while a job prints: open() opens a modal box and
    // returns once it has closed; 300 ms after it opened, isOpen() is asked and close()
    // closes it. The loop ends once printing has moved on after the box, or the window
    // has gone.
    struct CModalRun {
        bool wasOpen = false;    // isOpen() held while the box was up
        bool stoodStill = false; // no step ran while it was open
        bool wentOn = false;     // steps ran again after it closed
    };
    CModalRun RunWhileModal(const std::function<void()>& open, const std::function<bool()>& isOpen,
                            const std::function<void()>& close);
    // PDFs printed into a folder, sorted.
    std::vector<std::string> Printed(const std::string& folder) const;
};

// Dialog items as a user sees them: an item's text, a combo box's entries, a check.
std::string Text(HWND dialog, int id);
std::vector<std::string> ComboEntries(HWND dialog, int id);
bool Checked(HWND dialog, int id);
// What the next modal dialog is to go through once its run has started. A dialog the
// steps leave open is cancelled, so that a failing test does not hang.
void WhenOpen(std::function<void(HWND)> steps);

} // namespace quorveltest
