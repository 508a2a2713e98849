// The Settings, Margins and Options dialogs driven as a user would: real widgets on the
// offscreen platform, clicks, typed text, Tab, Alt and the mnemonics, Esc; the setups are
// stored in the test's own quorvel.ini.
#include "tests/ui/QuorvelTestSupport.h"

#include "platform/ui/CommonDialogs.h"
#include "tests/platform/PrintTestSupport.h"

#include "platform/testing/WindowTesting.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "resources/resdef.h"
#include "settings/NamedSetups.h"
#include "settings/Profile.h"
#include "ui/MarginsDialog.h"
#include "ui/OptionsDialog.h"
#include "ui/SettingsDialog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace quorveltest;

namespace {

// Replaces the field's text by typing, as a user who emptied it first would.
void Type(HWND dialog, int id, const char* text) {
    HWND field = GetDlgItem(dialog, id);
    // The field that had the focus loses it here, which in the Margins dialog makes that field
    // reformat its text.
    SetFocus(field);
    SetWindowText(field, "");
    SimulateTyping(field, text);
}

void Press(HWND dialog, int id) {
    SimulateClick(GetDlgItem(dialog, id));
}

// The CMainWindowTest base gives each test its own windows directory, so each one begins without
// stored setups. The main window exists only in tests that call Start(); the others run the
// dialogs by themselves on m_setup.
class SettingsDialogTest : public ::testing::Test, public CMainWindowTest {
protected:
    // A stored setup that differs from the defaults in every page field.
    void StoreOffice() {
        CPrintSetup office;
        office.PagesWide = 1;
        office.PagesHigh = 1;
        office.CharsPerLine = 100;
        office.LinesPerPage = 60;
        office.TabSize = 4;
        office.Printer.Landscape = 0;
        office.Printer.SetDevice("PDF Office", "PDF", m_home.File("office"));
        office.Save(g_appProfile, "Office");
    }
    std::string Profile() const {
        std::string path = m_home.File("quorvel.ini");
        // A file that does not exist reads as empty, so a comparison with "" also shows that
        // nothing was ever written.
        return testsupport::FileExists(path) ? testsupport::ReadFile(path) : std::string();
    }
    // Runs the Settings dialog on m_setup with the steps, as the Settings... button does.
    int16_t Edit(std::function<void(HWND)> steps) {
        // Scheduled first, because EditSetup returns only when the dialog has closed.
        WhenOpen(std::move(steps));
        return EditSetup(m_setup);
    }
    CPrintSetup m_setup;
};

// --- the Settings dialog ------------------------------------------------------------------

TEST_F(SettingsDialogTest, OpensOnTheCallersSetupAndOkHandsBackWhatWasTyped) {
    StoreOffice();
    // "Mine" is not stored, so the field shows it while the list holds only "Office".
    m_setup.SetupName = "Mine";
    m_setup.Printer.SetDevice("PDF Test", "PDF", Out());
    m_setup.Printer.Default = 0;
    int16_t result = Edit([&](HWND d) {
        EXPECT_EQ(Text(d, IDC_SETUP), "Mine");
        EXPECT_EQ(ComboEntries(d, IDC_SETUP), std::vector<std::string>{"Office"});
        EXPECT_EQ(Text(d, IDC_WIDE), "2");
        EXPECT_EQ(Text(d, IDC_HIGH), "1");
        EXPECT_EQ(Text(d, IDC_CHARS), "80");
        EXPECT_EQ(Text(d, IDC_LINES), "66");
        EXPECT_EQ(Text(d, IDC_TABS), "8");
        EXPECT_TRUE(Checked(d, IDC_LANDSCAPE));
        EXPECT_FALSE(Checked(d, IDC_PORTRAIT));
        // Chosen explicitly: no parentheses.
        EXPECT_EQ(Text(d, IDC_PRINTER_NAME), "PDF Test on " + Out());
        EXPECT_EQ(Text(d, IDC_FONT_NAME), "Courier New");
        // A name typed and never saved still goes to the caller.
        Type(d, IDC_SETUP, "Draft");
        Type(d, IDC_TABS, "3");
        Press(d, IDC_PORTRAIT);
        Press(d, IDC_OK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_setup.SetupName, "Draft");
    EXPECT_EQ(m_setup.TabSize, 3);
    EXPECT_EQ(m_setup.Printer.Landscape, 0);
    // OK hands the name to the caller but stores nothing; storing is what Save, and Default with a
    // new name, do.
    EXPECT_FALSE(IsSetupListed(g_appProfile, "Draft"));
}

// Save, Delete and Default write to quorvel.ini at once, while the page fields change only the
// dialog's working copy. Cancel therefore drops the working copy and undoes none of the three.
TEST_F(SettingsDialogTest, CancelKeepsTheCallersSetupButNotTheProfilesChanges) {
    StoreOffice();
    // Only the name is set here. The values stay at the defaults because nothing is loaded, which
    // is why 66 lines are expected at the end and not the stored 60.
    m_setup.SetupName = "Office";
    int16_t result = Edit([&](HWND d) {
        Type(d, IDC_LINES, "50");
        Type(d, IDC_SETUP, "Saved");
        Press(d, IDC_SAVE);
        // Delete and Default act on the name standing in the field, so it is typed anew before
        // each of them.
        Type(d, IDC_SETUP, "Office");
        Press(d, IDC_DELETE);
        Type(d, IDC_SETUP, "Saved");
        Press(d, IDC_DEFAULT);
        Press(d, IDC_CANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(m_setup.SetupName, "Office");
    EXPECT_EQ(m_setup.LinesPerPage, 66);
    EXPECT_TRUE(IsSetupListed(g_appProfile, "Saved"));
    EXPECT_FALSE(IsSetupListed(g_appProfile, "Office"));
    EXPECT_EQ(GetStartupSetupName(g_appProfile), "Saved");
    EXPECT_EQ(g_appProfile.GetInt("_Saved", "Page.LinesPerPage", 0), 50);
}

TEST_F(SettingsDialogTest, SaveWithNoNameShowsTheMessageAndWritesNothing) {
    // In this mode the box stays up until AnswerMessageBox is called, which gives the test time to
    // read its text.
    SetMessageBoxMode(MessageBoxMode::Modal);
    m_setup.SetupName.clear();
    std::string message, caption;
    Edit([&](HWND d) {
        // Scheduled before the press, since Press does not return until the box has been answered;
        // the timer runs in the box's own loop.
        RunLater(0, [&] {
            message = GetMessageBoxText();
            caption = GetMessageBoxCaption();
            AnswerMessageBox(IDOK);
        });
        Press(d, IDC_SAVE);
        EXPECT_TRUE(IsWindow(d)) << "the dialog stays open";
        Press(d, IDC_CANCEL);
    });
    EXPECT_EQ(message, "Cannot save with no setting name.");
    EXPECT_EQ(caption, AfxGetAppName());
    EXPECT_EQ(Profile(), "");
}

TEST_F(SettingsDialogTest, SaveUnderANewNameListsItInSortedPlaceAndSelectsIt) {
    StoreOffice();
    // Stored after "Office", so a list in the order of storing would differ from the sorted one
    // expected below.
    StoreSetup("Archive", m_home.File("archive"));
    Edit([&](HWND d) {
        Type(d, IDC_SETUP, "Letters");
        Type(d, IDC_CHARS, "72");
        Press(d, IDC_SAVE);
        EXPECT_EQ(ComboEntries(d, IDC_SETUP),
                  (std::vector<std::string>{"Archive", "Letters", "Office"}));
        // Counted from zero in the sorted list: "Archive" is 0, "Letters" 1 and "Office" 2.
        EXPECT_EQ(SendDlgItemMessage(d, IDC_SETUP, CB_GETCURSEL), 1);
        EXPECT_EQ(Text(d, IDC_SETUP), "Letters");
        Press(d, IDC_CANCEL);
    });
    EXPECT_EQ(g_appProfile.GetInt("_Letters", "Page.CharsPerLine", 0), 72);
}

TEST_F(SettingsDialogTest, PickingAStoredNameShowsItsValuesAndDropsUnsavedEdits) {
    StoreOffice();
    // A setup whose section lacks the page keys keeps what the working copy had.
    g_appProfile.WriteString("Settings", "Sparse", "");
    // The only value in this section, so loading "Sparse" can change nothing but the number of
    // pages across.
    g_appProfile.WriteString("_Sparse", "Sheet.PagesWide", "3");
    Edit([&](HWND d) {
        Type(d, IDC_LINES, "99");
        // Picking a name loads the stored setup over the fields, so the 99 typed above is lost.
        SimulateListClick(GetDlgItem(d, IDC_SETUP), 0); // "Office"
        EXPECT_EQ(Text(d, IDC_SETUP), "Office");
        EXPECT_EQ(Text(d, IDC_WIDE), "1");
        EXPECT_EQ(Text(d, IDC_CHARS), "100");
        EXPECT_EQ(Text(d, IDC_LINES), "60");
        EXPECT_EQ(Text(d, IDC_TABS), "4");
        EXPECT_TRUE(Checked(d, IDC_PORTRAIT));
        EXPECT_EQ(Text(d, IDC_PRINTER_NAME), "PDF Office on " + m_home.File("office"));

        SimulateListClick(GetDlgItem(d, IDC_SETUP), 1); // "Sparse"
        EXPECT_EQ(Text(d, IDC_WIDE), "3");
        // 60 comes from "Office", loaded just before. The default of 66 here would mean that the
        // working copy had been reset before "Sparse" was read.
        EXPECT_EQ(Text(d, IDC_LINES), "60");
        Press(d, IDC_OK);
    });
    EXPECT_EQ(m_setup.SetupName, "Sparse");
    EXPECT_EQ(m_setup.PagesWide, 3);
    EXPECT_EQ(m_setup.LinesPerPage, 60);
}

TEST_F(SettingsDialogTest, MovingThroughTheNameListWithTheKeyboardLoadsEachSetup) {
    StoreOffice();
    StoreSetup("Archive", m_home.File("archive"));
    Edit([&](HWND d) {
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_SETUP));
        // The keys go to the name box, which has the focus. Each move of the selection loads a
        // setup, just as a click in the list does.
        SimulateKey(d, VK_DOWN); // "Archive", the first entry
        EXPECT_EQ(Text(d, IDC_SETUP), "Archive");
        EXPECT_EQ(Text(d, IDC_PRINTER_NAME), "PDF Archive on " + m_home.File("archive"));
        SimulateKey(d, VK_DOWN); // "Office"
        EXPECT_EQ(Text(d, IDC_SETUP), "Office");
        EXPECT_EQ(Text(d, IDC_LINES), "60");
        Press(d, IDC_OK);
    });
    EXPECT_EQ(m_setup.SetupName, "Office");
    EXPECT_EQ(m_setup.CharsPerLine, 100);
}

TEST_F(SettingsDialogTest, TwoUpAndFourUpSetTheLayoutAndKeepWhatWasTyped) {
    Edit([&](HWND d) {
        Type(d, IDC_LINES, "60");
        // 4 up sets two by two pages upright, and 2 up sets two by one in landscape. The typed 60
        // has not been saved, so it survives only if the button takes in the fields before it
        // shows the new layout; otherwise 66 would come back.
        Press(d, IDC_FOUR_UP);
        EXPECT_EQ(Text(d, IDC_LINES), "60");
        EXPECT_EQ(Text(d, IDC_WIDE), "2");
        EXPECT_EQ(Text(d, IDC_HIGH), "2");
        EXPECT_TRUE(Checked(d, IDC_PORTRAIT));
        EXPECT_FALSE(Checked(d, IDC_LANDSCAPE));
        Press(d, IDC_TWO_UP);
        EXPECT_EQ(Text(d, IDC_LINES), "60");
        EXPECT_EQ(Text(d, IDC_WIDE), "2");
        EXPECT_EQ(Text(d, IDC_HIGH), "1");
        EXPECT_TRUE(Checked(d, IDC_LANDSCAPE));
        EXPECT_FALSE(Checked(d, IDC_PORTRAIT));
        Press(d, IDC_CANCEL);
    });
}

TEST_F(SettingsDialogTest, NumberFieldsThatHoldNoSixteenBitNumberGiveZero) {
    // The whole text must be a number from -32768 to 32767, or 0 is stored: "7x" is not read as 7,
    // and 40000 is not cut to 32767 as the Margins dialog would do. Negative numbers and zero pass
    // through unchanged.
    struct Case {
        const char* typed;
        int16_t stored;
    } cases[] = {{"abc", 0}, {"40000", 0}, {"32767", 32767}, {"-3", -3}, {"0", 0}, {"7x", 0}};
    // m_setup is carried from case to case, so each dialog opens with the result of the one
    // before.
    for (const Case& c : cases) {
        Edit([&](HWND d) {
            Type(d, IDC_WIDE, c.typed);
            Press(d, IDC_OK);
        });
        EXPECT_EQ(m_setup.PagesWide, c.stored) << c.typed;
    }
}

TEST_F(SettingsDialogTest, DeleteEmptiesTheNameAndKeepsTheShownValues) {
    StoreOffice();
    m_setup.SetupName = "Office";
    Edit([&](HWND d) {
        // The caller's setup has the name "Office" but default values. The click loads the stored
        // ones, so the 100 and 60 checked after the deletion cannot be mistaken for defaults.
        SimulateListClick(GetDlgItem(d, IDC_SETUP), 0);
        Press(d, IDC_DELETE);
        EXPECT_EQ(Text(d, IDC_SETUP), "");
        EXPECT_TRUE(ComboEntries(d, IDC_SETUP).empty());
        EXPECT_EQ(Text(d, IDC_CHARS), "100");
        EXPECT_EQ(Text(d, IDC_LINES), "60");
        // Saved again under another name, the deleted setup's values come back.
        Type(d, IDC_SETUP, "Again");
        Press(d, IDC_SAVE);
        Press(d, IDC_CANCEL);
    });
    EXPECT_FALSE(IsSetupListed(g_appProfile, "Office"));
    // The fallback comes back only when the key is missing, so this shows that the setup's own
    // section went along with its entry in the list.
    EXPECT_EQ(g_appProfile.GetString("_Office", "Page.CharsPerLine", "gone"), "gone");
    EXPECT_EQ(g_appProfile.GetInt("_Again", "Page.CharsPerLine", 0), 100);
}

TEST_F(SettingsDialogTest, DefaultDoesNothingWithoutANameSavesANewOneAndOnlyMarksAStoredOne) {
    StoreOffice();
    Edit([&](HWND d) {
        Type(d, IDC_SETUP, "");
        Press(d, IDC_DEFAULT);
        // Still the fallback: with an empty name no start-up setup is written.
        EXPECT_EQ(g_appProfile.GetString("Quorvel", "Setup", "none"), "none");

        // A name not stored: saved with what is shown, then made the start-up setup.
        Type(d, IDC_SETUP, "Fresh");
        Type(d, IDC_LINES, "44");
        Press(d, IDC_DEFAULT);
        EXPECT_TRUE(IsSetupListed(g_appProfile, "Fresh"));
        EXPECT_EQ(g_appProfile.GetInt("_Fresh", "Page.LinesPerPage", 0), 44);
        EXPECT_EQ(GetStartupSetupName(g_appProfile), "Fresh");

        // A stored name: marked, the edits not saved.
        Type(d, IDC_SETUP, "Office");
        Type(d, IDC_LINES, "33");
        Press(d, IDC_DEFAULT);
        EXPECT_EQ(GetStartupSetupName(g_appProfile), "Office");
        // The 60 written by StoreOffice; the 33 in the field never reached the file.
        EXPECT_EQ(g_appProfile.GetInt("_Office", "Page.LinesPerPage", 0), 60);
        Press(d, IDC_CANCEL);
    });
}

TEST_F(SettingsDialogTest, APrinterThatFollowsTheDefaultIsShownInParentheses) {
    // Takes the printer from the win.ini that the fixture's constructor wrote, hence "PDF Test" on
    // Out(). The flag set next is what brings the parentheses.
    m_setup.Printer.LoadDefaultPrinter();
    m_setup.Printer.Default = 1;
    Edit([&](HWND d) {
        EXPECT_EQ(Text(d, IDC_PRINTER_NAME), "(PDF Test on " + Out() + ")");
        Press(d, IDC_CANCEL);
    });
}

TEST_F(SettingsDialogTest, KeyboardTabsThroughTheFieldsTakesMnemonicsAndEscCancels) {
    m_setup.SetupName = "Keys";
    int16_t result = Edit([&](HWND d) {
        // The first tab stop has the focus: the name field.
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_SETUP));
        // The focus goes from the name to Save and back, which pins down the template's tab order
        // at this point.
        SimulateKey(d, VK_TAB);
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_SAVE));
        SimulateKey(d, VK_TAB, KEY_SHIFT);
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_SETUP));
        // Alt+P: the group box "&Page Settings" leads to its first field.
        SimulateKey(d, 'P', KEY_ALT);
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_LINES));
        // Alt+4 presses "&4 up".
        SimulateKey(d, '4', KEY_ALT);
        // Waits up to two seconds for the button's effect instead of counting on it when
        // SimulateKey returns.
        EXPECT_TRUE(WaitForCondition([&] { return Text(d, IDC_HIGH) == "2"; }, 2000));
        // Alt+L: "&Layout" leads to Pages wide.
        SimulateKey(d, 'L', KEY_ALT);
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_WIDE));
        SimulateKey(d, VK_ESCAPE);
    });
    EXPECT_EQ(result, IDCANCEL);
    // 4 up had put 2 into the dialog's field; Esc throws that away along with the working copy.
    EXPECT_EQ(m_setup.PagesHigh, 1);
}

