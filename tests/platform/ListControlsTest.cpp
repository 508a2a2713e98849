// List boxes and combo boxes: their messages, sorting, item data, selection and its
// notifications, tab stops.
#include "platform/ui/DialogItems.h"
#include "tests/platform/UiTestSupport.h"
#include "tests/support/TestSupport.h"

#include "platform/testing/WindowTesting.h"
#include "platform/ui/ListStrings.h"
#include "platform/ui/internal/PlatformWindow.h"
#include "platform/ui/internal/TextConversion.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

using namespace uitest;

namespace {

// Each test gets a newly made dialog from SetUp and drives its list and combo boxes by control id,
// mostly through Send, as a program would with window messages. Add, Entry and Entries pick the
// LB_ or CB_ form of a message from the id, so one test body can serve both kinds of control. What
// the messages report is then compared with the entries, the field's text and the notifications
// that m_dialog counted. SetUp does not show the dialog, so tests that click, type, scroll or
// paint call ShowAndActivate first.
class ListControlsTest : public CControlsDialogTest {
protected:
    void SetUp() override { ASSERT_TRUE(Create()); }
    LRESULT Send(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendDlgItemMessage(Dialog(), id, message, wParam, lParam);
    }
    // List and combo boxes use different message numbers for the same operation, so an id missing
    // from this test of three combo boxes is sent the LB_ form. The result is the index the new
    // entry received, which the sorting tests rely on.
    LRESULT Add(int id, const char* text) {
        bool combo = id == kDropList || id == kDropDown || id == kSimpleCombo;
        return Send(id, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, LPARAM(text));
    }
    // Asks for the length first, then copies into a buffer one byte larger, since the copied text
    // ends in a NUL, and cuts that byte off again: "pear" has length 4, is read into 5 bytes and
    // returned as 4. The copy must report the same length as the query.
    std::string Entry(int id, int index) {
        bool combo = id == kDropList || id == kDropDown || id == kSimpleCombo;
        LRESULT length = Send(id, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, WPARAM(index));
        // A bad index gives a negative length. Turned into a size it would be enormous, so it
        // becomes a marker that shows up in a failed comparison.
        if (length < 0)
            return "<error>";
        std::string text(size_t(length) + 1, '\0');
        EXPECT_EQ(Send(id, combo ? CB_GETLBTEXT : LB_GETTEXT, WPARAM(index), LPARAM(text.data())),
                  length);
        text.resize(size_t(length));
        return text;
    }
    // Reads the list back entry by entry in display order. A negative count skips the loop and
    // gives an empty result.
    std::vector<std::string> Entries(int id) {
        bool combo = id == kDropList || id == kDropDown || id == kSimpleCombo;
        std::vector<std::string> entries;
        LRESULT count = Send(id, combo ? CB_GETCOUNT : LB_GETCOUNT);
        for (int i = 0; i < count; ++i)
            entries.push_back(Entry(id, i));
        return entries;
    }
    // For a combo box this is the text of its field, which need not be the text of the selected
    // entry. The buffer has room for 128 bytes, terminator included, so tests should keep to short
    // texts.
    std::string Text(int id) {
        char text[128];
        GetDlgItemText(Dialog(), id, text, sizeof text);
        return text;
    }
};

using Strings = std::vector<std::string>;

TEST_F(ListControlsTest, SortedListBoxInsertsInPlaceAndReturnsTheIndex) {
    // The returned indexes trace the insertions: "Apple" goes before "pear" at 0, "banana" between
    // the two at 1, and "apple" after its equal "Apple", also at 1.
    EXPECT_EQ(Add(kSortedList, "pear"), 0);
    EXPECT_EQ(Add(kSortedList, "Apple"), 0);
    EXPECT_EQ(Add(kSortedList, "banana"), 1);
    EXPECT_EQ(Add(kSortedList, "apple"), 1); // after the entry it equals, case ignored
    EXPECT_EQ(Entries(kSortedList), (Strings{"Apple", "apple", "banana", "pear"}));
    // LB_INSERTSTRING never sorts.
    EXPECT_EQ(Send(kSortedList, LB_INSERTSTRING, 0, LPARAM("zebra")), 0);
    // "zebra" stands first although it sorts last, so the given index wins even in a sorted list
    // box.
    EXPECT_EQ(Entry(kSortedList, 0), "zebra");
}

TEST_F(ListControlsTest, ManyEntriesInAnyOrderComeOutSortedWithEqualOnesInTheOrderAdded) {
    // Names that differ in case only keep the order they were added in.
    Strings added;
    for (int i = 0; i < 300; ++i) {
        // 37 and 100 have no common factor, so every hundred steps yield each number from 0 to 99
        // once, in scattered order. Each number therefore occurs three times, at i, i + 100 and i
        // + 200.
        std::string name = "name " + std::to_string((i * 37) % 100);
        // Since 100 % 3 is 1, the three uses of a number have different remainders and exactly one
        // of them gets the capital. Number 37 gives "Name 37 " at i = 1, "name 37 " at 101 and
        // "name 37" at 201.
        if (i % 3 == 1)
            name[0] = 'N';
        // The last hundred names lack the trailing blank, so they sort before their two
        // counterparts and must be inserted ahead of entries already there. The two with the blank
        // are equal but for case and keep their order.
        added.push_back(name + (i >= 200 ? "" : " "));
        Add(kSortedList, added.back().c_str());
    }
    Strings expected = added;
    // The sort has to be stable: it leaves equal names in the order added, which is the same rule
    // as inserting each one after its equals.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::string& a, const std::string& b) {
                         return QString::fromStdString(a).compare(QString::fromStdString(b),
                                                                  Qt::CaseInsensitive) < 0;
                     });
    EXPECT_EQ(Entries(kSortedList), expected);
}

