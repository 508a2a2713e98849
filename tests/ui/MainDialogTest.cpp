// The main window and its print queue, driven as a user would: typed paths, clicks, Enter,
// dropped files, and idle turns of the real application object, printing through the
// real PDF printer into the test's own folder.
#include "platform/ui/DialogItems.h"
#include "tests/ui/QuorvelTestSupport.h"

#include "platform/core/PrivateProfile.h"
#include "platform/testing/WindowTesting.h"
#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowStyles.h"
#include "resources/resdef.h"
#include "settings/NamedSetups.h"
#include "settings/Profile.h"
#include "ui/StandardInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>

using namespace quorveltest;
using testsupport::FileExists;
using testsupport::ListDir;
using testsupport::PdfText;

namespace {

// Tests act through the window's controls, then compare what the controls show with the members of
// the window object behind Window(). Printing moves on in the idle turns a test asks for, through
// Idle, IdleUntilDone or RunProgram, so between those calls a test can examine the queue at rest
// and knows which job is current.
class MainDialogTest : public ::testing::Test, public CMainWindowTest {
protected:
    // Types the path into the file field, as a user would, and presses Print!.
    void TypeAndPrint(const std::string& path) {
        // The field keeps its text after Print!, so it is emptied first; otherwise the second path
        // of a test would be typed onto the first. The ASSERT below proves that the typing arrived
        // whole before the button is pressed. In a helper such an ASSERT leaves only the helper,
        // not the test that called it.
        HWND field = GetDlgItem(Handle(), IDC_FILE);
        SetWindowText(field, "");
        SimulateTyping(field, path.c_str());
        ASSERT_EQ(ItemText(IDC_FILE), path);
        Click(IDC_PRINT);
    }
    std::string Title() const {
        char title[256];
        GetWindowText(Handle(), title, sizeof title);
        return title;
    }
    // Gives -1 (LB_ERR) when no entry is selected, which the tests compare against directly.
    int QueueSelection() const {
        return int(SendDlgItemMessage(Handle(), IDC_QUEUE, LB_GETCURSEL));
    }
    // Idle turns until the current job has started its printer document.
    void IdleUntilPrinting() {
        // The limit of 1000 turns ends the wait when no job ever gets that far, for example when
        // the job has already ended and m_currentJob is null in each turn.
        for (int i = 0; i < 1000; ++i) {
            Idle();
            CPrintJob* job = Window()->m_currentJob.get();
            // rfind with position 0 can match only at the very start, so this is a prefix test:
            // the page numbers that follow in the status do not matter. The tests below use the
            // same form for their status lines.
            if (job && job->m_status.rfind("Printed pages", 0) == 0)
                return;
        }
        FAIL() << "the job does not start printing";
    }
};

// --- start-up, title and setups -------------------------------------------------------------

TEST_F(MainDialogTest, StartsWithTheStartUpSetupAndAnIdleQueue) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(IsOpen());
    EXPECT_TRUE(IsWindowVisible(Handle()));
    EXPECT_FALSE(IsIconic(Handle()));
    EXPECT_EQ(Title(), "Quorvel [Default Settings]");
    EXPECT_EQ(ItemText(IDC_CURRENT_FILE), "[none]");
    EXPECT_EQ(ItemText(IDC_CURRENT_STATUS), "");
    EXPECT_FALSE(IsEnabled(IDC_DELETE));
    EXPECT_FALSE(IsEnabled(IDC_DELETE_ALL));
    EXPECT_TRUE(IsEnabled(IDC_PAUSE));
    EXPECT_FALSE(IsEnabled(IDC_RESUME));
    EXPECT_FALSE(IsEnabled(IDC_PRINT));
    // DM_GETDEFID packs the default button's id in the low word and a flag in the high word, so
    // the id has to be cut out before it is compared. With the file field empty, Print! is
    // disabled and Browse... is the button Enter would press.
    EXPECT_EQ(LOWORD(SendMessage(Handle(), DM_GETDEFID)), IDC_BROWSE);
    EXPECT_FALSE(Window()->m_exitWhenDone);
    EXPECT_EQ(Window()->m_meter.m_range, 100u);
    EXPECT_FALSE(Window()->m_meter.m_showText);

    HMENU menu = GetSystemMenu(Handle(), FALSE);
    // The two entries the program adds stand at the end of the system menu, so they are found by
    // counting back from its length; whatever the menu holds before them does not matter.
    int16_t count = GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    EXPECT_EQ(GetMenuItemID(menu, int16_t(count - 2)), 0u); // a separator
    EXPECT_EQ(GetMenuItemID(menu, int16_t(count - 1)), IDM_ABOUT);
    char text[64];
    GetMenuString(menu, IDM_ABOUT, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "About Quorvel...");

    // Nothing to print: the platform's two housekeeping turns, then the loop may sleep.
    EXPECT_TRUE(Idle(0));
    EXPECT_TRUE(Idle(1));
    EXPECT_FALSE(Idle(2));
}

TEST_F(MainDialogTest, ControlsTakeTheTemplatesTabStopsAndGroups) {
    Start();
    const int tabStops[] = {IDC_SETUP,  IDC_SETTINGS,   IDC_FILE,  IDC_BROWSE, IDC_PRINT, IDC_QUEUE,
                            IDC_DELETE, IDC_DELETE_ALL, IDC_PAUSE, IDC_RESUME, IDC_HELP,  IDC_EXIT};
    const int groups[] = {IDC_SETUP_LABEL,   IDC_FILE_LABEL,      IDC_QUEUE_LABEL,
                          IDC_CURRENT_LABEL, IDC_COMPLETED_LABEL, IDC_PAUSE};
    // The loop relies on the control ids from IDC_PRINT to IDC_METER being consecutive. Each style
    // is compared in both directions: a control in the list must have it, and a control outside
    // the list must not.
    for (int id = IDC_PRINT; id <= IDC_METER; ++id) {
        SCOPED_TRACE(id);
        DWORD style = GetWindowStyle(GetDlgItem(Handle(), id));
        // A style of 0 is what a missing control would give. Without this check, a gap in the ids
        // would pass as a control that is neither a tab stop nor the start of a group.
        ASSERT_NE(style, 0u);
        EXPECT_EQ((style & WS_TABSTOP) != 0,
                  std::find(std::begin(tabStops), std::end(tabStops), id) != std::end(tabStops));
        EXPECT_EQ((style & WS_GROUP) != 0,
                  std::find(std::begin(groups), std::end(groups), id) != std::end(groups));
    }
    // Initialisation leaves the focus on the first tab stop, the setup list.
    EXPECT_TRUE(WaitForCondition([&] { return GetFocus() == GetDlgItem(Handle(), IDC_SETUP); }));
}

TEST_F(MainDialogTest, MinimizedWindowShowsTheProgramIcon) {
    Start();
    ProcessPendingMessages();
    CPixelImage normal;
    ASSERT_TRUE(RenderWindowToImage(Handle(), &normal));
    // Left of every control: the dialog's own background.
    EXPECT_EQ(normal.At(4, 18), GetSysColor(COLOR_BTNFACE));
    ShowWindow(Handle(), SW_MINIMIZE);
    ASSERT_TRUE(WaitForCondition([&] { return IsIconic(Handle()); }));
    CPixelImage minimized;
    ASSERT_TRUE(RenderWindowToImage(Handle(), &minimized));
    // The icon's printer at 0, 0: its grey body, its darker foot and its black outline.
    EXPECT_EQ(minimized.At(4, 18), RGB(192, 192, 192));
    EXPECT_EQ(minimized.At(4, 22), RGB(128, 128, 128));
    EXPECT_EQ(minimized.At(1, 18), RGB(32, 32, 32));
    ShowWindow(Handle(), SW_RESTORE);
}

