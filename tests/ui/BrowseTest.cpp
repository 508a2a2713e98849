// Browse...: the file types from quorvel.ini or the built-in list, and the real open-file
// dialog driven as a user would, from the main window to the printed file.
#include "tests/ui/QuorvelTestSupport.h"

#include "platform/testing/WindowTesting.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "resources/resdef.h"
#include "settings/Profile.h"
#include "ui/Browse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorveltest;

namespace {

// --- the filter string -------------------------------------------------------------------

class FileFilterTest : public ::testing::Test {
protected:
    // The folder under which each case writes its own quorvel.ini. gtest builds a new fixture for
    // each test, so no settings carry over from one test to the next.
    testsupport::TempWindowsDir m_home;
};

// Each case overwrites the same quorvel.ini and builds the filter again, so the result must follow
// the file as it now stands.
TEST_F(FileFilterTest, ComesFromTheSectionInFileOrder) {
    struct CCase {
        const char* name;
        const char* ini; // quorvel.ini
        const char* filter;
    };
    // An entry becomes its key with the patterns in brackets, then "|", the bare patterns and "|";
    // one more "|" ends the whole list. So Listings=*.lst gives "Listings (*.lst)|*.lst|" before
    // the next entry. A missing or empty section gives "" without that closing "|", while an entry
    // with an empty value stays in the list with nothing between its bars. Spaces around keys and
    // values are dropped, those inside a key are kept.
    const CCase cases[] = {
        {"no section", "[Quorvel]\nSetup=Default Settings\n", ""},
        {"an empty section", "[FileTypes]\n[Other]\nx=*.x\n", ""},
        {"two entries, not sorted", "[FileTypes]\nListings=*.lst\nC files=*.c;*.h\n",
         "Listings (*.lst)|*.lst|C files (*.c;*.h)|*.c;*.h||"},
        {"an empty value", "[FileTypes]\nNothing=\nText=*.txt\n",
         "Nothing ()||Text (*.txt)|*.txt||"},
        {"keys with spaces", "[FileTypes]\n  Make files and scripts  = Makefile;*.sh \n",
         "Make files and scripts (Makefile;*.sh)|Makefile;*.sh||"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(m_home.File("quorvel.ini"), c.ini);
        EXPECT_EQ(BuildFileFilter(g_appProfile, "FileTypes"), c.filter);
    }
}

// Seven types with two bars each, one after the name and one after the patterns, make the 14
// counted here. Adding or removing a built-in type changes that count by two, and the type list in
// the dialog test below with it.
TEST_F(FileFilterTest, BuiltInListOffersSevenTypesAndEndsTheList) {
    std::string builtIn = kBuiltInFileFilter;
    EXPECT_EQ(builtIn.rfind("All files (*.*)|*.*|C/C++ source (*.c;*.cpp;*.h)|", 0), 0u);
    // The last "|" ends the last pattern list; the text's own end closes the list.
    EXPECT_EQ(std::count(builtIn.begin(), builtIn.end(), '|'), 14);
    EXPECT_EQ(builtIn.substr(builtIn.size() - 32), "|Readme files (read*.*)|read*.*|");
}

// --- the dialog, from the main window ------------------------------------------------------

class BrowseTest : public ::testing::Test, public CMainWindowTest {
protected:
    // A snapshot of the open dialog. It does not follow later changes, so take a new one after
    // typing a name or choosing a type.
    static CFileDialogView View() {
        CFileDialogView view;
        GetFileDialogView(&view);
        return view;
    }
    // Presses Browse... and runs answer while the dialog is open; a dialog that answer
    // left open is cancelled, so that a failing test ends.
    void Browse(const std::function<void()>& answer) {
        // The callback is queued before the click because Click returns only after the dialog has
        // closed. It holds answered and answer by reference, which works as both outlive the
        // click. answered says only that the callback ran: it is set even when the wait for the
        // dialog fails and answer is skipped. A test that must know its answer ran therefore
        // records something inside it and checks that afterwards.
        bool answered = false;
        RunLater(0, [&] {
            if (WaitForCondition(IsFileDialogOpen))
                answer();
            answered = true;
            if (IsFileDialogOpen())
                AnswerFileDialog(IDCANCEL);
        });
        Click(IDC_BROWSE);
        EXPECT_TRUE(answered);
        EXPECT_FALSE(IsFileDialogOpen());
    }
    // Takes a new snapshot at each look, since the list may be filled some time after the dialog
    // opens or the type changes. Callers ignore the result; a wait that fails shows up when they
    // compare the names listed.
    static bool WaitForFiles(size_t count) {
        return WaitForCondition([count] { return View().files.size() == count; });
    }
    // Makes one level only: the parent must exist already, and a folder that is already there
    // fails the check. Returns the full path.
    std::string MakeFolder(const std::string& name) const {
        std::string path = m_home.File(name);
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
        return path;
    }
    // Needs the main window, so call it after Start().
    void SetField(const std::string& text) {
        SetWindowText(GetDlgItem(Handle(), IDC_FILE), text.c_str());
    }
};

// The field names a folder, so the dialog opens there with no file name. The lists are gathered
// while the dialog is open and compared after it has closed.
TEST_F(BrowseTest, WithoutFileTypesOffersTheBuiltInTypesWithAllFilesChosen) {
    MakeFolder("files");
    for (const char* name : {"Makefile", "a.c", "b.CPP", "c.h", "d.asm", "e.inc", "f.pas", "g.txt",
                             "h.bat", "README", "readme.txt", "notes.md"})
        MakeFile(std::string("files/") + name, "x\n");
    Start();
    SetField(m_home.File("files"));
    std::vector<std::vector<std::string>> listed;
    Browse([&] {
        CFileDialogView view = View();
        EXPECT_EQ(view.title, "Print File");
        EXPECT_EQ(view.types,
                  (std::vector<std::string>{"All files (*.*)", "C/C++ source (*.c;*.cpp;*.h)",
                                            "Assembly source (*asm;*.inc)", "Pascal source (*.pas)",
                                            "Text files (*.txt)", "Batch files (*.bat)",
                                            "Readme files (read*.*)"}));
        EXPECT_EQ(view.chosenType, "All files (*.*)");
        // What each type lists: "*.*" is every file, letter case does not matter, and
        // "read*.*" takes names without an extension too.
        const size_t counts[] = {12, 3, 2, 1, 2, 1, 2};
        // Neighbouring counts differ (12, 3, 2, 1, 2, 1, 2), so the list of the previous type
        // cannot end the wait early. Keep it so when adding files or types.
        for (int type = 0; type < 7; ++type) {
            ChooseFileDialogType(type);
            WaitForFiles(counts[type]);
            listed.push_back(View().files);
        }
    });
    // Stops the test here if the callback gathered less, as the lines below index all seven lists.
    ASSERT_EQ(listed.size(), 7u);
    EXPECT_EQ(listed[0].size(), 12u);
    EXPECT_EQ(listed[1], (std::vector<std::string>{"a.c", "b.CPP", "c.h"}));
    EXPECT_EQ(listed[2], (std::vector<std::string>{"d.asm", "e.inc"}));
    EXPECT_EQ(listed[3], (std::vector<std::string>{"f.pas"}));
    EXPECT_EQ(listed[4], (std::vector<std::string>{"g.txt", "readme.txt"}));
    EXPECT_EQ(listed[5], (std::vector<std::string>{"h.bat"}));
    EXPECT_EQ(listed[6], (std::vector<std::string>{"README", "readme.txt"}));
    // Nothing chosen, nothing changed.
    EXPECT_EQ(ItemText(IDC_FILE), m_home.File("files"));
    EXPECT_TRUE(ListEntries(IDC_QUEUE).empty());
}

TEST_F(BrowseTest, FileTypesSectionReplacesTheBuiltInTypes) {
    // The section takes the place of the built-in types altogether: no "All files" is added, and
    // the first entry is the one chosen at the start.
    testsupport::WriteFile(m_home.File("quorvel.ini"),
                           "[FileTypes]\nListings=*.lst\nScripts and make files=*.sh;Makefile\n"
                           "Empty=\n");
    MakeFolder("files");
    for (const char* name : {"a.lst", "b.sh", "Makefile", "c.txt"})
        MakeFile(std::string("files/") + name, "x\n");
    Start();
    SetField(m_home.File("files"));
    std::vector<std::string> first, second, empty;
    Browse([&] {
        CFileDialogView view = View();
        EXPECT_EQ(view.types,
                  (std::vector<std::string>{"Listings (*.lst)",
                                            "Scripts and make files (*.sh;Makefile)", "Empty ()"}));
        EXPECT_EQ(view.chosenType, "Listings (*.lst)");
        WaitForFiles(1);
        first = View().files;
        ChooseFileDialogType(1);
        WaitForFiles(2);
        second = View().files;
        ChooseFileDialogType(2);
        WaitForFiles(0);
        empty = View().files;
    });
    EXPECT_EQ(first, std::vector<std::string>{"a.lst"});
    // Names are sorted with capitals before small letters, not in the order of the patterns, where
    // *.sh comes first.
    EXPECT_EQ(second, (std::vector<std::string>{"Makefile", "b.sh"}));
    EXPECT_TRUE(empty.empty()); // an empty pattern list names no file
}

TEST_F(BrowseTest, DialogOpensOnTheNameInTheFileField) {
    std::string docs = MakeFolder("docs");
    std::string notes = MakeFile("docs/notes.txt", "Notes\n");
    // Two cases depend on the working folder, so the test moves it to the home folder and puts it
    // back at the end. The checks in the loop are EXPECT, which carry on after a failure; an
    // ASSERT there would skip the way back and leave later tests in the wrong folder.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(m_home.Path().c_str()), 0);
    struct CCase {
        std::string field;
        std::string folder;
        std::string name;
    };
    const CCase cases[] = {
        {notes, docs, "notes.txt"},
        {"docs/notes.txt", docs, "notes.txt"},     // relative to the working folder
        {docs, docs, ""},                          // a folder opens that folder
        {"docs/missing.txt", docs, "missing.txt"}, // shown, though it cannot be chosen
        {"", m_home.Path(), ""},                   // nothing: the working folder
    };
    Start();
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.field);
        SetField(c.field);
        CFileDialogView view;
        // The view is copied out while the dialog is open, because Browse closes it before
        // returning.
        Browse([&] { view = View(); });
        EXPECT_EQ(view.folder, c.folder);
        EXPECT_EQ(view.fileName, c.name);
    }
    ASSERT_EQ(chdir(previous), 0);
}