TEST_F(SettingsDialogTest, HelpOpensTopicTwo) {
    Edit([&](HWND d) {
        Press(d, IDC_HELP);
        EXPECT_TRUE(IsHelpViewerOpen());
        EXPECT_EQ(GetHelpViewerTopic(), "topic2");
        Press(d, IDC_CANCEL);
    });
}

// --- the Margins dialog -------------------------------------------------------------------

class MarginsDialogTest : public SettingsDialogTest {
protected:
    // Runs the dialog directly on m_setup, without a Settings dialog in between, so OK writes
    // straight into the setup that the tests check.
    int Run(std::function<void(HWND)> steps) {
        CMarginsDialog dialog(nullptr, &m_setup);
        WhenOpen(std::move(steps));
        return dialog.DoModal();
    }
};

TEST_F(MarginsDialogTest, OpensWithInchesAndASignOnlyWhereOneIsTaken) {
    // The setup holds hundredths of an inch: 25 shows as 0.25 and 1234 as 12.34. VMargin and
    // HGutter are left alone, so the 0.25 expected for them is the default.
    m_setup.HMargin = 25;
    m_setup.HOffset = -25;
    m_setup.VOffset = 5;
    m_setup.VGutter = 1234;
    Run([&](HWND d) {
        EXPECT_EQ(Text(d, IDC_HMARGIN), "0.25");
        EXPECT_EQ(Text(d, IDC_VMARGIN), "0.25");
        EXPECT_EQ(Text(d, IDC_HOFFSET), "-0.25");
        EXPECT_EQ(Text(d, IDC_VOFFSET), "0.05");
        EXPECT_EQ(Text(d, IDC_HGUTTER), "0.25");
        EXPECT_EQ(Text(d, IDC_VGUTTER), "12.34");
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_HMARGIN));
        Press(d, IDC_CANCEL);
    });
}