// Printing steps run thousands of times a second; the status and the meter follow them
// only as often as anyone could see (at most 30 times a second), and not at all while the
// window is minimized, until it is shown again.
TEST_F(MainDialogTest, ProgressIsShownAtMostThirtyTimesASecondAndNotWhileMinimized) {
    // The file has to outlast IdleUntilPrinting and two runs of 200 idle turns, because the second
    // half of the test still needs a current job to pause and resume.
    const std::string file = MakeFile("long.txt", NumberedLines(40000));
    Start();
    ProcessPendingMessages();
    TypeAndPrint(file);
    IdleUntilPrinting();

    int statusChanges = 0, labelChanges = 0;
    std::string status = Window()->m_currentJob->m_status, label = ItemText(IDC_CURRENT_STATUS);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200 && Window()->m_currentJob; ++i) {
        Idle();
        // An idle turn can end the job and clear m_currentJob, so the pointer is tested again
        // after Idle and before it is used.
        if (!Window()->m_currentJob)
            break;
        statusChanges += Window()->m_currentJob->m_status != status;
        status = Window()->m_currentJob->m_status;
        labelChanges += ItemText(IDC_CURRENT_STATUS) != label;
        label = ItemText(IDC_CURRENT_STATUS);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The limit below means something only if the job's status really changed several times in
    // these turns; with hardly any changes it would hold by itself.
    ASSERT_GT(statusChanges, 3);
    // The division counts whole display intervals: 1000 / 30 is 33 ms in integers, so 200 ms of
    // printing allow 200 / 33 = 6 updates. The 1 added covers an update that was already due when
    // the measuring began.
    EXPECT_LE(labelChanges, 1 + int(elapsed / (std::chrono::milliseconds(1000) / 30)));

    ShowWindow(Handle(), SW_MINIMIZE);
    ASSERT_TRUE(WaitForCondition([&] { return IsIconic(Handle()); }));
    label = ItemText(IDC_CURRENT_STATUS);
    const uint32_t meter = Window()->m_meter.m_pos;
    // Each of these turns must report that there is more to do, which shows that the job goes on
    // stepping behind the minimized window.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(Idle());
    EXPECT_EQ(ItemText(IDC_CURRENT_STATUS), label);
    EXPECT_EQ(Window()->m_meter.m_pos, meter);
    // The job's status has moved away from the label that stood still. This rules out that the
    // label kept its text merely because nothing happened.
    ASSERT_NE(Window()->m_currentJob->m_status, label);
    // Paused while minimized, then restored: the window catches up with where the job is.
    Click(IDC_PAUSE);
    // On a visible window Pause shows the current status at once; on a minimized one even that
    // waits until the window is restored.
    EXPECT_EQ(ItemText(IDC_CURRENT_STATUS), label);
    ShowWindow(Handle(), SW_RESTORE);
    ASSERT_TRUE(WaitForCondition([&] { return !IsIconic(Handle()); }));
    // The job is paused, so the idle turn has nothing to print and returns FALSE, yet by its end
    // the label and the meter must have caught up. The meter's range is 100, so its position can
    // be compared with the job's percentage as it is.
    EXPECT_FALSE(Idle());
    EXPECT_EQ(ItemText(IDC_CURRENT_STATUS), Window()->m_currentJob->m_status);
    EXPECT_EQ(Window()->m_meter.m_pos, uint32_t(Window()->m_currentJob->GetPercent()));
    Click(IDC_RESUME);
    ASSERT_TRUE(IdleUntilDone());
    EXPECT_EQ(ItemText(IDC_CURRENT_STATUS), "");
}

// The setups are stored in the reverse of their sorted order, so finding "Draft" at 0 and "Office"
// at 1 proves the sorting. Loading is checked through the printer's name and port, which
// StoreSetup makes different for each setup.
TEST_F(MainDialogTest, SetupListShowsStoredSetupsSortedAndChoosingOneRetitles) {
    StoreSetup("Office", m_home.File("office"));
    StoreSetup("Draft", m_home.File("draft"));
    SetStartupSetupName(g_appProfile, "Office");
    Start();
    HWND combo = GetDlgItem(Handle(), IDC_SETUP);
    ASSERT_EQ(SendMessage(combo, CB_GETCOUNT), 2);
    char name[64];
    SendMessage(combo, CB_GETLBTEXT, 0, LPARAM(name));
    EXPECT_STREQ(name, "Draft");
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL), 1);
    EXPECT_EQ(Title(), "Quorvel [Office]");
    EXPECT_EQ(Window()->m_setup.Printer.Name, "PDF Office");

    SimulateListClick(combo, 0);
    EXPECT_EQ(Title(), "Quorvel [Draft]");
    EXPECT_EQ(Window()->m_setup.Printer.Port, m_home.File("draft"));
    // The choice is not the start-up setup.
    EXPECT_EQ(GetStartupSetupName(g_appProfile), "Office");

    TypeAndPrint(MakeFile("memo.txt", "Memo\n"));
    ASSERT_TRUE(IdleUntilDone());
    EXPECT_EQ(Printed(m_home.File("draft")), std::vector<std::string>{"memo.txt.pdf"});
    // The output folder comes into being with the first document printed into it. That it is
    // missing shows that no job went to the setup that was chosen at the start.
    EXPECT_FALSE(FileExists(m_home.File("office")));
}

TEST_F(MainDialogTest, StartUpSetupThatIsNotStoredKeepsTheDefaultsUnderItsName) {
    SetStartupSetupName(g_appProfile, "Missing");
    StoreSetup("Office", m_home.File("office"));
    Start();
    EXPECT_EQ(Title(), "Quorvel [Missing]");
    EXPECT_EQ(SendDlgItemMessage(Handle(), IDC_SETUP, CB_GETCURSEL), CB_ERR);
    // "PDF Test" is the default printer of these tests. Had the window fallen back on the one
    // stored setup, the name here would be "PDF Office".
    EXPECT_EQ(Window()->m_setup.Printer.Name, "PDF Test");
}

TEST_F(MainDialogTest, TitleIsTheProgramNameAloneForAnUnnamedSetup) {
    Start();
    Window()->m_setup.SetupName.clear();
    Window()->UpdateTitle();
    EXPECT_EQ(Title(), "Quorvel");
}

TEST_F(MainDialogTest, SettingsButtonRefillsTheSetupListAndKeepsTheSetupSelected) {
    StoreSetup("Office", m_home.File("office"));
    SetStartupSetupName(g_appProfile, "Office");
    Start();
    // Stored while the window was open, as the Settings dialog's Save does.
    StoreSetup("Archive", m_home.File("archive"));
    // Click does not return until the Settings dialog has closed, so the code that closes it has
    // to be scheduled beforehand; it then runs from the dialog's own message loop.
    RunLater(0, [] {
        HWND settings = GetTopModalDialog();
        ASSERT_NE(settings, nullptr);
        EndDialog(settings, IDCANCEL);
    });
    Click(IDC_SETTINGS);
    HWND combo = GetDlgItem(Handle(), IDC_SETUP);
    ASSERT_EQ(SendMessage(combo, CB_GETCOUNT), 2);
    // "Office" was entry 0 when the window opened and is entry 1 now that "Archive" sorts before
    // it. The selection must therefore be restored by name; keeping the old index would select
    // "Archive".
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL), 1); // "Office", after "Archive"
    EXPECT_EQ(ItemText(IDC_SETUP), "Office");
    EXPECT_EQ(Title(), "Quorvel [Office]");
}