// Names the toolkit's case-insensitive order treats in its own ways: letters beyond
// ASCII in both cases, a sharp s, final and plain sigma, characters beyond the basic plane
// (written as surrogate pairs) in both cases, bytes that are no UTF-8, blanks, digits, an
// underscore (before every letter, the capitals too), names equal but for case.
const Strings kTrickyNames = {
    "pear",
    "Apple",
    "apple",
    "banana",
    "\u00C9dith",
    "edith",
    "\u00E9DITH",
    "Zo\u00EB",
    "zoe",
    "stra\u00DFe",
    "STRASSE",
    "\u03A3\u03BF\u03C2",
    "\u03C3\u03BF\u03C2",
    "\U00010400x",
    "\U00010428x",
    "\xE9t\xE9",
    "_under",
    "Zebra",
    "10",
    "9",
    "",
    " spaced",
    "APPLE",
    "\uFF21wide",
};

// Works on its own copy, so the caller's order survives. The comparison is made on the converted
// strings, not on the bytes, because ignoring case in letters beyond ASCII needs whole characters.
// Stability keeps "Apple", "apple" and "APPLE" in the order given.
Strings SortedLikeTheToolkit(Strings names) {
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return FromUtf8(a.c_str()).compare(FromUtf8(b.c_str()), Qt::CaseInsensitive) < 0;
    });
    return names;
}