// What a field stores for what was typed, and what it shows once the focus has left it.
TEST_F(MarginsDialogTest, ParsesAndReformatsAsTheFocusLeaves) {
    // Reading stops at the first character that does not belong to the number: "12abc" gives 12
    // inches and "1,5" gives 1. Digits past the second decimal are cut, not rounded, so 1.999
    // becomes 199. The offset takes a sign, even with a blank after it. The margins take none, so
    // "-0.5" and "+1" have no number at their start and give 0, as empty text does.
    struct Case {
        int field;
        const char* typed;
        int16_t stored;
        const char* shown;
    } cases[] = {
        {IDC_HMARGIN, "1.5", 150, "1.50"},     {IDC_HMARGIN, "3", 300, "3.00"},
        {IDC_HMARGIN, ".5", 50, "0.50"},       {IDC_HMARGIN, "1.567", 156, "1.56"},
        {IDC_HMARGIN, "1.999", 199, "1.99"},   {IDC_HMARGIN, "12abc", 1200, "12.00"},
        {IDC_HMARGIN, "1,5", 100, "1.00"},     {IDC_HOFFSET, "- 0.25", -25, "-0.25"},
        {IDC_HOFFSET, "-0.5", -50, "-0.50"},   {IDC_HOFFSET, "+1", 100, "1.00"},
        {IDC_VMARGIN, "-0.5", 0, "0.00"},      {IDC_VMARGIN, "-1", 0, "0.00"},
        {IDC_VMARGIN, "+1", 0, "0.00"},        {IDC_VMARGIN, "letters", 0, "0.00"},
        {IDC_VMARGIN, "  2.1\t", 210, "2.10"}, {IDC_VMARGIN, "", 0, "0.00"},
    };
    for (const Case& c : cases) {
        CPrintSetup before;
        // m_setup still holds what earlier cases stored, so the untouched fields are compared with
        // a copy taken now and not with the defaults.
        before = m_setup;
        int result = Run([&](HWND d) {
            Type(d, c.field, c.typed);
            // Tab takes the focus away, which makes the field parse and rewrite its text; the new
            // text is checked before OK is pressed.
            SimulateKey(d, VK_TAB);
            EXPECT_NE(GetFocus(), GetDlgItem(d, c.field));
            EXPECT_EQ(Text(d, c.field), c.shown) << c.typed;
            Press(d, IDC_OK);
        });
        ASSERT_EQ(result, IDOK);
        // Knows only the fields that the table uses. A case for another field needs its own branch
        // here, or its result is looked for in HOffset.
        int16_t stored = c.field == IDC_HMARGIN   ? m_setup.HMargin
                         : c.field == IDC_VMARGIN ? m_setup.VMargin
                                                  : m_setup.HOffset;
        EXPECT_EQ(stored, c.stored) << c.typed;
        // The other five keep their values.
        EXPECT_EQ(m_setup.HGutter, before.HGutter);
        EXPECT_EQ(m_setup.VGutter, before.VGutter);
        EXPECT_EQ(m_setup.VOffset, before.VOffset);
    }
}