// Thousands of stored setups, listed in no order and starting with several letters: the
// list shows them sorted, the start-up setup chosen, typed letters choose the first name
// after it that begins with them, and a setup saved or deleted in the Settings dialog
// comes and goes in its place.
TEST_F(MainDialogTest, ThousandsOfSetupsAreListedSortedAndChosenByTypedLetters) {
    const char* const words[] = {"archive", "Draft", "letters", "Memo", "memos", "Office"};
    std::vector<std::string> names;
    std::string profile = "[Settings]\n";
    for (int i = 0; i < 16000; ++i) {
        // 7919 has no factor in common with 16000, so n takes each value from 0 to 15999 exactly
        // once, in a scattered order. The word follows from n as well: i = 1 gives n = 7919, and
        // 7919 % 6 = 5 makes it "Office 7919"; i = 2 gives n = 15838 and "memos 15838". No name
        // occurs twice.
        const int n = (i * 7919) % 16000;
        names.push_back(std::string(words[n % 6]) + " " + std::to_string(n));
        profile += names.back() + "=\n";
    }
    // The whole list is written as one file, with keys that have no value, instead of storing
    // 16000 setups one at a time. It has to come before StoreSetup and SetStartupSetupName, which
    // add to the same profile and would be overwritten by it.
    testsupport::WriteFile(g_appProfile.Path(), profile);
    // 8003 % 6 is 5, so "Office 8003" is already among the names. Storing it gives it a printer of
    // its own to recognise it by, and the number of names stays at 16000.
    StoreSetup("Office 8003", m_home.File("office"));
    SetStartupSetupName(g_appProfile, "Office 8003");
    // Names of ASCII only, compared as their small letters.
    auto sorted = [](std::vector<std::string> list) {
        // The numbers are compared as text, not by value, so "Memo 10005" comes before "Memo 3". A
        // space sorts before a letter, which places every "Memo" name ahead of the "memos" names.
        std::stable_sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        return list;
    };
    const std::vector<std::string> expected = sorted(names);
    // A name that is not in the list gives the list's size, an index no selection can have, so a
    // comparison with the selected entry then fails.
    auto indexOf = [](const std::vector<std::string>& list, const std::string& name) {
        return int(std::find(list.begin(), list.end(), name) - list.begin());
    };

    Start();
    HWND combo = GetDlgItem(Handle(), IDC_SETUP);
    EXPECT_EQ(ComboEntries(Handle(), IDC_SETUP), expected);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL), indexOf(expected, "Office 8003"));
    EXPECT_EQ(Title(), "Quorvel [Office 8003]");
    EXPECT_EQ(Window()->m_setup.Printer.Port, m_home.File("office"));

    // No name after the Office ones begins with "m": the search wraps round to the first
    // Memo, which is loaded.
    SetFocus(combo);
    SimulateTyping(combo, "m");
    // The prefix is compared with its capital letter, so the "memos" names do not match. The first
    // match in sorted order is "Memo 10005": a Memo number leaves 3 when divided by 6, and 10005
    // is the first of those when they are compared as text.
    auto memo = std::find_if(expected.begin(), expected.end(),
                             [](const std::string& name) { return name.rfind("Memo", 0) == 0; });
    ASSERT_NE(memo, expected.end());
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL), memo - expected.begin());
    EXPECT_EQ(Title(), "Quorvel [" + *memo + "]");

    // This is set up before the click that opens the dialog, because that click returns only after
    // the dialog has closed. Save and Delete each act on the name standing in the dialog's setup
    // field. Both take effect at once, so leaving through Cancel does not undo them.
    WhenOpen([](HWND settings) {
        HWND name = GetDlgItem(settings, IDC_SETUP);
        SetWindowText(name, "Added");
        SimulateClick(GetDlgItem(settings, IDC_SAVE));
        SetWindowText(name, "archive 6");
        SimulateClick(GetDlgItem(settings, IDC_DELETE));
        SimulateClick(GetDlgItem(settings, IDC_CANCEL));
    });
    Click(IDC_SETTINGS);
    std::vector<std::string> changed = names;
    // "archive 6" is sure to be among the names, since 6 % 6 is 0 and picks the first word; erase
    // needs an iterator to a real element.
    changed.erase(std::find(changed.begin(), changed.end(), "archive 6"));
    changed.push_back("Added");
    const std::vector<std::string> listed = sorted(changed);
    EXPECT_EQ(ComboEntries(Handle(), IDC_SETUP), listed);
    // The setup shown stays chosen, wherever the changes moved it.
    EXPECT_EQ(ItemText(IDC_SETUP), *memo);
    // "Added" comes in before the chosen Memo and "archive 6" goes out before it, so here the two
    // changes to its position cancel each other.
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL), indexOf(listed, *memo));
    // One key was added and one deleted, which leaves the 16000 the test began with.
    EXPECT_EQ(g_appProfile.GetKeys("Settings")->size(), 16000u);
}

// --- the queue --------------------------------------------------------------------------

// Standard input waits in the queue under its name, not under the private file that holds
// it; the file goes when the job does.
TEST_F(MainDialogTest, StandardInputIsListedByItsName) {
    std::string saved = MakeFile("saved-input", NumberedLines(20));
    std::string file = MakeFile("after.txt", NumberedLines(20));
    Start();
    // The queue takes over the job object. No idle turn has run when the list is read below, so
    // neither job has started and both entries stand in the order they were queued.
    Window()->QueueJob(std::make_unique<CStandardInputJob>(saved));
    TypeAndPrint(file);
    // The parentheses around the braced list are for the preprocessor: without them the commas
    // between the strings would split the macro's arguments.
    EXPECT_EQ(ListEntries(IDC_QUEUE), (std::vector<std::string>{"(standard input)", file}));
    ASSERT_TRUE(IdleUntilDone());
    EXPECT_TRUE(ListEntries(IDC_QUEUE).empty());
    EXPECT_FALSE(testsupport::FileExists(saved));
}

TEST_F(MainDialogTest, PauseStopsBetweenTwoStepsAndResumeContinues) {
    // The first file is long enough to take many steps, so that the pause falls in the middle of
    // it. Files of 20 lines make one page each, which gives their completed entries a fixed text.
    std::vector<std::string> files = {MakeFile("a.txt", NumberedLines(300)),
                                      MakeFile("b.txt", NumberedLines(20)),
                                      MakeFile("c.txt", NumberedLines(20))};
    Start();
    for (const std::string& file : files)
        TypeAndPrint(file);
    EXPECT_EQ(ListEntries(IDC_QUEUE), files);
    IdleUntilPrinting();
    Idle();
    EXPECT_EQ(ItemText(IDC_CURRENT_FILE), "a.txt");

    Click(IDC_PAUSE);
    // Pausing shows the status the job stopped at, however recently the last one was shown.
    EXPECT_EQ(ItemText(IDC_CURRENT_STATUS), Window()->m_currentJob->m_status);
    EXPECT_FALSE(IsEnabled(IDC_PAUSE));
    EXPECT_TRUE(IsEnabled(IDC_RESUME));
    // Progress() is a tuple whose first element tells which job is current. The whole tuple must
    // stand still during the pause and differ after one more step, while the first element stays
    // the same.
    auto paused = Progress();
    std::string status = ItemText(IDC_CURRENT_STATUS);
    // FALSE means that the loop may sleep: a paused queue must not keep asking for further turns.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(Idle());
    EXPECT_EQ(Progress(), paused);
    EXPECT_EQ(ItemText(IDC_CURRENT_STATUS), status);
    // Files can still be queued while paused.
    TypeAndPrint(files[1]);
    // The current job's entry stays in the list while it prints, so the three files and the second
    // b.txt make four.
    EXPECT_EQ(ListEntries(IDC_QUEUE).size(), 4u);

    Click(IDC_RESUME);
    EXPECT_TRUE(IsEnabled(IDC_PAUSE));
    EXPECT_FALSE(IsEnabled(IDC_RESUME));
    EXPECT_TRUE(Idle());
    EXPECT_NE(Progress(), paused);
    EXPECT_EQ(std::get<0>(Progress()), std::get<0>(paused)); // the same job, one step on
    ASSERT_TRUE(IdleUntilDone());

    std::vector<std::string> completed = ListEntries(IDC_COMPLETED);
    ASSERT_EQ(completed.size(), 4u);
    // Only the start is compared, as the number of pages of the long file is not fixed here.
    EXPECT_EQ(completed[0].rfind("a.txt\tCompleted (", 0), 0u) << completed[0];
    EXPECT_EQ(completed[1], "b.txt\tCompleted (1 pages)");
    EXPECT_EQ(completed[2], "c.txt\tCompleted (1 pages)");
    EXPECT_EQ(completed[3], "b.txt\tCompleted (1 pages)");
    // b.txt was printed twice into the same folder, and the second document got " (2)" in its
    // name. It is listed before "b.txt.pdf" because a space sorts before a full stop.
    EXPECT_EQ(Printed(Out()),
              (std::vector<std::string>{"a.txt.pdf", "b.txt (2).pdf", "b.txt.pdf", "c.txt.pdf"}));
    std::string text = PdfText(Out() + "/a.txt.pdf");
    EXPECT_NE(text.find("This is line 1 of"), std::string::npos);
    EXPECT_NE(text.find("This is line 300 of"), std::string::npos);
    // Back to idle.
    EXPECT_EQ(ItemText(IDC_CURRENT_FILE), "[none]");
    EXPECT_EQ(ItemText(IDC_CURRENT_STATUS), "");
    EXPECT_FALSE(Window()->m_meter.m_showText);
    EXPECT_EQ(Window()->m_meter.m_pos, 0u);
    EXPECT_TRUE(ListEntries(IDC_QUEUE).empty());
}