// Fills each control twice with the same names, first one message at a time and then with a single
// AddListStrings call, and requires the same list both times. The names come in mixed, reversed
// and already sorted order, because the position of equal names depends on the order of arrival.
TEST_F(ListControlsTest, AddingManyAtOncePutsEachWhereAddingItAloneWould) {
    Strings reversed(kTrickyNames.rbegin(), kTrickyNames.rend());
    Strings inOrder = SortedLikeTheToolkit(kTrickyNames);
    struct CCase {
        int id;
        bool combo;
    } controls[] = {{kSortedList, false},
                    {kPlainList, false},
                    {kDropList, true},
                    {kDropDown, true},
                    {kSimpleCombo, true}};
    for (const CCase& control : controls) {
        for (const Strings* names :
             std::vector<const Strings*>{&kTrickyNames, &reversed, &inOrder}) {
            SCOPED_TRACE("control " + std::to_string(control.id));
            const UINT reset = control.combo ? CB_RESETCONTENT : LB_RESETCONTENT;
            Send(control.id, reset);
            for (const std::string& name : *names)
                Add(control.id, name.c_str());
            // The reference comes from the very control under test, so it has to be read before
            // the reset that makes room for the second filling.
            const Strings oneByOne = Entries(control.id);
            Send(control.id, reset);

            EXPECT_EQ(AddListStrings(Item(control.id), *names), LRESULT(names->size()));
            EXPECT_EQ(Entries(control.id), oneByOne);
            // The plain list does not sort, so for it only the agreement with adding one by one
            // counts. The other four must also match the order computed independently of the
            // controls.
            if (control.id != kPlainList) {
                EXPECT_EQ(oneByOne, SortedLikeTheToolkit(*names));
            }
            // Filling an empty list selects nothing, and an entry whose data was never set reports
            // 0. LB_ERR serves for the combo boxes too, as CB_ERR has the same value, -1.
            EXPECT_EQ(Send(control.id, control.combo ? CB_GETCURSEL : LB_GETCURSEL), LB_ERR);
            EXPECT_EQ(Send(control.id, control.combo ? CB_GETITEMDATA : LB_GETITEMDATA, 3), 0);
        }
    }
    // The counts cover all rounds above, so neither adding, singly or together, nor resetting may
    // send a selection notification.
    EXPECT_EQ(m_dialog->CountCommands(kDropList, CBN_SELCHANGE), 0);
    EXPECT_EQ(m_dialog->CountCommands(kSimpleCombo, CBN_SELCHANGE), 0);
    EXPECT_EQ(m_dialog->CountCommands(kSortedList, LBN_SELCHANGE), 0);
    // A button holds no list, so the call reports an error instead of a count.
    EXPECT_EQ(AddListStrings(Item(kGoButton), kTrickyNames), LB_ERR);
}

TEST_F(ListControlsTest, AddingManyToAListThatHasEntriesKeepsTheSelectionAndTheTypedText) {
    for (int id : {kDropList, kDropDown, kSortedList}) {
        SCOPED_TRACE("control " + std::to_string(id));
        bool combo = id != kSortedList;
        for (const char* name : {"m", "B", "b"})
            Add(id, name);
        // The three names sort to "B", "b", "m", which puts "m" at index 2.
        Send(id, combo ? CB_SETCURSEL : LB_SETCURSEL, 2); // "m"
        const Strings more = {"a", "M", "z", "b"};
        // The result is the number of entries now in the list, 3 + 4 = 7, not the number added.
        EXPECT_EQ(AddListStrings(Item(id), more), 7);
        EXPECT_EQ(Entries(id), (Strings{"a", "B", "b", "b", "m", "M", "z"}));
        // "a" and the second "b" land before "m" and push it from 2 to 4, while "M" goes after it
        // as its equal. The selection follows the entry, not the index.
        EXPECT_EQ(Send(id, combo ? CB_GETCURSEL : LB_GETCURSEL), 4);
    }
    // Into an empty drop-down, the text typed in its field stays, and nothing is chosen.
    Send(kDropDown, CB_RESETCONTENT);
    SetDlgItemText(Dialog(), kDropDown, "typed");
    // One new entry begins with the typed text, so a control that matched its field against the
    // list would show it here by changing the text or selecting that entry.
    EXPECT_EQ(AddListStrings(Item(kDropDown), {"typed too", "other"}), 2);
    EXPECT_EQ(Text(kDropDown), "typed");
    EXPECT_EQ(Send(kDropDown, CB_GETCURSEL), CB_ERR);
}