TEST_F(MarginsDialogTest, OkWhileTheFocusIsStillInTheFieldStoresWhatIsTyped) {
    Run([&](HWND d) {
        Type(d, IDC_VGUTTER, "2");
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_VGUTTER));
        // Enter presses OK without the focus leaving the field first.
        SimulateKey(d, VK_RETURN);
    });
    // Two inches. The value arrives only if OK parses the field itself, since no loss of focus has
    // done so before.
    EXPECT_EQ(m_setup.VGutter, 200);
}

TEST_F(MarginsDialogTest, ANumberBeyondSixteenBitsIsTakenAsTheNearestThatFits) {
    Run([&](HWND d) {
        // 400 inches are 40000 hundredths, above the 32767 that fits, so the value stops there;
        // -400 stops at -32768. The third number is too large even for 32 bits before it is
        // multiplied, so an overflow in between would show up.
        Type(d, IDC_HMARGIN, "400");
        Type(d, IDC_HOFFSET, "-400");
        Type(d, IDC_VMARGIN, "99999999999999");
        Press(d, IDC_OK);
    });
    EXPECT_EQ(m_setup.HMargin, 32767);
    EXPECT_EQ(m_setup.HOffset, -32768);
    EXPECT_EQ(m_setup.VMargin, 32767);
}