TEST_F(MainDialogTest, DeletingAWaitingJobRemovesItsEntryAndTheJob) {
    std::string a = MakeFile("a.txt", NumberedLines(200));
    std::string b = MakeFile("b.txt", NumberedLines(10));
    std::string c = MakeFile("c.txt", NumberedLines(10));
    Start();
    TypeAndPrint(a);
    TypeAndPrint(b);
    TypeAndPrint(c);
    Idle(); // a starts, and its entry is selected
    SimulateListClick(GetDlgItem(Handle(), IDC_QUEUE), 1);
    ASSERT_EQ(QueueSelection(), 1);
    EXPECT_TRUE(IsEnabled(IDC_DELETE));
    Click(IDC_DELETE);
    EXPECT_EQ(ListEntries(IDC_QUEUE), (std::vector<std::string>{a, c}));
    EXPECT_EQ(QueueSelection(), -1);
    EXPECT_FALSE(IsEnabled(IDC_DELETE));
    EXPECT_TRUE(IsEnabled(IDC_DELETE_ALL));
    // The list box and m_queue differ by the current job: the list shows its entry as well, while
    // m_queue holds waiting jobs only. Two entries in the list therefore go with one job in the
    // queue.
    ASSERT_EQ(Window()->m_queue.size(), 1u);
    EXPECT_EQ(Window()->m_queue.front()->m_path, c);

    ASSERT_TRUE(IdleUntilDone());
    std::vector<std::string> completed = ListEntries(IDC_COMPLETED);
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_EQ(completed[0].rfind("a.txt\tCompleted", 0), 0u);
    EXPECT_EQ(completed[1].rfind("c.txt\tCompleted", 0), 0u);
    EXPECT_EQ(Printed(Out()), (std::vector<std::string>{"a.txt.pdf", "c.txt.pdf"}));
}

TEST_F(MainDialogTest, DeletingAWaitingJobLeavesTheQueueListWhereItWas) {
    Start();
    // Paused while still empty, the window keeps all six jobs waiting, so no starting job changes
    // the list or its selection.
    Click(IDC_PAUSE);
    for (int i = 1; i <= 6; ++i)
        TypeAndPrint(MakeFile("f" + std::to_string(i) + ".txt", "x\n"));
    HWND queue = GetDlgItem(Handle(), IDC_QUEUE);
    SimulateListClick(queue, 2);
    ASSERT_EQ(QueueSelection(), 2);
    // The position is read after the click on the entry, so scrolling caused by the selection is
    // already part of it and only the deletion is measured.
    LRESULT top = SendMessage(queue, LB_GETTOPINDEX);
    Click(IDC_DELETE);
    ProcessPendingMessages();
    EXPECT_EQ(ListEntries(IDC_QUEUE).size(), 5u);
    // The next waiting job stays in sight, as the list was: it does not scroll to its end.
    EXPECT_EQ(SendMessage(queue, LB_GETTOPINDEX), top);
}

TEST_F(MainDialogTest, DeletingTheCurrentJobCancelsItAndItsEntryStaysUntilItEnds) {
    std::string a = MakeFile("a.txt", NumberedLines(600));
    std::string b = MakeFile("b.txt", NumberedLines(10));
    Start();
    TypeAndPrint(a);
    TypeAndPrint(b);
    IdleUntilPrinting();
    // Nothing was clicked: the job selected its own entry when it started, and Delete acts on that
    // selection.
    ASSERT_EQ(QueueSelection(), 0);
    Click(IDC_DELETE);
    EXPECT_EQ(ListEntries(IDC_QUEUE), (std::vector<std::string>{a, b}));
    // Delete only sets the flag on a job that is running. The job itself acts on it in a later
    // step, which is why its entry is still listed and the "Canceled" line comes only after more
    // idle turns.
    EXPECT_TRUE(Window()->m_currentJob->m_cancel);

    ASSERT_TRUE(IdleUntilDone());
    std::vector<std::string> completed = ListEntries(IDC_COMPLETED);
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_EQ(completed[0], "a.txt\tCanceled");
    EXPECT_EQ(completed[1], "b.txt\tCompleted (1 pages)");
    // The cancelled job's document was aborted: nothing of it was printed.
    EXPECT_EQ(Printed(Out()), std::vector<std::string>{"b.txt.pdf"});
}

TEST_F(MainDialogTest, DeleteAllWhilePrintingEmptiesTheQueueAtOnceAndCancelsTheCurrentJob) {
    std::vector<std::string> files = {MakeFile("a.txt", NumberedLines(600)),
                                      MakeFile("b.txt", NumberedLines(10)),
                                      MakeFile("c.txt", NumberedLines(10))};
    Start();
    for (const std::string& file : files)
        TypeAndPrint(file);
    IdleUntilPrinting();
    Click(IDC_DELETE_ALL);
    EXPECT_TRUE(ListEntries(IDC_QUEUE).empty());
    EXPECT_FALSE(IsEnabled(IDC_DELETE));
    EXPECT_FALSE(IsEnabled(IDC_DELETE_ALL));
    EXPECT_TRUE(Window()->m_queue.empty());
    // The list and the waiting jobs are gone, but the current job has to live on for the steps
    // that abort its document. Later it alone gets a line in the completed list; the jobs
    // discarded while waiting leave none.
    ASSERT_NE(Window()->m_currentJob, nullptr);

    ASSERT_TRUE(IdleUntilDone());
    EXPECT_EQ(ListEntries(IDC_COMPLETED), std::vector<std::string>{"a.txt\tCanceled"});
    EXPECT_TRUE(Printed(Out()).empty());
    EXPECT_EQ(ItemText(IDC_CURRENT_FILE), "[none]");
}