TEST_F(ListControlsTest, UnsortedListBoxKeepsTheOrderGiven) {
    EXPECT_EQ(Add(kPlainList, "pear"), 0);
    EXPECT_EQ(Add(kPlainList, "apple"), 1);
    EXPECT_EQ(Send(kPlainList, LB_INSERTSTRING, 1, LPARAM("fig")), 1);
    // Index -1 appends, here at 3. Index 9 lies beyond the end, so the next call fails and adds
    // nothing, as the list read afterwards shows.
    EXPECT_EQ(Send(kPlainList, LB_INSERTSTRING, WPARAM(-1), LPARAM("kiwi")), 3);
    EXPECT_EQ(Send(kPlainList, LB_INSERTSTRING, 9, LPARAM("nowhere")), LB_ERR);
    EXPECT_EQ(Entries(kPlainList), (Strings{"pear", "fig", "apple", "kiwi"}));
    EXPECT_EQ(Send(kPlainList, LB_GETTEXTLEN, 4), LB_ERR);
    EXPECT_EQ(Send(kPlainList, LB_DELETESTRING, 1), 3); // the entries left
    // Three entries are left after the deletion, so index 3, valid a moment ago, is now out of
    // range.
    EXPECT_EQ(Send(kPlainList, LB_DELETESTRING, 3), LB_ERR);
    EXPECT_EQ(Entries(kPlainList), (Strings{"pear", "apple", "kiwi"}));
    // Starting at -1 searches from the top. LB_FINDSTRING accepts a beginning in any case, so "AP"
    // finds "apple", while the exact search wants the whole text and refuses "ap".
    EXPECT_EQ(Send(kPlainList, LB_FINDSTRING, WPARAM(-1), LPARAM("AP")), 1);
    EXPECT_EQ(Send(kPlainList, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("ap")), LB_ERR);
    Send(kPlainList, LB_RESETCONTENT);
    EXPECT_EQ(Send(kPlainList, LB_GETCOUNT), 0);
}

TEST_F(ListControlsTest, ItemDataStaysWithItsEntry) {
    // Only the three distinct addresses matter; the values are never read.
    int jobs[3] = {};
    Add(kSortedList, "m");
    Send(kSortedList, LB_SETITEMDATA, 0, LPARAM(&jobs[0]));
    Add(kSortedList, "a"); // goes before "m"
    Send(kSortedList, LB_SETITEMDATA, 0, LPARAM(&jobs[1]));
    Add(kSortedList, "z");
    Send(kSortedList, LB_SETITEMDATA, 2, LPARAM(&jobs[2]));
    // "a" was inserted at 0 after "m" had received its data, so "m" and its pointer must have
    // moved to 1 together.
    EXPECT_EQ(Send(kSortedList, LB_GETITEMDATA, 0), LPARAM(&jobs[1]));
    EXPECT_EQ(Send(kSortedList, LB_GETITEMDATA, 1), LPARAM(&jobs[0]));
    EXPECT_EQ(Send(kSortedList, LB_GETITEMDATA, 2), LPARAM(&jobs[2]));
    EXPECT_EQ(Send(kSortedList, LB_SETITEMDATA, 3, 1), LB_ERR);
    Send(kSortedList, LB_DELETESTRING, 0);
    // Deleting "a" removes its data with it, and the other two pointers move up one place with
    // their entries.
    EXPECT_EQ(Send(kSortedList, LB_GETITEMDATA, 0), LPARAM(&jobs[0]));
    EXPECT_EQ(Send(kSortedList, LB_GETITEMDATA, 1), LPARAM(&jobs[2]));
}

TEST_F(ListControlsTest, OnlyTheUsersSelectionChangesNotify) {
    ShowAndActivate();
    for (const char* fruit : {"a", "b", "c", "d"})
        Add(kPlainList, fruit);
    EXPECT_EQ(Send(kPlainList, LB_GETCURSEL), LB_ERR);
    EXPECT_EQ(Send(kPlainList, LB_SETCURSEL, 2), 2);
    EXPECT_EQ(Send(kPlainList, LB_GETCURSEL), 2);
    // Selecting by message must stay silent; the click and the key press that follow are counted
    // one by one against this zero.
    EXPECT_EQ(m_dialog->CountCommands(kPlainList, LBN_SELCHANGE), 0);

    SimulateListClick(Item(kPlainList), 0);
    EXPECT_EQ(Send(kPlainList, LB_GETCURSEL), 0);
    EXPECT_EQ(m_dialog->CountCommands(kPlainList, LBN_SELCHANGE), 1);
    QTest::keyClick(Item(kPlainList)->m_widget, Qt::Key_Down);
    EXPECT_EQ(Send(kPlainList, LB_GETCURSEL), 1);
    EXPECT_EQ(m_dialog->CountCommands(kPlainList, LBN_SELCHANGE), 2);

    // Deleting another entry moves the selection with its entry; deleting the selected
    // one leaves no selection.
    Send(kPlainList, LB_DELETESTRING, 0);
    // "b" was selected at 1. With "a" gone it is still the selected entry, now at 0.
    EXPECT_EQ(Send(kPlainList, LB_GETCURSEL), 0);
    EXPECT_EQ(Entry(kPlainList, 0), "b");
    Send(kPlainList, LB_DELETESTRING, 0);
    EXPECT_EQ(Send(kPlainList, LB_GETCURSEL), LB_ERR);
    Send(kPlainList, LB_SETCURSEL, 1);
    // Index -1 clears the selection and returns LB_ERR even though it did what was asked, so this
    // result is no sign of failure.
    EXPECT_EQ(Send(kPlainList, LB_SETCURSEL, WPARAM(-1)), LB_ERR);
    EXPECT_EQ(Send(kPlainList, LB_GETCURSEL), LB_ERR);
    Send(kPlainList, LB_SETCURSEL, 0);
    Send(kPlainList, LB_RESETCONTENT);
    EXPECT_EQ(Send(kPlainList, LB_GETCURSEL), LB_ERR);
    // The count is still 2, from the click and the key. Deleting, selecting by message, clearing
    // and resetting added none, even where the selection vanished.
    EXPECT_EQ(m_dialog->CountCommands(kPlainList, LBN_SELCHANGE), 2);
}