TEST_F(MarginsDialogTest, CancelAndEscLeaveTheSetupAlone) {
    m_setup.HMargin = 10;
    for (bool escape : {false, true}) {
        int result = Run([&](HWND d) {
            Type(d, IDC_HMARGIN, "5");
            Type(d, IDC_VOFFSET, "-1");
            // Leaving the field makes the dialog parse the -1. Even a value already parsed must
            // not reach the setup unless OK is pressed.
            SimulateKey(d, VK_TAB);
            if (escape)
                SimulateKey(d, VK_ESCAPE);
            else
                Press(d, IDC_CANCEL);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(m_setup.HMargin, 10);
        EXPECT_EQ(m_setup.VOffset, 0);
    }
}

TEST_F(MarginsDialogTest, OpenedFromSettingsItEditsTheWorkingCopy) {
    Edit([&](HWND settings) {
        // Called while Settings is on top, so the helper waits for a second dialog. It has to come
        // before the press, which returns only when Margins has closed again.
        WhenOpen([&](HWND margins) {
            EXPECT_NE(margins, settings);
            Type(margins, IDC_HGUTTER, "0.5");
            Press(margins, IDC_OK);
        });
        Press(settings, IDC_MARGINS);
        Press(settings, IDC_OK);
    });
    // Half an inch. The value passes through two OKs: the one in Margins puts it into the working
    // copy of Settings, and the one in Settings hands that copy to the caller.
    EXPECT_EQ(m_setup.HGutter, 50);
}

TEST_F(MarginsDialogTest, HelpOpensTopicFour) {
    Run([&](HWND d) {
        Press(d, IDC_HELP);
        EXPECT_EQ(GetHelpViewerTopic(), "topic4");
        Press(d, IDC_CANCEL);
    });
}

// --- the Options dialog -------------------------------------------------------------------

class OptionsDialogTest : public SettingsDialogTest {
protected:
    // As for Margins, the dialog works on m_setup itself and the steps are scheduled before
    // DoModal blocks.
    int Run(std::function<void(HWND)> steps) {
        COptionsDialog dialog(nullptr, &m_setup);
        WhenOpen(std::move(steps));
        return dialog.DoModal();
    }
};

TEST_F(OptionsDialogTest, TheDefaultsShowAndOneBoxChangesOneFlag) {
    Run([&](HWND d) {
        EXPECT_TRUE(Checked(d, IDC_HEADINGS));
        EXPECT_FALSE(Checked(d, IDC_LINE_NUMBERS));
        EXPECT_FALSE(Checked(d, IDC_FRAME_HEADINGS));
        EXPECT_FALSE(Checked(d, IDC_FRAME_PAGES));
        EXPECT_TRUE(Checked(d, IDC_FILE_TIME));
        EXPECT_FALSE(Checked(d, IDC_HEX_DUMP));
        EXPECT_TRUE(Checked(d, IDC_OEM_TO_ANSI));
        // Alt+D: "Hexadecimal &dump".
        SimulateKey(d, 'D', KEY_ALT);
        EXPECT_TRUE(WaitForCondition([&] { return Checked(d, IDC_HEX_DUMP); }, 2000));
        Press(d, IDC_OK);
    });
    // The box ticked by its mnemonic changes its own flag; the six checks after it catch a box
    // tied to the wrong field.
    EXPECT_EQ(m_setup.HexDump, 1);
    EXPECT_EQ(m_setup.Header, 1);
    EXPECT_EQ(m_setup.LineNumbers, 0);
    EXPECT_EQ(m_setup.FrameHeader, 0);
    EXPECT_EQ(m_setup.FramePage, 0);
    EXPECT_EQ(m_setup.UseFileTime, 1);
    EXPECT_EQ(m_setup.XlateOemToAnsi, 1);
}

TEST_F(OptionsDialogTest, CancelLeavesTheFlagsAlone) {
    Run([&](HWND d) {
        // One box goes from off to on and the other from on to off, so a flag written in either
        // direction would be noticed.
        Press(d, IDC_LINE_NUMBERS);
        Press(d, IDC_HEADINGS);
        Press(d, IDC_CANCEL);
    });
    EXPECT_EQ(m_setup.LineNumbers, 0);
    EXPECT_EQ(m_setup.Header, 1);
}

// From the main window to the printed sheet: the two highlighting boxes taken by their
// mnemonics, stored with the setup, and the listing printed bold, italic and in colour.
TEST_F(SettingsDialogTest, HighlightBoxesAreTakenByKeysStoredAndPrinted) {
    std::string file = MakeFile("hello.c", "/* greeting */\nint main(void) { return 0; }\n");
    Start();
    // The steps nest like the dialogs do. Each WhenOpen is called before the click that opens its
    // dialog, because the click returns only after that dialog has closed.
    WhenOpen([&](HWND settings) {
        Type(settings, IDC_SETUP, "Code");
        WhenOpen([&](HWND options) {
            EXPECT_FALSE(Checked(options, IDC_HIGHLIGHT));
            EXPECT_FALSE(Checked(options, IDC_HIGHLIGHT_COLOUR));
            // Alt+S: "Highlight &syntax"; Alt+I: "&In colour".
            SimulateKey(options, 'S', KEY_ALT);
            EXPECT_TRUE(WaitForCondition([&] { return Checked(options, IDC_HIGHLIGHT); }, 2000));
            SimulateKey(options, 'I', KEY_ALT);
            EXPECT_TRUE(
                WaitForCondition([&] { return Checked(options, IDC_HIGHLIGHT_COLOUR); }, 2000));
            EXPECT_TRUE(Checked(options, IDC_HIGHLIGHT)) << "Alt+I leaves the other box alone";
            Press(options, IDC_OK);
        });
        Press(settings, IDC_OPTIONS);
        // Save and OK are both needed: Save writes the section read from the profile below, and OK
        // hands the setup to the main window, which prints with it.
        Press(settings, IDC_SAVE);
        Press(settings, IDC_OK);
    });
    Click(IDC_SETTINGS);
    EXPECT_EQ(Window()->m_setup.Highlight, 1);
    EXPECT_EQ(Window()->m_setup.HighlightColour, 1);
    // The flags are stored as words, not as the 1 that the setup holds in memory.
    EXPECT_EQ(g_appProfile.GetString("_Code", "Page.Highlight", ""), "yes");
    EXPECT_EQ(g_appProfile.GetString("_Code", "Page.HighlightColour", ""), "yes");

    SetDlgItemText(Handle(), IDC_FILE, file.c_str());
    Click(IDC_PRINT);
    // Printing is done in steps by the idle hook, so the PDF is complete only when the queue
    // reports no more work.
    ASSERT_TRUE(IdleUntilDone());
    std::vector<std::string> printed = Printed(Out());
    ASSERT_EQ(printed.size(), 1u);
    // The comment's letters italic, the keyword's bold, both inked; the heading black.
    std::string italic, colouredBold;
    for (const printtest::CStyledChar& c : printtest::PdfStyledChars(Out() + "/" + printed[0])) {
        // The style is told from the font's name, and the colour test leaves out text printed in
        // black, such as the heading.
        if (c.font.find("Italic") != std::string::npos && c.colour != "#000000")
            italic += c.text;
        if (c.font.find("Bold") != std::string::npos && c.colour != "#000000")
            colouredBold += c.text;
    }
    EXPECT_EQ(italic, "/* greeting */");
    // The keywords of the second line run together in printed order; "main", the brackets and the
    // 0 are not among them.
    EXPECT_EQ(colouredBold, "intvoidreturn");
}

TEST_F(OptionsDialogTest, HelpOpensTopicFive) {
    Run([&](HWND d) {
        Press(d, IDC_HELP);
        EXPECT_EQ(GetHelpViewerTopic(), "topic5");
        Press(d, IDC_CANCEL);
    });
}

// --- the dialog manager's keys -----------------------------------------------------------
// (DialogKeysTest runs once more on a real X server: see CMakeLists.txt.)

class DialogKeysTest : public SettingsDialogTest {
protected:
    void SetUp() override {
        // The run on a real X server says so, and must not fall back to the offscreen one.
        if (const char* expected = std::getenv("QUORVEL_TEST_WINDOW_SYSTEM")) {
            // A fatal failure in SetUp keeps the test's body from running. Without the variable,
            // whichever window system is in use is accepted.
            ASSERT_EQ(GetWindowSystemName(), expected);
        }
    }
};

// The dialog manager's first focus selects an edit field's whole text: what is typed
// replaces it.
TEST_F(DialogKeysTest, TypingAtTheFirstFocusReplacesTheText) {
    m_setup.SetupName = "Default Settings";
    Edit([&](HWND d) {
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_SETUP));
        // Typed directly and not through Type(), which empties the field first and would hide a
        // missing selection.
        SimulateTyping(d, "Renamed");
        EXPECT_EQ(Text(d, IDC_SETUP), "Renamed");
        Press(d, IDC_OK);
    });
    EXPECT_EQ(m_setup.SetupName, "Renamed");

    m_setup.HMargin = 25;
    CMarginsDialog margins(nullptr, &m_setup);
    WhenOpen([&](HWND d) {
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_HMARGIN));
        SimulateTyping(d, "1.5");
        EXPECT_EQ(Text(d, IDC_HMARGIN), "1.5");
        // Enter presses OK while the field still has the focus, so 1.5 is parsed at that point and
        // stored as 150.
        SimulateKey(d, VK_RETURN);
    });
    EXPECT_EQ(margins.DoModal(), IDOK);
    EXPECT_EQ(m_setup.HMargin, 150);
}

TEST_F(DialogKeysTest, ASharedMnemonicMovesOnFromTheFocusAndPressesNothing) {
    m_setup.SetupName = "Draft";
    Edit([&](HWND d) {
        // The starting point decides the answer: the search for the next control with the letter
        // begins after the one that has the focus.
        SetFocus(GetDlgItem(d, IDC_LINES));
        // "Setup &Name" lies before the focus, "Optio&ns..." after it.
        SimulateKey(d, 'N', KEY_ALT);
        // With a shared letter the button only gets the focus; pressing it would have opened the
        // Options dialog on top of this one.
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_OPTIONS));
        EXPECT_EQ(GetTopModalDialog(), d) << "Options... was pressed";
        // From Options... the search wraps round to the group box, which leads to the name.
        SimulateKey(d, 'N', KEY_ALT);
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_SETUP));
        // Reached by its mnemonic, the name's text is selected: typing replaces it.
        SimulateTyping(d, "Final");
        EXPECT_EQ(Text(d, IDC_SETUP), "Final");
        SimulateKey(d, 'N', KEY_ALT);
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_OPTIONS));
        // A letter no other control has still presses its button, from anywhere.
        SimulateKey(d, '4', KEY_ALT);
        // A letter used once does both: it moves the focus to the button and presses it.
        EXPECT_EQ(GetFocus(), GetDlgItem(d, IDC_FOUR_UP));
        EXPECT_EQ(Text(d, IDC_HIGH), "2");
        SimulateKey(d, VK_ESCAPE);
    });
    EXPECT_EQ(m_setup.SetupName, "Draft");
}