// Delete All is there exactly while the queue list has an entry: one waiting job is
// enough, and so is the current job's entry alone.
TEST_F(MainDialogTest, DeleteAllIsEnabledExactlyWhileTheQueueListHasAnEntry) {
    Start();
    // With the queue paused, both entries are waiting jobs, so Delete takes them away at once
    // instead of merely marking a running job.
    Click(IDC_PAUSE);
    EXPECT_FALSE(IsEnabled(IDC_DELETE_ALL));
    TypeAndPrint(MakeFile("one.txt", "x\n"));
    ASSERT_EQ(ListEntries(IDC_QUEUE).size(), 1u);
    EXPECT_TRUE(IsEnabled(IDC_DELETE_ALL));
    TypeAndPrint(MakeFile("two.txt", "x\n"));
    EXPECT_TRUE(IsEnabled(IDC_DELETE_ALL));
    SimulateListClick(GetDlgItem(Handle(), IDC_QUEUE), 1);
    Click(IDC_DELETE);
    ASSERT_EQ(ListEntries(IDC_QUEUE).size(), 1u);
    EXPECT_TRUE(IsEnabled(IDC_DELETE_ALL));
    SimulateListClick(GetDlgItem(Handle(), IDC_QUEUE), 0);
    Click(IDC_DELETE);
    EXPECT_TRUE(ListEntries(IDC_QUEUE).empty());
    EXPECT_FALSE(IsEnabled(IDC_DELETE_ALL));

    // One file printing: its entry is the only one, and Delete All cancels it.
    Click(IDC_RESUME);
    TypeAndPrint(MakeFile("long.txt", NumberedLines(600)));
    IdleUntilPrinting();
    ASSERT_EQ(ListEntries(IDC_QUEUE).size(), 1u);
    EXPECT_TRUE(IsEnabled(IDC_DELETE_ALL));
    Click(IDC_DELETE_ALL);
    EXPECT_FALSE(IsEnabled(IDC_DELETE_ALL));
    ASSERT_TRUE(IdleUntilDone());
    EXPECT_EQ(ListEntries(IDC_COMPLETED), std::vector<std::string>{"long.txt\tCanceled"});
}

TEST_F(MainDialogTest, CompletedListKeepsTheLatestFortyEntries) {
    Start();
    HWND field = GetDlgItem(Handle(), IDC_FILE);
    // One more than the list holds: of 41 failed jobs the first is dropped, which leaves missing2
    // to missing41.
    for (int i = 1; i <= 41; ++i) {
        // Files that do not exist end in one step each.
        SetWindowText(field, m_home.File("missing" + std::to_string(i) + ".txt").c_str());
        Click(IDC_PRINT);
    }
    ASSERT_TRUE(IdleUntilDone());
    std::vector<std::string> completed = ListEntries(IDC_COMPLETED);
    ASSERT_EQ(completed.size(), 40u);
    EXPECT_EQ(completed.front(), "missing2.txt\tFile open failed");
    EXPECT_EQ(completed.back(), "missing41.txt\tFile open failed");
    // The list was scrolled to show the newest entry.
    EXPECT_GT(SendDlgItemMessage(Handle(), IDC_COMPLETED, LB_GETTOPINDEX), 30);
}

TEST_F(MainDialogTest, JobStartingWithNoSelectionSelectsItsEntry) {
    std::string a = MakeFile("a.txt", NumberedLines(10));
    std::string b = MakeFile("b.txt", NumberedLines(10));
    Start();
    TypeAndPrint(a);
    TypeAndPrint(b);
    // Queuing a file selects nothing. The selection comes with the start of the job in the first
    // idle turn, and it enables Delete.
    EXPECT_EQ(QueueSelection(), -1);
    EXPECT_FALSE(IsEnabled(IDC_DELETE));
    Idle();
    EXPECT_EQ(QueueSelection(), 0);
    EXPECT_TRUE(IsEnabled(IDC_DELETE));
    EXPECT_EQ(ItemText(IDC_CURRENT_FILE), "a.txt");
    EXPECT_TRUE(Window()->m_meter.m_showText);
}

TEST_F(MainDialogTest, JobStartingLeavesAnExistingSelectionAlone) {
    std::string a = MakeFile("a.txt", NumberedLines(10));
    Start();
    TypeAndPrint(a);
    TypeAndPrint(a);
    TypeAndPrint(a);
    // The third of three equal paths is chosen, so the selection must be kept by position; looking
    // for the path again would find the first one.
    SimulateListClick(GetDlgItem(Handle(), IDC_QUEUE), 2);
    Idle();
    EXPECT_EQ(QueueSelection(), 2);
}

TEST_F(MainDialogTest, SameFileQueuedTwicePrintsTwice) {
    std::string x = MakeFile("x.txt", "One line.\n");
    Start();
    TypeAndPrint(x);
    TypeAndPrint(x);
    EXPECT_EQ(ListEntries(IDC_QUEUE), (std::vector<std::string>{x, x}));
    ASSERT_EQ(Window()->m_queue.size(), 2u);
    // Equal paths do not merge: each press of Print! makes a job object of its own.
    EXPECT_NE(Window()->m_queue[0], Window()->m_queue[1]);
    ASSERT_TRUE(IdleUntilDone());
    EXPECT_EQ(ListEntries(IDC_COMPLETED), (std::vector<std::string>{"x.txt\tCompleted (1 pages)",
                                                                    "x.txt\tCompleted (1 pages)"}));
    EXPECT_EQ(Printed(Out()), (std::vector<std::string>{"x.txt (2).pdf", "x.txt.pdf"}));
}

TEST_F(MainDialogTest, QueuedJobKeepsTheSetupItWasQueuedWith) {
    StoreSetup("Draft", m_home.File("draft"));
    std::string a = MakeFile("a.txt", "A\n");
    Start();
    TypeAndPrint(a);
    // "Draft" is the only stored setup and so has index 0; the default setup the window started
    // with is not in the list. Choosing it changes the window's setup, not the copy the first job
    // took when it was queued.
    SimulateListClick(GetDlgItem(Handle(), IDC_SETUP), 0); // Draft, after the file was queued
    TypeAndPrint(a);
    ASSERT_TRUE(IdleUntilDone());
    EXPECT_EQ(Printed(Out()), std::vector<std::string>{"a.txt.pdf"});
    EXPECT_EQ(Printed(m_home.File("draft")), std::vector<std::string>{"a.txt.pdf"});
}

TEST_F(MainDialogTest, LongPathsAreQueuedWhole) {
    // Deeper than 255 bytes, which a path may well be here.
    std::string folder = m_home.Path();
    // Each turn adds 26 bytes and creates that level, since mkdir makes one folder at a time. The
    // whole path passes 300 bytes while each single name stays far below what a file system
    // accepts.
    while (folder.size() < 300) {
        folder += "/a-folder-with-a-long-name";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    }
    // MakeFile takes a name relative to the test's folder, so that folder's path and the slash
    // after it are cut off again.
    std::string path = MakeFile(folder.substr(m_home.Path().size() + 1) + "/deep.txt", "Deep\n");
    Start();
    SetWindowText(GetDlgItem(Handle(), IDC_FILE), path.c_str());
    Click(IDC_PRINT);
    EXPECT_EQ(ListEntries(IDC_QUEUE), std::vector<std::string>{path});
    ASSERT_TRUE(IdleUntilDone());
    EXPECT_EQ(Printed(Out()), std::vector<std::string>{"deep.txt.pdf"});
}

TEST_F(MainDialogTest, AUtf8FileNameIsListedHeadedAndSavedAsItsCharacters) {
    std::string path = MakeFile("café.txt", "Grüße aus München — 5 €\n");
    Start();
    SetWindowText(GetDlgItem(Handle(), IDC_FILE), path.c_str());
    Click(IDC_PRINT);
    EXPECT_EQ(ListEntries(IDC_QUEUE), std::vector<std::string>{path});
    Idle();
    EXPECT_EQ(ItemText(IDC_CURRENT_FILE), "café.txt");
    ASSERT_TRUE(IdleUntilDone());
    EXPECT_EQ(ListEntries(IDC_COMPLETED),
              std::vector<std::string>{"café.txt\tCompleted (1 pages)"});
    ASSERT_EQ(Printed(Out()), std::vector<std::string>{"café.txt.pdf"});
    std::string text = PdfText(Out() + "/café.txt.pdf");
    // The page's text begins with the file name, which is the header; the file's own text follows
    // it.
    EXPECT_EQ(text.rfind("café.txt", 0), 0u) << text;
    EXPECT_NE(text.find("Grüße aus München — 5 €"), std::string::npos) << text;
}

// --- typing, Enter and drops -------------------------------------------------------------