TEST_F(ListControlsTest, TopIndexScrollsTheList) {
    ShowAndActivate();
    for (int i = 0; i < 30; ++i)
        Add(kPlainList, ("entry " + std::to_string(100 + i)).c_str());
    EXPECT_EQ(Send(kPlainList, LB_GETTOPINDEX), 0);
    EXPECT_EQ(Send(kPlainList, LB_SETTOPINDEX, 10), LB_OKAY);
    EXPECT_EQ(Send(kPlainList, LB_GETTOPINDEX), 10);
    // The last entry cannot be the top one while the list shows several: it scrolls as far
    // as it goes, and the last entry is in view.
    Send(kPlainList, LB_SETTOPINDEX, 29);
    LRESULT top = Send(kPlainList, LB_GETTOPINDEX);
    // How far the list can scroll depends on its height and the row height, so only bounds are
    // checked: further than 10, yet short of the last entry.
    EXPECT_GT(top, 10);
    EXPECT_LT(top, 29);
    auto* list = qobject_cast<QListWidget*>(Item(kPlainList)->m_widget);
    // Asks the Qt list itself whether the last entry's rectangle touches the visible area, since
    // the top index alone does not prove that it is in view.
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualItemRect(list->item(29))));
    EXPECT_EQ(Send(kPlainList, LB_SETTOPINDEX, 30), LB_ERR);
}

TEST_F(ListControlsTest, DeletingAnEntryKeepsTheTopEntryWhereItIs) {
    ShowAndActivate();
    for (int i = 0; i < 30; ++i)
        Add(kPlainList, ("entry " + std::to_string(100 + i)).c_str());
    ASSERT_EQ(Send(kPlainList, LB_SETTOPINDEX, 10), LB_OKAY);
    // The selected entry, below the top: the toolkit would scroll to its successor.
    SimulateListClick(Item(kPlainList), 11);
    ASSERT_EQ(Send(kPlainList, LB_GETCURSEL), 11);
    ASSERT_EQ(Send(kPlainList, LB_GETTOPINDEX), 10);
    // The result is the number of entries left. The deleted entry sat just below the top one, so
    // the top index and its entry must both stay.
    EXPECT_EQ(Send(kPlainList, LB_DELETESTRING, 11), 29);
    EXPECT_EQ(Send(kPlainList, LB_GETCURSEL), LB_ERR);
    EXPECT_EQ(Send(kPlainList, LB_GETTOPINDEX), 10);
    EXPECT_EQ(Entry(kPlainList, 10), "entry 110");
    // An entry above the top: the same entry stays at the top.
    EXPECT_EQ(Send(kPlainList, LB_DELETESTRING, 3), 28);
    // "entry 110" moves from 10 to 9 when entry 3 goes. The top index has to drop by one for the
    // view to stand still; an unchanged 10 would mean the list had scrolled.
    EXPECT_EQ(Send(kPlainList, LB_GETTOPINDEX), 9);
    EXPECT_EQ(Entry(kPlainList, 9), "entry 110");
}