// A dialog on one of the program's templates that records the buttons pressed in it.
class CTemplateDialog : public CDialog {
public:
    using CDialog::CDialog;
    // The ids of the pressed buttons in order, Cancel left out.
    std::vector<UINT> m_pressed;

protected:
    BOOL OnCommand(UINT id, UINT notifyCode) override {
        // Clicks are recorded and go no further, so a wrongly pressed OK would show up in the list
        // instead of ending the dialog. Cancel still reaches the base class, because Esc has to
        // close the dialog after each run.
        if (notifyCode == BN_CLICKED && id != UINT(IDCANCEL)) {
            m_pressed.push_back(id);
            return TRUE;
        }
        return CDialog::OnCommand(id, notifyCode);
    }
};

// The mnemonic of a template item ("&&" is a literal "&"), lower case; 0 for none.
char MnemonicOf(const CDialogItem& item) {
    std::string_view text = item.text ? item.text : "";
    // Stops one short of the end, so a lone "&" as the last character counts as no mnemonic.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        // "Optio&ns..." gives 'n'. The cast is needed because tolower is undefined for negative
        // values, which a plain char can have beyond ASCII.
        if (text[i + 1] != '&')
            return char(std::tolower(static_cast<unsigned char>(text[i + 1])));
        // Steps over the second half of "&&". Otherwise it would be taken for the start of a
        // mnemonic, and "&&Name" would give 'n'.
        ++i;
    }
    return 0;
}

// Goes by the template's styles alone: a hidden or disabled control takes no part in the search
// for a mnemonic.
bool IsShown(const CDialogItem& item) {
    return (item.style & WS_VISIBLE) && !(item.style & WS_DISABLED);
}

bool LeadsOn(const CDialogItem& item) {
    std::string_view kind = item.className;
    // The button types are numbers in the low bits of the style, not separate flags, so they are
    // masked out and compared as a whole.
    return kind == WC_STATIC || (kind == WC_BUTTON && (item.style & BS_TYPEMASK) == BS_GROUPBOX);
}

// Where a mnemonic takes the focus: the control itself, or for a label or group box the
// next control that Tab reaches.
int FocusFor(std::span<const CDialogItem> items, size_t index) {
    if (!LeadsOn(items[index]))
        return items[index].id;
    for (size_t i = index + 1; i < items.size(); ++i) {
        if (IsShown(items[i]) && (items[i].style & WS_TABSTOP))
            return items[i].id;
    }
    // No tab stop follows the label. The search ends with the template and does not wrap round.
    return 0;
}

TEST_F(DialogKeysTest, EverySharedLetterOfTheTemplatesMovesOnFromTheFocus) {
    // Counts the letters tested, so that the test cannot pass just because the templates yielded
    // nothing to try.
    int shared = 0;
    for (UINT templateId :
         {IDD_MAIN, IDD_SETTINGS, IDD_FONT, IDD_ABOUT, IDD_MARGINS, IDD_OPTIONS}) {
        const CDialogTemplate* dialog = FindDialogTemplate(templateId);
        ASSERT_NE(dialog, nullptr) << templateId;
        // Holds the ids that each letter leads to. The order of each list matters, since the
        // expected next focus is simply the next entry.
        std::map<char, std::vector<int>> focusByLetter; // in template order
        for (size_t i = 0; i < dialog->items.size(); ++i) {
            char letter = MnemonicOf(dialog->items[i]);
            if (letter && IsShown(dialog->items[i]))
                focusByLetter[letter].push_back(FocusFor(dialog->items, i));
        }
        for (const auto& [letter, focus] : focusByLetter) {
            // A letter with a single control is left out, because it would press its button
            // instead of moving on.
            if (focus.size() < 2)
                continue;
            ++shared;
            SCOPED_TRACE("template " + std::to_string(templateId) + ", Alt+" + letter);
            CTemplateDialog run(templateId);
            WhenOpen([&](HWND d) {
                for (size_t i = 0; i < focus.size(); ++i) {
                    // Starts once from each control with the letter and expects the next one, with
                    // the last leading back to the first: with two entries, 0 goes to 1 and 1 goes
                    // to 0.
                    SetFocus(GetDlgItem(d, focus[i]));
                    // The letters were collected in lower case, while the virtual key codes of
                    // letters are the upper-case characters.
                    SimulateKey(d, UINT(std::toupper(letter)), KEY_ALT);
                    EXPECT_EQ(GetFocus(), GetDlgItem(d, focus[(i + 1) % focus.size()]))
                        << "from control " << focus[i];
                }
                SimulateKey(d, VK_ESCAPE);
            });
            run.DoModal();
            EXPECT_TRUE(run.m_pressed.empty()) << "a shared letter pressed a button";
        }
    }
    // At least "Setup &Name" and "Optio&ns..." in Settings, "&Print!" and "&Pause" in the
    // main window.
    EXPECT_GE(shared, 2);
}

// Profiles that cannot be written, as a user meets them.
struct CUnwritable {
    // Not only a label for messages: CUnwritableProfile compares it with "an immutable file" to
    // pick its method, so the two texts must stay the same.
    const char* what;
    // The system's own error text, expected word for word at the end of the message box.
    const char* reason;
};

// Makes quorvel.ini unwritable one way until the object goes; Ready() is false when this
// machine cannot do it that way.
class CUnwritableProfile {
public:
    // Two ways of making writes fail: an immutable flag on the one file, or a size limit of zero
    // for the whole process. The file must already exist for the first, since it is opened to set
    // the flag.
    CUnwritableProfile(const CUnwritable& kind, const std::string& path)
        : m_immutable(std::string(kind.what) == "an immutable file"), m_path(path) {
        if (m_immutable) {
            m_ready = SetImmutable(true);
            return;
        }
        // A full disk, as far as this process is concerned: no file may grow at all.
        struct sigaction ignore {};
        // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write fails with an error instead, and that is what the program is to
        // report.
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &m_oldSignal);
        getrlimit(RLIMIT_FSIZE, &m_oldLimit);
        // Only the soft limit goes to zero. The hard limit is kept, because a process without
        // privileges could not raise it again in Restore().
        rlimit limit = m_oldLimit;
        limit.rlim_cur = 0;
        m_ready = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CUnwritableProfile() { Restore(); }
    CUnwritableProfile(const CUnwritableProfile&) = delete;
    CUnwritableProfile& operator=(const CUnwritableProfile&) = delete;

    bool Ready() const { return m_ready; }
    void Restore() {
        if (!m_ready)
            return;
        // Cleared first, so that a second call does nothing: the test restores early, and the
        // destructor calls this again.
        m_ready = false;
        if (m_immutable) {
            SetImmutable(false);
            return;
        }
        // The limit goes back before the signal's old handling. The other way round, a write in
        // between could end the process.
        setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        sigaction(SIGXFSZ, &m_oldSignal, nullptr);
    }

private:
    bool SetImmutable(bool on) const {
        // Opening for reading is enough to change the flags, and it is the only way in once the
        // file is immutable and can no longer be opened for writing.
        int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // Changes the one bit and keeps the others. The new value is written only if the old flags
        // could be read. Setting this flag takes a privilege and a file system that supports it;
        // without them the result is false and the test skips this kind.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return done;
    }

    bool m_immutable;
    std::string m_path;
    bool m_ready = false;
    // Together with the limit below, what Restore() puts back after the size limit; not used for
    // the immutable flag.
    struct sigaction m_oldSignal {};
    rlimit m_oldLimit{};
};