TEST_F(BrowseTest, ConfirmingAFileQueuesItsFullPathAtOnceAndItPrints) {
    MakeFolder("docs");
    MakeFile("docs/first.txt", "First\n");
    std::string second = MakeFile("docs/second.txt", "Second file\n");
    Start();
    // Naming first.txt makes the dialog open in docs, so the bare name "second.txt" typed below is
    // taken from that folder.
    SetField(m_home.File("docs/first.txt"));
    bool accepted = false;
    Browse([&] {
        WaitForFiles(2);
        TypeFileDialogName("second.txt");
        EXPECT_EQ(View().fileName, "second.txt");
        EXPECT_TRUE(View().canConfirm);
        accepted = AnswerFileDialog(IDOK);
        EXPECT_FALSE(IsFileDialogOpen());
    });
    ASSERT_TRUE(accepted);
    EXPECT_EQ(ItemText(IDC_FILE), second);
    // Checked before the first idle call, so confirming alone must have queued the file, without a
    // press of Print.
    EXPECT_EQ(ListEntries(IDC_QUEUE), std::vector<std::string>{second});
    ASSERT_TRUE(IdleUntilDone());
    EXPECT_EQ(ListEntries(IDC_COMPLETED),
              std::vector<std::string>{"second.txt\tCompleted (1 pages)"});
    EXPECT_NE(testsupport::PdfText(Out() + "/second.txt.pdf").find("Second file"),
              std::string::npos);
}