// The first column with dark pixels inside the entry's row, or -1.
int FirstInkColumn(const CPixelImage& image, const QRect& row) {
    // Columns form the outer loop, so the first hit is the leftmost dark pixel of the row,
    // whatever its height. QRect's bottom is the last line inside the rectangle, hence the <=.
    for (int x = 0; x < image.width; ++x)
        for (int y = row.top(); y <= row.bottom() && y < image.height; ++y) {
            COLORREF c = image.At(x, y);
            // Dark means a channel average below 100: black sums to 0 and counts, while a mid grey
            // of 128 sums to 384 and does not, so faint smoothed edges are passed over.
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 100)
                return x;
        }
    return -1;
}

TEST_F(ListControlsTest, TabsAreDrawnAtTheTabStops) {
    ShowAndActivate();
    // Tab stops are given in dialog units but measured in pixels. MapDialogRect converts the right
    // edge horizontally, so placing the stop there yields its distance in this dialog's font.
    RECT stopUnits = {0, 0, 40, 0};
    MapDialogRect(Dialog(), &stopUnits);
    int stop = stopUnits.right;
    RECT secondUnits = {0, 0, 64, 0};
    MapDialogRect(Dialog(), &secondUnits);
    int second = secondUnits.right;

    int stops[] = {40, 64};
    EXPECT_EQ(Send(kSortedList, LB_SETTABSTOPS, 2, LPARAM(stops)), TRUE);
    // Sorted: the tab (9) before the bar.
    Add(kSortedList, "|");
    Add(kSortedList, "\t|");
    Add(kSortedList, "\t\t|");
    ASSERT_EQ(Entries(kSortedList), (Strings{"\t\t|", "\t|", "|"}));
    auto* list = qobject_cast<QListWidget*>(Item(kSortedList)->m_widget);
    CPixelImage image;
    ASSERT_TRUE(RenderWindowToImage(Item(kSortedList), &image));
    // Item rectangles are relative to the viewport, while the image covers the whole control with
    // its frame, so each row has to be shifted by this offset before pixels are looked up.
    QPoint offset = list->viewport()->mapTo(list, QPoint(0, 0));
    auto row = [&](int i) { return list->visualItemRect(list->item(i)).translated(offset); };
    // Row 2 holds the bar without a tab. Measuring the others against it cancels the text margin
    // and the bar's own side space.
    int plain = FirstInkColumn(image, row(2));
    // Rules out both -1, no ink found, and 0, a dark left edge of the control mistaken for the
    // bar.
    ASSERT_GT(plain, 0);
    EXPECT_EQ(FirstInkColumn(image, row(1)) - plain, stop);
    EXPECT_EQ(FirstInkColumn(image, row(0)) - plain, second);

    // One stop: every tab stop at that interval.
    int every[] = {16};
    Send(kSortedList, LB_SETTABSTOPS, 1, LPARAM(every));
    RECT intervalUnits = {0, 0, 32, 0};
    MapDialogRect(Dialog(), &intervalUnits);
    ASSERT_TRUE(RenderWindowToImage(Item(kSortedList), &image));
    // Row 0 has two tabs, so with a stop every 16 units its bar stands at 2 * 16 = 32 units. The
    // earlier baseline still holds, as a row without tabs does not depend on the stops.
    EXPECT_EQ(FirstInkColumn(image, row(0)) - plain, intervalUnits.right);

    // Only a list box with LBS_USETABSTOPS takes tab stops.
    EXPECT_EQ(Send(kPlainList, LB_SETTABSTOPS, 1, LPARAM(every)), FALSE);
}