TEST_F(DialogKeysTest, ASaveOrDeleteThatCannotBeWrittenSaysWhyAndKeepsTheFileAndTheName) {
    SetMessageBoxMode(MessageBoxMode::Modal);
    const CUnwritable kinds[] = {{"a full disk", "File too large"},
                                 {"an immutable file", "Operation not permitted"}};
    for (const CUnwritable& kind : kinds) {
        SCOPED_TRACE(kind.what);
        StoreOffice();
        // The file as it stands before the failed writes, compared as a whole later, so that even
        // a partly written file would be noticed.
        const std::string before = Profile();
        std::vector<std::string> messages;
        // Answers exactly one box, so it is called again before each press that is expected to
        // fail.
        auto answer = [&] {
            RunLater(0, [&] {
                messages.push_back(GetMessageBoxText());
                EXPECT_EQ(GetMessageBoxCaption(), AfxGetAppName());
                AnswerMessageBox(IDOK);
            });
        };
        bool ready = true;
        Edit([&](HWND d) {
            Type(d, IDC_SETUP, "Letters");
            Type(d, IDC_CHARS, "72");
            // Made after the dialog has opened and undone before it closes, so that little else
            // runs while files cannot grow.
            CUnwritableProfile unwritable(kind, m_home.File("quorvel.ini"));
            ready = unwritable.Ready();
            // Leaves the steps with the dialog cancelled. The reason is printed after Edit has
            // returned, and the loop goes on to the next kind.
            if (!ready)
                return Press(d, IDC_CANCEL);
            answer();
            Press(d, IDC_SAVE);
            // Default with a name not stored saves first: it fails the same way, and
            // the name does not become the start-up setup.
            answer();
            Press(d, IDC_DEFAULT);
            // Delete fails too, and the name it was to delete stays in the field.
            Type(d, IDC_SETUP, "Office");
            answer();
            Press(d, IDC_DELETE);
            EXPECT_EQ(Text(d, IDC_SETUP), "Office");
            Type(d, IDC_SETUP, "Letters");
            unwritable.Restore();
            EXPECT_TRUE(IsWindow(d)) << "the dialog stays open";
            EXPECT_EQ(Text(d, IDC_SETUP), "Letters");
            EXPECT_EQ(ComboEntries(d, IDC_SETUP), std::vector<std::string>{"Office"});
            EXPECT_EQ(Profile(), before);
            // Once the file can be written again, the same Save goes through.
            Press(d, IDC_SAVE);
            EXPECT_EQ(ComboEntries(d, IDC_SETUP), (std::vector<std::string>{"Letters", "Office"}));
            Press(d, IDC_CANCEL);
        });
        if (!ready) {
            std::printf("skipped %s: this file system cannot do it\n", kind.what);
            continue;
        }
        const std::string where =
            " the setting in " + m_home.File("quorvel.ini") + ": " + kind.reason + ".";
        // One message for each failed press, in order: Save, then Default, which fails in the save
        // it does first, then Delete. On a full disk the first reads "Cannot save the setting in",
        // the file's path, then ": File too large."
        EXPECT_EQ(messages, (std::vector<std::string>{"Cannot save" + where, "Cannot save" + where,
                                                      "Cannot delete" + where}));
        EXPECT_EQ(g_appProfile.GetInt("_Letters", "Page.CharsPerLine", 0), 72);
        // The failed Default left no start-up setup behind, and the later Save does not set one.
        EXPECT_EQ(g_appProfile.GetString("Quorvel", "Setup", "none"), "none");
        // The next kind expects "Office" to be the only name in the list again.
        DeleteSetup(g_appProfile, "Letters");
    }
}