// Records the buttons that reach the window.
class CRecordingMainDialog : public CMainDialog {
public:
    std::vector<UINT> m_clicks;

protected:
    BOOL OnCommand(UINT id, UINT notifyCode) override {
        // Controls also report other events through this call, such as changes of the text, and
        // those are left out. The click is noted before the base class handles it, because the
        // handling may open a dialog and return much later. The base class gets each call and its
        // result is passed on, so the window behaves as usual.
        if (notifyCode == BN_CLICKED)
            m_clicks.push_back(id);
        return CMainDialog::OnCommand(id, notifyCode);
    }
};

TEST_F(MainDialogTest, EmptyFileFieldDisablesPrintAndEnterActivatesBrowse) {
    // The test makes the window itself in order to use the recording class. Both members of the
    // application object have to point to it before the helpers are used, since they work on the
    // application's window.
    auto* dialog = new CRecordingMainDialog;
    g_theApp.m_mainDialog = dialog;
    g_theApp.m_pMainWnd = dialog;
    dialog->ShowWindow(SW_SHOWNORMAL);
    HWND field = GetDlgItem(Handle(), IDC_FILE);
    SetFocus(field);

    EXPECT_FALSE(IsEnabled(IDC_PRINT));
    EXPECT_EQ(LOWORD(SendMessage(Handle(), DM_GETDEFID)), IDC_BROWSE);
    // Browse... opens the open-file dialog; cancelled, it leaves everything as it was.
    bool browsing = false;
    // Scheduled before Enter is pressed, as the key press returns only when the file dialog has
    // closed. The flag proves that the dialog really opened.
    RunLater(0, [&] {
        browsing = WaitForCondition(IsFileDialogOpen);
        AnswerFileDialog(IDCANCEL);
    });
    SimulateKey(Handle(), VK_RETURN);
    EXPECT_TRUE(browsing);
    EXPECT_EQ(dialog->m_clicks, std::vector<UINT>{IDC_BROWSE});
    EXPECT_TRUE(ListEntries(IDC_QUEUE).empty());

    std::string notes = MakeFile("notes.txt", "Notes\n");
    SimulateTyping(field, notes.c_str());
    EXPECT_TRUE(IsEnabled(IDC_PRINT));
    EXPECT_EQ(LOWORD(SendMessage(Handle(), DM_GETDEFID)), IDC_PRINT);
    SimulateKey(Handle(), VK_RETURN);
    EXPECT_EQ(dialog->m_clicks, (std::vector<UINT>{IDC_BROWSE, IDC_PRINT}));
    EXPECT_EQ(ListEntries(IDC_QUEUE), std::vector<std::string>{notes});

    // Emptying the field turns both states back: Print! is disabled and Browse... is the default
    // again. The field's text thus decides both of them together.
    SetWindowText(field, "");
    EXPECT_FALSE(IsEnabled(IDC_PRINT));
    EXPECT_EQ(LOWORD(SendMessage(Handle(), DM_GETDEFID)), IDC_BROWSE);
    // Esc comes as Cancel, which the main window leaves alone: it stays open.
    SimulateKey(Handle(), VK_ESCAPE);
    EXPECT_EQ(dialog->m_clicks.back(), UINT(IDCANCEL));
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(ListEntries(IDC_QUEUE), std::vector<std::string>{notes});
}