TEST_F(ListControlsTest, DropDownListSortsAndSelectsNothingUntilTold) {
    EXPECT_EQ(Add(kDropList, "Letter"), 0);
    EXPECT_EQ(Send(kDropList, CB_GETCURSEL), CB_ERR); // the first entry is not selected
    EXPECT_EQ(Text(kDropList), "");
    EXPECT_EQ(Add(kDropList, "draft"), 0);
    EXPECT_EQ(Add(kDropList, "Default Settings"), 0);
    // Sorting ignores case: "Landscape 2 up" comes after "draft" and before "Letter", hence index
    // 2 of what are then four entries.
    EXPECT_EQ(Add(kDropList, "Landscape 2 up"), 2);
    EXPECT_EQ(Entries(kDropList),
              (Strings{"Default Settings", "draft", "Landscape 2 up", "Letter"}));
    EXPECT_EQ(Send(kDropList, CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(Send(kDropList, CB_GETLBTEXTLEN, 4), CB_ERR);
}

// One search: the entries after start are tried first, -1 meaning from the top. The result is the
// index found or CB_ERR, and selected is the selection expected once the message has been handled.
struct CSelectCase {
    int start;
    const char* text;
    LRESULT result;
    int selected; // afterwards
};

TEST_F(ListControlsTest, SelectStringFindsTheFirstEntryBeginningWithTheText) {
    for (const char* name : {"Letter", "draft", "Default Settings", "Landscape 2 up"})
        Add(kDropList, name);
    // The list is sorted, so the indexes mean "Default Settings" 0, "draft" 1, "Landscape 2 up" 2
    // and "Letter" 3. The rows depend on their order: those without a match expect the selection 3
    // that the "LETTER" row left behind.
    const CSelectCase cases[] = {
        {-1, "d", 0, 0}, // from the top
        {0, "d", 1, 1},  // after the start index
        {1, "D", 0, 0},  // wrapping round, case ignored
        {-1, "l", 2, 2},
        {-1, "LETTER", 3, 3},
        {-1, "letters", CB_ERR, 3}, // no match: the selection stays
        {-1, "x", CB_ERR, 3},
        {2, "", 3, 3}, // the empty text begins every entry
        {-1, "default settings", 0, 0},
    };
    for (const CSelectCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.start));
        EXPECT_EQ(Send(kDropList, CB_SELECTSTRING, WPARAM(c.start), LPARAM(c.text)), c.result);
        EXPECT_EQ(Send(kDropList, CB_GETCURSEL), c.selected);
        // The field must show the selected entry after a failed search as well, not the text
        // searched for.
        EXPECT_EQ(Text(kDropList), Entry(kDropList, c.selected));
    }
    EXPECT_EQ(Send(kDropList, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("LETTER")), 3);
    EXPECT_EQ(Send(kDropList, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Lett")), CB_ERR);
    EXPECT_EQ(Send(kDropList, CB_FINDSTRING, WPARAM(-1), LPARAM("Lett")), 3);
    // As with list boxes, -1 clears the selection and still returns CB_ERR; the two checks that
    // follow show that it worked.
    EXPECT_EQ(Send(kDropList, CB_SETCURSEL, WPARAM(-1)), CB_ERR);
    EXPECT_EQ(Send(kDropList, CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(Text(kDropList), "");
    EXPECT_EQ(Send(kDropList, CB_SETCURSEL, 1), 1);
    EXPECT_EQ(Text(kDropList), "draft");
    EXPECT_EQ(m_dialog->CountCommands(kDropList, CBN_SELCHANGE), 0);
}

TEST_F(ListControlsTest, ComboBoxItemData) {
    int a = 0, b = 0;
    Add(kDropList, "b");
    Send(kDropList, CB_SETITEMDATA, 0, LPARAM(&b));
    Add(kDropList, "a");
    Send(kDropList, CB_SETITEMDATA, 0, LPARAM(&a));
    // "a" was inserted ahead of "b", so b's pointer must now be found at 1.
    EXPECT_EQ(Send(kDropList, CB_GETITEMDATA, 0), LPARAM(&a));
    EXPECT_EQ(Send(kDropList, CB_GETITEMDATA, 1), LPARAM(&b));
    EXPECT_EQ(Send(kDropList, CB_GETITEMDATA, 2), CB_ERR);
}

TEST_F(ListControlsTest, DropDownWithEditFieldKeepsItsOwnText) {
    ShowAndActivate();
    SetDlgItemText(Dialog(), kDropDown, "typed");
    EXPECT_EQ(Add(kDropDown, "Beta"), 0);
    EXPECT_EQ(Add(kDropDown, "alpha"), 0);
    EXPECT_EQ(Text(kDropDown), "typed"); // adding entries leaves the edit field alone
    EXPECT_EQ(Send(kDropDown, CB_GETCURSEL), CB_ERR);

    EXPECT_EQ(Send(kDropDown, CB_SELECTSTRING, WPARAM(-1), LPARAM("b")), 1);
    EXPECT_EQ(Text(kDropDown), "Beta");
    SetDlgItemText(Dialog(), kDropDown, "Beta 2");
    EXPECT_EQ(Text(kDropDown), "Beta 2"); // the field's text, not the selected entry
    EXPECT_EQ(Send(kDropDown, CB_GETCURSEL), 1);

    // Deletes the selected entry. The selection goes with it, but the field keeps its text, unlike
    // the reset further down, which clears both.
    Send(kDropDown, CB_DELETESTRING, 1);
    EXPECT_EQ(Send(kDropDown, CB_GETCURSEL), CB_ERR);
    EXPECT_EQ(Text(kDropDown), "Beta 2");

    Send(kDropDown, CB_RESETCONTENT); // empties the list and the edit field
    EXPECT_EQ(Send(kDropDown, CB_GETCOUNT), 0);
    EXPECT_EQ(Text(kDropDown), "");

    auto* combo = qobject_cast<QComboBox*>(Item(kDropDown)->m_widget);
    combo->setFocus();
    QTest::keyClicks(combo->lineEdit(), "ab");
    EXPECT_EQ(Text(kDropDown), "ab");
    // One notification for each typed character. The texts set earlier by message, selection and
    // reset are not counted, so only typing sends CBN_EDITCHANGE.
    EXPECT_EQ(m_dialog->CountCommands(kDropDown, CBN_EDITCHANGE), 2);
    EXPECT_EQ(m_dialog->CountCommands(kDropDown, CBN_SELCHANGE), 0);
    EXPECT_EQ(Send(kDropDown, CB_GETCOUNT), 0); // typing and Enter add nothing to the list
}

TEST_F(ListControlsTest, UserSelectionInADropDownListNotifies) {
    ShowAndActivate();
    for (const char* name : {"one", "three", "two"})
        Add(kDropList, name);
    Send(kDropList, CB_SETCURSEL, 0);
    QWidget* combo = Item(kDropList)->m_widget;
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(Send(kDropList, CB_GETCURSEL), 1);
    // The count of 1 belongs to the key press alone; selecting entry 0 by message beforehand sent
    // nothing.
    EXPECT_EQ(m_dialog->CountCommands(kDropList, CBN_SELCHANGE), 1);

    SimulateListClick(Item(kDropList), 2);
    EXPECT_EQ(Send(kDropList, CB_GETCURSEL), 2);
    EXPECT_EQ(Text(kDropList), "two");
    EXPECT_EQ(m_dialog->CountCommands(kDropList, CBN_SELCHANGE), 2);
}

TEST_F(ListControlsTest, SimpleComboBoxShowsItsListAndCopiesTheChoice) {
    ShowAndActivate();
    for (const char* face : {"Liberation Mono", "Courier New", "DejaVu Sans Mono"})
        Add(kSimpleCombo, face);
    EXPECT_EQ(Entries(kSimpleCombo),
              (Strings{"Courier New", "DejaVu Sans Mono", "Liberation Mono"}));
    // The beginning is matched without regard to case, and the field takes the entry's own
    // spelling, not the text searched for.
    EXPECT_EQ(Send(kSimpleCombo, CB_SELECTSTRING, WPARAM(-1), LPARAM("liberation")), 2);
    EXPECT_EQ(Text(kSimpleCombo), "Liberation Mono");
    EXPECT_EQ(m_dialog->CountCommands(kSimpleCombo, CBN_SELCHANGE), 0);

    SimulateListClick(Item(kSimpleCombo), 0);
    EXPECT_EQ(Send(kSimpleCombo, CB_GETCURSEL), 0);
    EXPECT_EQ(Text(kSimpleCombo), "Courier New");
    // Only the click is counted. The earlier selection by message copied its entry into the field
    // just the same, but silently.
    EXPECT_EQ(m_dialog->CountCommands(kSimpleCombo, CBN_SELCHANGE), 1);
    Send(kSimpleCombo, CB_SETCURSEL, WPARAM(-1));
    EXPECT_EQ(Text(kSimpleCombo), "");
}

} // namespace