TEST_F(BrowseTest, CancelChangesNothing) {
    std::string notes = MakeFile("notes.txt", "Notes\n");
    Start();
    SetField(notes);
    Browse([&] {
        // The typed name differs from the one in the field, so a cancelled name that got through
        // would show.
        TypeFileDialogName("other.txt");
        AnswerFileDialog(IDCANCEL);
    });
    EXPECT_EQ(ItemText(IDC_FILE), notes);
    EXPECT_TRUE(ListEntries(IDC_QUEUE).empty());
    EXPECT_FALSE(Idle());
}

TEST_F(BrowseTest, ANameThatDoesNotExistCannotBeConfirmed) {
    std::string notes = MakeFile("notes.txt", "Notes\n");
    Start();
    SetField(notes);
    // Both start at the failing value, so the test cannot pass if the callback never runs.
    // AnswerFileDialog is tried only when the view says the name cannot be confirmed.
    bool couldConfirm = true, stillOpen = false;
    Browse([&] {
        WaitForFiles(1);
        TypeFileDialogName("no-such-file.txt");
        couldConfirm = View().canConfirm || AnswerFileDialog(IDOK);
        // Enter in the name box does not take it either: the dialog says why and stays.
        RunLater(0, [] {
            if (WaitForCondition(IsMessageBoxOpen, 2000))
                AnswerMessageBox(IDOK);
        });
        // The "\r" is Enter. The message box is answered by the callback queued above, which has
        // to be in place before the key is sent.
        TypeFileDialogName("no-such-file.txt\r");
        stillOpen = IsFileDialogOpen();
    });
    EXPECT_FALSE(couldConfirm);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(ItemText(IDC_FILE), notes);
    EXPECT_TRUE(ListEntries(IDC_QUEUE).empty());
}

TEST_F(BrowseTest, PrintingStandsStillWhileTheDialogIsOpen) {
    // Long enough that the job is still under way after five idle calls; a job already finished
    // could neither stand still nor go on.
    std::string big = MakeFile("big.txt", NumberedLines(3000));
    Start();
    SetField(big);
    Click(IDC_PRINT);
    for (int i = 0; i < 5; ++i)
        Idle();
    CModalRun run = RunWhileModal([&] { Click(IDC_BROWSE); }, IsFileDialogOpen,
                                  [] { AnswerFileDialog(IDCANCEL); });
    EXPECT_TRUE(run.wasOpen);
    EXPECT_TRUE(run.stoodStill);
    EXPECT_TRUE(run.wentOn);
}

} // namespace