TEST_F(MainDialogTest, ThreeDroppedFilesAreQueuedInOrder) {
    std::string a = MakeFile("a.txt", "A\n");
    std::string b = MakeFile("b b.txt", "B\n");
    std::string c = MakeFile("c.txt", "C\n");
    Start();
    // Files are dropped as file URIs, so the space in the second name arrives as %20 and must be
    // decoded before the path is queued. The file field ends up with the last path dropped.
    SimulateFileDrop(Handle(),
                     {"file://" + a, "file://" + m_home.Path() + "/b%20b.txt", "file://" + c});
    EXPECT_EQ(ListEntries(IDC_QUEUE), (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(ItemText(IDC_FILE), c);
    ASSERT_TRUE(IdleUntilDone());
    EXPECT_EQ(ListEntries(IDC_COMPLETED), (std::vector<std::string>{"a.txt\tCompleted (1 pages)",
                                                                    "b b.txt\tCompleted (1 pages)",
                                                                    "c.txt\tCompleted (1 pages)"}));
}

// --- file names carried exactly ------------------------------------------------------------

TEST_F(MainDialogTest, NamesThatAreNotUtf8AreQueuedShownAndPrintedExactly) {
    // The byte FF occurs nowhere in valid UTF-8, so a conversion on the way would have to replace
    // it. The second file has exactly the name such a replacement would give, so a wrong path
    // would print the wrong text instead of just failing.
    const std::string right = MakeFile("\xFF.txt", "the right file\n");
    // What the name would become if its byte were replaced by U+FFFD.
    MakeFile("\xEF\xBF\xBD.txt", "the wrong file\n");
    const std::string latin = MakeFile("caf\xE9.txt", "Latin-1 name\n");
    Start();
    SimulateFileDrop(Handle(), {"file://" + m_home.Path() + "/%FF.txt",
                                "file://" + m_home.Path() + "/caf%E9.txt"});
    // The entries keep the original bytes, while the text shown on the screen is converted: byte
    // FF appears as U+00FF, which is C3 BF in UTF-8, and E9 as U+00E9, which is C3 A9.
    EXPECT_EQ(ListEntries(IDC_QUEUE), (std::vector<std::string>{right, latin}));
    EXPECT_EQ(ItemText(IDC_FILE), latin);
    // Shown as their ANSI characters.
    EXPECT_EQ(GetShownEntries(GetDlgItem(Handle(), IDC_QUEUE)),
              (std::vector<std::string>{m_home.Path() + "/\xC3\xBF.txt",
                                        m_home.Path() + "/caf\xC3\xA9.txt"}));
    EXPECT_EQ(GetShownText(GetDlgItem(Handle(), IDC_FILE)), m_home.Path() + "/caf\xC3\xA9.txt");
    Idle();
    EXPECT_EQ(ItemText(IDC_CURRENT_FILE), "\xFF.txt");
    EXPECT_EQ(GetShownText(GetDlgItem(Handle(), IDC_CURRENT_FILE)), "\xC3\xBF.txt");
    if (const char* shot = std::getenv("QUORVEL_SCREENSHOT_DIR"))
        SaveWindowImage(Handle(), (std::string(shot) + "/not-utf8-names.png").c_str());

    ASSERT_TRUE(IdleUntilDone());
    EXPECT_EQ(ListEntries(IDC_COMPLETED),
              (std::vector<std::string>{"\xFF.txt\tCompleted (1 pages)",
                                        "caf\xE9.txt\tCompleted (1 pages)"}));
    EXPECT_EQ(GetShownEntries(GetDlgItem(Handle(), IDC_COMPLETED)),
              (std::vector<std::string>{"\xC3\xBF.txt\tCompleted (1 pages)",
                                        "caf\xC3\xA9.txt\tCompleted (1 pages)"}));
    const std::vector<std::string> printed = Printed(Out());
    ASSERT_EQ(printed.size(), 2u);
    // The texts of both documents are joined, so the test does not depend on how the PDF files are
    // named or in which order they are listed.
    std::string texts;
    for (const std::string& pdf : printed)
        texts += PdfText(Out() + "/" + pdf);
    EXPECT_NE(texts.find("the right file"), std::string::npos);
    EXPECT_NE(texts.find("Latin-1 name"), std::string::npos);
    EXPECT_EQ(texts.find("the wrong file"), std::string::npos);
}

TEST_F(MainDialogTest, ANameThatIsNotUtf8OnTheCommandLinePrintsThatFile) {
    const std::string right = MakeFile("\xFF.txt", "the right file\n");
    MakeFile("\xEF\xBF\xBD.txt", "the wrong file\n");
    Start({right});
    ASSERT_TRUE(IsOpen());
    EXPECT_EQ(ListEntries(IDC_QUEUE), std::vector<std::string>{right});
    // Files given on the command line make the program end by itself once they are done, so
    // RunProgram returns without anyone closing the window.
    EXPECT_EQ(RunProgram(), 0);
    const std::vector<std::string> printed = Printed(Out());
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_NE(PdfText(Out() + "/" + printed[0]).find("the right file"), std::string::npos);
}

// "./" repeated until the path has length bytes, then name.
std::string PaddedPath(const std::string& folder, const std::string& name, size_t length) {
    std::string path = folder + "/";
    // Each "./" adds two bytes without changing which file is meant. The loop stops when another
    // pair would not fit, which leaves the path exactly right or one byte short. Folder, slash and
    // name must fit into length to begin with; otherwise the result is longer than asked for.
    while (path.size() + name.size() + 2 <= length)
        path += "./";
    path += name;
    // The missing odd byte is made up by doubling the slash after the folder, which names the same
    // file. With folder "/t", a name of 9 bytes and length 17, the loop gives "/t/././" and 16
    // bytes in all; the extra slash makes 17.
    if (path.size() < length)
        path.insert(folder.size() + 1, "/");
    return path;
}

TEST_F(MainDialogTest, APathLongerThanTheFieldsBufferIsRefusedNeverCut) {
    MakeFile("a.txt", "the short name\n");
    MakeFile("a.txt.bak", "the long name\n");
    // 4096 bytes do not fit the buffer with its NUL; cut, the path would name a.txt.
    const std::string tooLong = PaddedPath(m_home.Path(), "a.txt.bak", 4096);
    ASSERT_EQ(tooLong.size(), 4096u);
    // The last ten bytes, from index 4086 on, are "/a.txt.bak". Keeping 4095 bytes drops only the
    // final k, so a cut path would end in "a.txt.ba".
    ASSERT_EQ(tooLong.substr(0, 4095).substr(tooLong.size() - 9 - 1), "/a.txt.ba");
    // The longest path that fits: 4095 bytes and the NUL fill a buffer of 4096.
    const std::string fits = PaddedPath(m_home.Path(), "a.txt.bak", 4095);
    ASSERT_EQ(fits.size(), 4095u);

    // In this mode a message box runs a loop of its own and blocks its caller until it is
    // answered. Each action that leads to one therefore needs its answer scheduled first.
    SetMessageBoxMode(MessageBoxMode::Modal);
    std::vector<std::string> messages;
    // Answers the next message box from inside its own loop.
    auto answerNextBox = [&messages] {
        RunLater(0, [&messages] {
            messages.push_back(GetMessageBoxText());
            AnswerMessageBox(IDOK);
        });
    };
    Start();
    SetDlgItemText(Handle(), IDC_FILE, tooLong.c_str());
    answerNextBox();
    Click(IDC_PRINT);
    answerNextBox();
    // The path that is too long comes first, so the one that fits is queued only if refusing a
    // file does not end the handling of the drop.
    SimulateFileDrop(Handle(), {"file://" + tooLong, "file://" + fits});
    EXPECT_EQ(ListEntries(IDC_QUEUE), std::vector<std::string>{fits});
    ASSERT_EQ(messages.size(), 2u);
    for (const std::string& message : messages)
        EXPECT_EQ(message, "File name too long: " + tooLong.substr(0, 255 - 20));
    ASSERT_TRUE(IdleUntilDone());
    ASSERT_EQ(Printed(Out()), std::vector<std::string>{"a.txt.bak.pdf"});
    EXPECT_NE(PdfText(Out() + "/a.txt.bak.pdf").find("the long name"), std::string::npos);
}

// --- the default printer ------------------------------------------------------------------

TEST_F(MainDialogTest, DefaultPrinterChangeReachesOnlyTheCurrentSetup) {
    WriteProfileString("windows", "device", ("PDF One,PDF," + m_home.File("one")).c_str());
    // The setup's section is its name with an underscore in front. The entry must be there before
    // Start, which reads it and makes the setup follow the default printer.
    g_appProfile.WriteString("_Default Settings", "Printer.Default", "yes");
    std::string a = MakeFile("a.txt", "A\n");
    std::string b = MakeFile("b.txt", "B\n");
    Start();
    ASSERT_TRUE(Window()->m_setup.Printer.Default);
    EXPECT_EQ(Window()->m_setup.Printer.Name, "PDF One");
    TypeAndPrint(a);

    // Another program (or the user) names another default printer in WIN.INI.
    WriteProfileString("windows", "device", ("PDF Two,PDF," + m_home.File("two")).c_str());
    // The change reaches the window through the message loop, so the test waits for it. No idle
    // turn has run meanwhile: the first job still waits and can be examined with the printer it
    // was queued with.
    ASSERT_TRUE(WaitForCondition([&] { return Window()->m_setup.Printer.Name == "PDF Two"; }));
    EXPECT_EQ(Window()->m_setup.Printer.Port, m_home.File("two"));
    EXPECT_EQ(Window()->m_queue.front()->m_setup.Printer.Name, "PDF One");
    TypeAndPrint(b);
    ASSERT_TRUE(IdleUntilDone());
    EXPECT_EQ(Printed(m_home.File("one")), std::vector<std::string>{"a.txt.pdf"});
    EXPECT_EQ(Printed(m_home.File("two")), std::vector<std::string>{"b.txt.pdf"});
}

TEST_F(MainDialogTest, SettingsChangesReachTheSetupOnlyForTheWindowsSectionAndADefaultPrinter) {
    struct CCase {
        const char* section;
        bool followsDefault;
        bool reloads;
    };
    // The section's name is compared without regard to case and as a whole, so "windowsx" does not
    // count, and neither does a message that names no section. The third case has the right
    // section but a printer that was chosen by hand, which must stay.
    const CCase cases[] = {
        {"windows", true, true},  {"WINDOWS", true, true},   {"Windows", false, false},
        {"devices", true, false}, {"windowsx", true, false}, {nullptr, true, false},
    };
    Start();
    WriteProfileString("windows", "device", ("PDF Two,PDF," + m_home.File("two")).c_str());
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.section ? c.section : "(none)");
        CPrinterInfo& printer = Window()->m_setup.Printer;
        // Each case begins with the chosen printer again; otherwise the name loaded in an earlier
        // case would still be there and hide a reload that did or did not happen.
        printer.SetDevice("Chosen", "PDF", m_home.File("chosen"));
        printer.Default = c.followsDefault;
        // SendMessage returns only after the window has handled the message, so the printer can be
        // compared straight away.
        SendMessage(Handle(), WM_WININICHANGE, 0, LPARAM(c.section));
        EXPECT_EQ(printer.Name, c.reloads ? "PDF Two" : "Chosen");
    }
}

// --- closing --------------------------------------------------------------------------------

TEST_F(MainDialogTest, ClosingWhilePrintingAsksNothingAndAbortsTheCurrentDocument) {
    const std::function<void(HWND)> closers[] = {
        [](HWND window) { SimulateKey(window, VK_F4, KEY_ALT); },
        [](HWND window) { SimulateClick(GetDlgItem(window, IDC_EXIT)); },
        [](HWND window) { SendMessage(window, WM_CLOSE); },
    };
    // The program is started afresh for each way of closing, and each round must leave the output
    // folder empty for the next one to prove anything.
    for (const auto& close : closers) {
        Start();
        TypeAndPrint(MakeFile("a.txt", NumberedLines(600)));
        TypeAndPrint(MakeFile("b.txt", NumberedLines(10)));
        IdleUntilPrinting();
        // The handle is kept in a variable because after closing it is asked whether that same
        // window still exists.
        HWND window = Handle();
        close(window);
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(g_theApp.m_pMainWnd, nullptr);
        // The current job's document was aborted on the spot and the waiting job discarded:
        // nothing at all was printed, not even part of a file.
        EXPECT_TRUE(ListDir(Out()).empty()) << ListDir(Out()).size();
        EXPECT_EQ(RunProgram(), 0);
    }
}