TEST_F(DialogKeysTest, ANameWithATrailingSpaceIsSavedListedAndLoadedAsOne) {
    StoreOffice();
    Edit([&](HWND d) {
        Type(d, IDC_SETUP, "Brouillon ");
        Type(d, IDC_CHARS, "72");
        Press(d, IDC_SAVE);
        // The saved name is shown, as it is listed.
        EXPECT_EQ(ComboEntries(d, IDC_SETUP), (std::vector<std::string>{"Brouillon", "Office"}));
        EXPECT_EQ(Text(d, IDC_SETUP), "Brouillon");
        SimulateListClick(GetDlgItem(d, IDC_SETUP), 1); // "Office"
        EXPECT_EQ(Text(d, IDC_CHARS), "100");
        SimulateListClick(GetDlgItem(d, IDC_SETUP), 0); // "Brouillon"
        EXPECT_EQ(Text(d, IDC_CHARS), "72");
        // Blanks only are no name.
        SetMessageBoxMode(MessageBoxMode::Modal);
        std::string message;
        RunLater(0, [&] {
            message = GetMessageBoxText();
            AnswerMessageBox(IDOK);
        });
        Type(d, IDC_SETUP, "   ");
        Press(d, IDC_SAVE);
        EXPECT_EQ(message, "Cannot save with no setting name.");
        // Trimmed at both ends, this matches the stored name, so Default only marks it and saves
        // no second setup.
        Type(d, IDC_SETUP, " Brouillon  ");
        Press(d, IDC_DEFAULT);
        Press(d, IDC_CANCEL);
    });
    const std::string profile = Profile();
    // The file keeps the names in the order of storing, with "Office" first; only the combo box
    // sorts them.
    EXPECT_NE(profile.find("[Settings]\nOffice=\nBrouillon=\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("\n[_Brouillon]\n"), std::string::npos) << profile;
    // The open bracket at the end is meant: it finds any section whose name goes on with a blank
    // after "Brouillon".
    EXPECT_EQ(profile.find("[_Brouillon "), std::string::npos) << profile;
    EXPECT_NE(profile.find("[Quorvel]\nSetup=Brouillon\n"), std::string::npos) << profile;
    CPrintSetup loaded;
    // Loads by the name recorded for start-up, so the entry under [Quorvel] and the section's name
    // have to agree.
    loaded.Load(g_appProfile, GetStartupSetupName(g_appProfile));
    EXPECT_EQ(loaded.SetupName, "Brouillon");
    EXPECT_EQ(loaded.CharsPerLine, 72);
}

TEST_F(DialogKeysTest, ALabelThatDoesNotFitElidesItsMiddleAndShowsTheWholeAsItsTooltip) {
    const std::string folder = "/home/ann/Documents/Quorvel";
    m_setup.Printer.SetDevice("PDF File", "PDF", folder);
    m_setup.Printer.Default = 0;
    Edit([&](HWND d) {
        HWND printer = GetDlgItem(d, IDC_PRINTER_NAME);
        // The text as drawn, which can be shorter than the control's own text read by Text().
        const std::string shown = GetShownText(printer);
        EXPECT_EQ(Text(d, IDC_PRINTER_NAME), "PDF File on " + folder) << "the text itself";
        EXPECT_EQ(GetToolTipText(printer), "PDF File on " + folder);
        // rfind with position 0 looks only at the start, so this asks whether the beginning of the
        // text is kept.
        EXPECT_EQ(shown.rfind("PDF File on /", 0), 0u) << shown;
        EXPECT_NE(shown.find("\u2026/Quorvel"), std::string::npos) << shown;
        // Sizes are in bytes, and the ellipsis takes three of them in UTF-8, so more than three
        // bytes of the path must have gone.
        EXPECT_LT(shown.size(), ("PDF File on " + folder).size());
        // The template's geometry stays: 119 by 8 dialog units.
        RECT expected = {0, 0, 119, 8};
        // Turns dialog units into pixels for this dialog's font, so the check does not depend on
        // the size of that font.
        MapDialogRect(d, &expected);
        RECT client{};
        GetClientRect(printer, &client);
        EXPECT_EQ(client.right, expected.right);
        EXPECT_EQ(client.bottom, expected.bottom);
        // A text that fits is shown whole, with no tooltip.
        HWND font = GetDlgItem(d, IDC_FONT_NAME);
        EXPECT_EQ(GetShownText(font), "Courier New");
        EXPECT_EQ(GetToolTipText(font), "");
        // A printer chosen later is measured again.
        SetDlgItemText(d, IDC_PRINTER_NAME, "PDF File on /tmp");
        EXPECT_EQ(GetShownText(printer), "PDF File on /tmp");
        EXPECT_EQ(GetToolTipText(printer), "");
        Press(d, IDC_CANCEL);
    });
}

// --- end to end ---------------------------------------------------------------------------

// From the main window's Settings... button to the printed sheet: 4 up, ten lines a page, a
// one-inch margin, line numbers, another fixed-pitch face; then a file is queued.
TEST_F(SettingsDialogTest, TheEditedSetupPrintsFourNumberedPagesASheetInTheChosenFace) {
    std::string text;
    // Forty lines at ten a page make four pages, which fill one sheet at 4 up. The leading zero
    // gives each line a first word of the same length, from "Line-01" to "Line-40".
    for (int i = 1; i <= 40; ++i)
        text += "Line-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " of the file\n";
    std::string file = MakeFile("forty.txt", text);
    Start();
    WhenOpen([&](HWND settings) {
        Press(settings, IDC_FOUR_UP);
        Type(settings, IDC_LINES, "10");
        // Few enough characters a line that the face is not squeezed past reading back.
        Type(settings, IDC_CHARS, "40");
        WhenOpen([&](HWND margins) {
            Type(margins, IDC_HMARGIN, "1");
            Press(margins, IDC_OK);
        });
        Press(settings, IDC_MARGINS);
        WhenOpen([&](HWND options) {
            Press(options, IDC_LINE_NUMBERS);
            Press(options, IDC_OK);
        });
        Press(settings, IDC_OPTIONS);
        WhenOpen([&](HWND fonts) {
            std::vector<std::string> faces = ComboEntries(fonts, IDC_FONT_FACE);
            // Looked up by name, because the position depends on the fonts installed. If the face
            // is missing, the assertion leaves these steps and the helper cancels the dialog left
            // open.
            auto at = std::find(faces.begin(), faces.end(), "DejaVu Sans Mono");
            ASSERT_NE(at, faces.end());
            SimulateListClick(GetDlgItem(fonts, IDC_FONT_FACE), int(at - faces.begin()));
            Press(fonts, IDOK);
        });
        Press(settings, IDC_FONT);
        Press(settings, IDC_OK);
    });
    Click(IDC_SETTINGS);
    CPrintSetup& current = Window()->m_setup;
    EXPECT_EQ(current.PagesWide, 2);
    EXPECT_EQ(current.PagesHigh, 2);
    EXPECT_EQ(current.Printer.Landscape, 0);
    EXPECT_EQ(current.LinesPerPage, 10);
    EXPECT_EQ(current.HMargin, 100);
    EXPECT_EQ(current.LineNumbers, 1);
    EXPECT_EQ(current.Family, "DejaVu Sans Mono");

    SetDlgItemText(Handle(), IDC_FILE, file.c_str());
    Click(IDC_PRINT);
    ASSERT_TRUE(IdleUntilDone());
    std::vector<std::string> printed = Printed(Out());
    ASSERT_EQ(printed.size(), 1u);
    const std::string pdf = Out() + "/" + printed[0];
    // A single sheet shows that all four pages were placed together.
    EXPECT_EQ(testsupport::PdfPageCount(pdf), 1);
    double width = 0, height = 0;
    ASSERT_TRUE(printtest::PdfPageSize(pdf, &width, &height));
    EXPECT_LT(width, height) << "a portrait sheet";

    std::vector<printtest::CWord> words = printtest::PdfWords(pdf);
    // Returns a pointer into words, so the vector must not change while the results are in use.
    auto find = [&](const std::string& word) -> const printtest::CWord* {
        for (const printtest::CWord& w : words)
            if (w.text == word)
                return &w;
        return nullptr;
    };
    // The first line of each page lies in a quadrant of its own.
    std::vector<int> quadrants;
    for (const char* first : {"Line-01", "Line-11", "Line-21", "Line-31"}) {
        const printtest::CWord* word = find(first);
        ASSERT_NE(word, nullptr) << first;
        // Numbers the quadrants: 1 is added for the right half of the sheet and 2 for the upper
        // half of the y range, so a word in both gives 3.
        quadrants.push_back((word->xMin > width / 2 ? 1 : 0) + (word->yMin > height / 2 ? 2 : 0));
        // Numbered: the label stands before the line, on the same baseline.
        const printtest::CWord* label = nullptr;
        // first + 5 skips "Line-", so for "Line-11" the label must begin with "0011". It has to
        // end before the line starts and lie within a quarter of the sheet's width, which rules
        // out a label on the neighbouring page.
        for (const printtest::CWord& w : words)
            if (w.text.rfind("00" + std::string(first + 5), 0) == 0 &&
                std::abs(w.yMax - word->yMax) < 1 && w.xMax <= word->xMin &&
                word->xMin - w.xMax < width / 4)
                label = &w;
        EXPECT_NE(label, nullptr) << "no line number before " << first;
    }
    // Sorted because the order of the pages on the sheet is not the point here; four different
    // quadrants are.
    std::sort(quadrants.begin(), quadrants.end());
    EXPECT_EQ(quadrants, (std::vector<int>{0, 1, 2, 3}));
    // The label of the last line, so the numbering ran through to the fortieth.
    EXPECT_NE(find("0040:"), nullptr);
    // The one-inch margin on the left.
    double left = width;
    for (const printtest::CWord& w : words)
        left = std::min(left, w.xMin);
    // PDF units are 72 to the inch. Half a point is allowed for rounding, and the upper bound of
    // an inch and a half shows that the text starts near the margin and not far inside it.
    EXPECT_GE(left, 72.0 - 0.5);
    EXPECT_LT(left, 72.0 + 36.0);
    // Drawn in the chosen face, and only in it.
    std::vector<std::string> fonts = printtest::PdfFonts(pdf);
    ASSERT_FALSE(fonts.empty());
    // Font names in a PDF are written without blanks and can carry a prefix for an embedded
    // subset, so the name is searched for and not compared as a whole.
    for (const std::string& font : fonts)
        EXPECT_NE(font.find("DejaVuSansMono"), std::string::npos) << font;
}

} // namespace