// Reports how the current job stood once the window's closing sequence had run.
class CClosingMainDialog : public CMainDialog {
public:
    // The values are static so that the test can read them after the window has gone.
    static inline bool s_hadJob = false;
    static inline std::string s_status;
    static inline int16_t s_error = 0;
    static inline size_t s_waiting = 0;

protected:
    void OnDestroy() override {
        // The base class runs first, so the values below describe the state after the closing
        // sequence has finished. s_hadJob is needed to tell a job without an error from no job at
        // all, as both leave s_error at 0.
        CMainDialog::OnDestroy();
        s_hadJob = m_currentJob != nullptr;
        s_status = m_currentJob ? m_currentJob->m_status : "";
        s_error = m_currentJob ? m_currentJob->m_error : 0;
        s_waiting = m_queue.size();
    }
};

TEST_F(MainDialogTest, ClosingRunsTheCancelledJobToItsEndBeforeTheProgramGoes) {
    auto* dialog = new CClosingMainDialog;
    g_theApp.m_mainDialog = dialog;
    g_theApp.m_pMainWnd = dialog;
    dialog->ShowWindow(SW_SHOWNORMAL);
    TypeAndPrint(MakeFile("a.txt", NumberedLines(600)));
    TypeAndPrint(MakeFile("b.txt", NumberedLines(10)));
    IdleUntilPrinting();
    Click(IDC_EXIT);
    EXPECT_FALSE(IsOpen());
    EXPECT_TRUE(CClosingMainDialog::s_hadJob);
    EXPECT_EQ(CClosingMainDialog::s_status, "Canceled");
    EXPECT_EQ(CClosingMainDialog::s_error, SP_USERABORT); // its document was aborted
    EXPECT_EQ(CClosingMainDialog::s_waiting, 0u);
    EXPECT_EQ(RunProgram(), 0);
}

TEST_F(MainDialogTest, NoStepRunsWhileAMessageBoxIsOpen) {
    Start();
    TypeAndPrint(MakeFile("a.txt", NumberedLines(3000)));
    IdleUntilPrinting();
    SetMessageBoxMode(MessageBoxMode::Modal);
    // The three functions open the box, tell whether it is open and answer it. The file has 3000
    // lines so that there is still something left to print once the box has closed.
    CModalRun run =
        RunWhileModal([&] { MessageBox(Handle(), "Printing waits for this box.", nullptr, MB_OK); },
                      IsMessageBoxOpen, [] { AnswerMessageBox(IDOK); });
    EXPECT_TRUE(run.wasOpen);
    EXPECT_TRUE(run.stoodStill);
    EXPECT_TRUE(run.wentOn);
}

// --- the command line -------------------------------------------------------------------

TEST_F(MainDialogTest, SetupOptionWithANamePrefixPrintsBothFilesMinimizedAndEnds) {
    // Stored in this order, listed sorted: the option picks "Draft", the first that begins
    // with the name given.
    StoreSetup("Draft wide", m_home.File("wide"));
    StoreSetup("Draft", m_home.File("draft"));
    std::string a = MakeFile("a.txt", "A\n");
    std::string b = MakeFile("b.txt", "B\n");
    // The given name is matched without regard to case, so "dr" fits both setups, and "Draft" is
    // listed before "Draft wide". The option stands before both files and so applies to both.
    Start({"-s", "dr", a, b});
    ASSERT_TRUE(IsOpen());
    EXPECT_EQ(Title(), "Quorvel [Draft]");
    EXPECT_EQ(g_theApp.m_nCmdShow, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(Handle()));
    EXPECT_TRUE(Window()->m_exitWhenDone);
    EXPECT_EQ(ListEntries(IDC_QUEUE), (std::vector<std::string>{a, b}));
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(Printed(m_home.File("draft")), (std::vector<std::string>{"a.txt.pdf", "b.txt.pdf"}));
    EXPECT_FALSE(FileExists(m_home.File("wide")));
    // Neither the default setup's folder nor the other match's folder was created, so no document
    // went to either printer.
    EXPECT_FALSE(FileExists(Out()));
}

TEST_F(MainDialogTest, SetupOptionMidListAppliesToTheFilesAfterIt) {
    StoreSetup("Draft", m_home.File("draft"));
    std::string a = MakeFile("a.txt", "A\n");
    std::string b = MakeFile("b.txt", "B\n");
    // The option is accepted with a slash and in capitals too. The first file was queued before
    // the setup changed and keeps the default one; the window goes on with the setup chosen last,
    // as its title shows.
    Start({a, "/S", "Draft", b});
    EXPECT_EQ(Title(), "Quorvel [Draft]");
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Printed(Out()), std::vector<std::string>{"a.txt.pdf"});
    EXPECT_EQ(Printed(m_home.File("draft")), std::vector<std::string>{"b.txt.pdf"});
}

TEST_F(MainDialogTest, InvalidOptionShowsItsMessageAndEndsWithoutShowingTheWindow) {
    std::string a = MakeFile("a.txt", "A\n");
    SetMessageBoxMode(MessageBoxMode::Modal);
    std::string text, caption;
    // Start itself brings up the message box and does not return before it is answered, so the
    // answer has to be scheduled ahead of it.
    RunLater(0, [&] {
        text = GetMessageBoxText();
        caption = GetMessageBoxCaption();
        AnswerMessageBox(IDOK);
    });
    Start({a, "-x", MakeFile("b.txt", "B\n")});
    EXPECT_EQ(text, "Invalid option: -x");
    EXPECT_EQ(caption, AfxGetAppName());
    // The window object can still be reached, but it has no window any more.
    EXPECT_EQ(Window()->m_hWnd, nullptr); // gone before start-up could show it
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(g_theApp.m_pMainWnd, nullptr);
    // Nothing is printed: not the file before the option, and the one after is never read.
    EXPECT_FALSE(FileExists(Out()));
}

TEST_F(MainDialogTest, InvalidOptionMessageHoldsTheWholeArgument) {
    SetMessageBoxMode(MessageBoxMode::Modal);
    std::string text;
    RunLater(0, [&] {
        text = GetMessageBoxText();
        AnswerMessageBox(IDOK);
    });
    // The argument contains printf conversions. They must come out as typed, which they would not
    // if the argument ever served as a format string.
    Start({"-%s%n-and-more"});
    EXPECT_EQ(text, "Invalid option: -%s%n-and-more");
    EXPECT_EQ(RunProgram(), 0);
}

TEST_F(MainDialogTest, SetupOptionAsTheLastArgumentIsIgnored) {
    StoreSetup("Draft", m_home.File("draft"));
    std::string a = MakeFile("a.txt", "A\n");
    ::testing::internal::CaptureStderr();
    Start({a, "-s"});
    std::string errors = ::testing::internal::GetCapturedStderr();
    // An option without its value is passed over without a message, and the file before it still
    // prints with the default setup.
    EXPECT_EQ(errors.find("Invalid option"), std::string::npos) << errors;
    EXPECT_EQ(Title(), "Quorvel [Default Settings]");
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Printed(Out()), std::vector<std::string>{"a.txt.pdf"});
}

TEST_F(MainDialogTest, AbsolutePathsAreFilesNotOptions) {
    std::string notes = MakeFile("notes.txt", "Notes\n");
    // The test depends on the path starting with a slash, the same character that introduces
    // options such as "/S". The second path even begins with "/s", so its first two characters are
    // not enough to take it for the setup option.
    ASSERT_EQ(notes[0], '/');
    ::testing::internal::CaptureStderr();
    Start({notes, "/srv/no-such-folder/notes.txt"});
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("Invalid option"), std::string::npos) << errors;
    ASSERT_TRUE(IsOpen());
    EXPECT_EQ(ListEntries(IDC_QUEUE),
              (std::vector<std::string>{notes, "/srv/no-such-folder/notes.txt"}));
    EXPECT_EQ(RunProgram(), 0);
    // The file in the missing folder is queued like any other and ends without a document, which
    // does not keep the program from finishing with 0.
    EXPECT_EQ(Printed(Out()), std::vector<std::string>{"notes.txt.pdf"});
}

} // namespace
