// Dialogs from templates: layout in dialog units, creation modeless and modal, the default
// button and Enter, notifications from typing and clicking, the dialog-item calls.
#include "platform/ui/DialogItems.h"
#include "tests/platform/UiTestSupport.h"
#include "tests/support/TestSupport.h"

#include "platform/testing/WindowTesting.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/internal/PlatformWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace uitest;

namespace {

using DialogTest = CControlsDialogTest;

// Rounded to the nearest pixel, as the platform maps dialog units.
int Scale(int units, int base, int divisor) {
    // Adding half the divisor before the integer division rounds halves up: 5 units on a base of 6
    // over 4 gives (30 + 2) / 4 = 8, where 7.5 would otherwise be cut to 7. This holds for
    // non-negative products only, because C++ division truncates toward zero.
    return (units * base + divisor / 2) / divisor;
}

// The expected pixels are worked out here from the dialog's own font, then compared both with
// MapDialogRect and with the real widget geometry, so the two paths have to agree with each other
// as well as with the formula.
TEST_F(DialogTest, ControlsSitWhereTheirDialogUnitsPutThem) {
    Create();
    QFont font = DialogWidget()->font();
    // Fontconfig is asked what the generic family resolves to on this machine, so the expectation
    // follows the installed fonts instead of naming one.
    testsupport::CommandResult match =
        testsupport::RunCommand({"fc-match", "-f", "%{family}", "sans-serif"});
    ASSERT_EQ(match.status, 0);
    // A family may be printed as several names separated by commas, and only the first is
    // compared. Without a comma find returns npos and substr keeps the whole output.
    EXPECT_EQ(QFontInfo(font).family().toStdString(), match.out.substr(0, match.out.find(',')));
    EXPECT_EQ(font.pointSize(), 8);

    QFontMetrics metrics(font);
    int width52 = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average width of the 52 letters, rounded: the total is divided by 26 to give twice the
    // average, then one is added before halving. A total of 338 gives 13, then 14 / 2 = 7, for a
    // true average of 6.5.
    int baseX = (width52 / 26 + 1) / 2;
    int baseY = metrics.height();
    // A horizontal unit is a quarter of baseX and a vertical one an eighth of baseY, so these
    // bounds mean that a dialog unit covers at least one pixel each way.
    ASSERT_GE(baseX, 4);
    ASSERT_GE(baseY, 8);

    // Left and top are chosen as exactly one base unit, 4 quarters and 8 eighths, so they must map
    // to baseX and baseY with no rounding; right and bottom exercise the rounding.
    RECT units = {4, 8, 260, 200};
    ASSERT_TRUE(MapDialogRect(Dialog(), &units));
    EXPECT_EQ(units.left, baseX);
    EXPECT_EQ(units.top, baseY);
    EXPECT_EQ(units.right, Scale(260, baseX, 4));
    EXPECT_EQ(units.bottom, Scale(200, baseY, 8));
    // QWidget::size() leaves out the window frame, so the template's 260 by 200 units describe the
    // area inside the caption and border.
    EXPECT_EQ(DialogWidget()->size(), QSize(Scale(260, baseX, 4), Scale(200, baseY, 8)));

    for (const CDialogItem& item : ControlsTemplate().items) {
        SCOPED_TRACE(item.id);
        HWND control = Item(item.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(GetDlgCtrlID(control), item.id);
        QRect geometry = control->m_widget->geometry();
        EXPECT_EQ(geometry.x(), Scale(item.x, baseX, 4));
        EXPECT_EQ(geometry.y(), Scale(item.y, baseY, 8));
        EXPECT_EQ(geometry.width(), Scale(item.cx, baseX, 4));
        bool dropDown = item.id == kDropList || item.id == kDropDown;
        if (!dropDown) { // a drop-down's height in the template includes its list
            EXPECT_EQ(geometry.height(), Scale(item.cy, baseY, 8));
        }
    }
}

// qobject_cast yields null for a widget of another class, so a bare cast inside EXPECT_TRUE is the
// check of the control's kind.
TEST_F(DialogTest, EachTemplateClassBecomesItsKindOfControl) {
    Create();
    EXPECT_FALSE(IsWindowVisible(Dialog())); // the template has no WS_VISIBLE
    EXPECT_EQ(DialogWidget()->windowTitle(), "Test Dialog");
    EXPECT_TRUE(qobject_cast<QLineEdit*>(Widget(kNameEdit)));
    EXPECT_TRUE(qobject_cast<QPushButton*>(Widget(kGoButton))->isDefault());
    EXPECT_FALSE(qobject_cast<QPushButton*>(Widget(kOtherButton))->isDefault());
    EXPECT_TRUE(qobject_cast<QCheckBox*>(Widget(kAutoCheck)));
    EXPECT_TRUE(qobject_cast<QRadioButton*>(Widget(kRadioTwo)));
    EXPECT_EQ(qobject_cast<QGroupBox*>(Widget(kGroup))->title(), "&Choice");
    auto* label = qobject_cast<QLabel*>(Widget(kNameLabel));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->buddy(), Widget(kNameEdit)); // its mnemonic moves to the next control
    EXPECT_TRUE(qobject_cast<QLabel*>(Widget(kCentreLabel))->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(qobject_cast<QLabel*>(Widget(kRightLabel))->alignment() & Qt::AlignRight);
    EXPECT_TRUE(qobject_cast<QListWidget*>(Widget(kSortedList)));
    EXPECT_FALSE(qobject_cast<QComboBox*>(Widget(kDropList))->isEditable());
    EXPECT_TRUE(qobject_cast<QComboBox*>(Widget(kDropDown))->isEditable());
    // The dialog has not been shown, so isVisible() would be false for everything in it.
    // isVisibleTo asks whether the list would appear once its combo box does, which is what sets a
    // simple combo apart from one that drops down.
    EXPECT_TRUE(Widget(kSimpleCombo)->findChild<QListWidget*>()->isVisibleTo(Widget(kSimpleCombo)));

    char text[32];
    // The result counts the characters copied without the terminator, and the ampersand of the
    // mnemonic is part of the text: "&Name:" is 6.
    EXPECT_EQ(GetDlgItemText(Dialog(), kNameLabel, text, sizeof text), 6);
    EXPECT_STREQ(text, "&Name:");
    EXPECT_EQ(GetWindowStyle(Item(kGoButton)) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    // The reply packs two things: the button's id in the low word and DC_HASDEFID in the high
    // word, which tells a real answer from the plain 0 sent when there is no default button.
    EXPECT_EQ(SendMessage(Dialog(), DM_GETDEFID), MAKELONG(kGoButton, DC_HASDEFID));
    EXPECT_EQ(GetDlgItem(Dialog(), 4242), nullptr);
}

TEST_F(DialogTest, InitialisationRunsBeforeCreateReturnsAndFocusesTheFirstTabStop) {
    m_dialog = std::make_unique<CRecordingDialog>();
    // Both flags start at the opposite of what is expected, so the test also fails if the
    // initialisation hook never runs.
    bool controlsExisted = false;
    bool visibleDuringInit = true;
    m_dialog->m_onInit = [&](CRecordingDialog& dialog) {
        controlsExisted = dialog.GetDlgItem(kSimpleCombo) != nullptr;
        visibleDuringInit = dialog.IsWindowVisible();
    };
    ASSERT_TRUE(m_dialog->Create(kControlsDialog));
    EXPECT_EQ(m_dialog->m_inits, 1);
    EXPECT_TRUE(controlsExisted);
    EXPECT_FALSE(visibleDuringInit);
    ShowAndActivate();
    EXPECT_EQ(GetFocus(), Item(kNameEdit));
    // Its focus frame shows from the start, not only once Tab has been pressed; and after
    // a click has moved the focus too.
    EXPECT_TRUE(DialogWidget()->testAttribute(Qt::WA_KeyboardFocusChange));
    QTest::mouseClick(Widget(kDropDown), Qt::LeftButton);
    ASSERT_EQ(GetFocus(), Item(kDropDown));
    EXPECT_TRUE(DialogWidget()->testAttribute(Qt::WA_KeyboardFocusChange));
}

TEST_F(DialogTest, InitialisationReturningFalseKeepsTheFocusItChose) {
    m_dialog = std::make_unique<CRecordingDialog>();
    // With the recording dialog's usual result the test before this one sees the focus land on
    // kNameEdit. FALSE tells the dialog code that the handler has placed the focus itself, so the
    // button must still have it after the dialog is shown.
    m_dialog->m_initResult = FALSE;
    m_dialog->m_onInit = [](CRecordingDialog& dialog) {
        ::SetFocus(dialog.GetDlgItem(kOtherButton));
    };
    ASSERT_TRUE(m_dialog->Create(kControlsDialog));
    ShowAndActivate();
    EXPECT_EQ(GetFocus(), Item(kOtherButton));
}

// The two ways of creating a dialog report failure differently: Create returns FALSE and leaves
// the handle null, while DoModal returns -1, which is neither IDOK nor IDCANCEL. Initialisation
// must not run when there is no window.
TEST_F(DialogTest, MissingTemplateFailsWithoutAWindow) {
    CRecordingDialog modeless;
    EXPECT_FALSE(modeless.Create(kMissingDialog));
    EXPECT_EQ(modeless.m_hWnd, nullptr);
    CRecordingDialog modal(kMissingDialog);
    EXPECT_EQ(modal.DoModal(), -1);
    EXPECT_EQ(modal.m_inits, 0);
}

TEST_F(DialogTest, WindowDestroyedDuringItsInitialisationGetsPostNcDestroyFromTheLoop) {
    m_dialog = std::make_unique<CRecordingDialog>();
    m_dialog->m_onInit = [](CRecordingDialog& dialog) { dialog.DestroyWindow(); };
    // Create reports failure although the template was found, because the window is already gone
    // when initialisation returns.
    EXPECT_FALSE(m_dialog->Create(kControlsDialog));
    EXPECT_EQ(m_dialog->m_hWnd, nullptr);
    EXPECT_EQ(m_dialog->m_destroys, 1);
    // Not while Create (and a constructor calling it) is still running...
    EXPECT_EQ(m_dialog->m_postNcDestroys, 0);
    // Running the message loop delivers the postponed call. PostNcDestroy is the customary place
    // for a window object to delete itself, so calling it inside Create would leave Create working
    // on a freed object.
    ProcessPendingMessages();
    EXPECT_EQ(m_dialog->m_postNcDestroys, 1);
}

// Unlike destruction during initialisation, this one happens with no Create on the stack, so
// PostNcDestroy has already run when DestroyWindow returns and no message loop is needed.
TEST_F(DialogTest, DestroyWindowTearsDownTheDialogAndItsControls) {
    // The handles are copied while the window lives, because m_hWnd is cleared by the destruction
    // and the controls could no longer be looked up through the dialog.
    HWND dialog = Create();
    HWND edit = Item(kNameEdit);
    ASSERT_TRUE(m_dialog->DestroyWindow());
    EXPECT_EQ(m_dialog->m_destroys, 1);
    EXPECT_EQ(m_dialog->m_postNcDestroys, 1);
    EXPECT_EQ(m_dialog->m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(IsWindow(edit));
    // Stale handles are refused, not followed.
    EXPECT_FALSE(SetWindowText(edit, "x"));
    EXPECT_EQ(GetDlgItem(dialog, kNameEdit), nullptr);
    EXPECT_FALSE(DestroyWindow(dialog));
}

// One way of ending a modal dialog: the action that ends it and the value DoModal must then
// return. The name becomes part of the test's name.
struct CModalCase {
    const char* name;
    // Called from inside the modal loop with the dialog's handle, while the dialog is still open
    // and active.
    std::function<void(HWND)> close;
    int result;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// struct would be shown as raw bytes, as std::function has no printed form.
void PrintTo(const CModalCase& c, std::ostream* out) {
    *out << c.name;
}

// Joins the dialog fixture with a parameter, so that each ending in the list below runs the same
// body.
class ModalDialogTest : public DialogTest, public ::testing::WithParamInterface<CModalCase> {};

TEST_P(ModalDialogTest, RunsItsOwnLoopUntilEnded) {
    CRecordingDialog dialog(kModalDialog);
    bool wasModal = false;
    std::string typed;
    bool ranLater = false;
    dialog.m_onInit = [&](CRecordingDialog& self) {
        // DoModal does not return until the dialog ends, so everything done to the open dialog has
        // to be queued before its loop starts. The queued step runs from that loop; if it did not
        // end the dialog, DoModal would never come back.
        RunLater(0, [&] {
            ranLater = true;
            wasModal = QApplication::activeModalWidget() == self.m_hWnd->m_widget;
            // Typing waits for the window to be active, since the endings that follow depend on
            // where the keyboard focus is.
            EXPECT_TRUE(QTest::qWaitForWindowActive(self.m_hWnd->m_widget));
            QTest::keyClicks(self.GetDlgItem(kModalEdit)->m_widget, "hi");
            char text[16];
            self.GetDlgItemText(kModalEdit, text, sizeof text);
            typed = text;
            GetParam().close(self.m_hWnd);
        });
    };
    // The handle has to be caught while the dialog runs, because m_hWnd is null once DoModal
    // returns. The two typed letters guarantee at least one command that sets it.
    HWND window = nullptr;
    dialog.m_onCommand = [&](CRecordingDialog& self, UINT, UINT) { window = self.m_hWnd; };
    EXPECT_EQ(dialog.DoModal(), GetParam().result);
    EXPECT_TRUE(ranLater);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(typed, "hi");
    // One notification for each typed letter: "hi" gives two.
    EXPECT_EQ(dialog.CountCommands(kModalEdit, EN_CHANGE), 2);
    EXPECT_EQ(dialog.m_hWnd, nullptr); // destroyed once the run ended
    EXPECT_FALSE(IsWindow(window));
}

// Each case gives its action and the expected result. EndDialog uses 42, unlike IDOK and IDCANCEL,
// to show that the value is passed through unchanged. The last lambda turns the case name into the
// test's suffix, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Endings, ModalDialogTest,
    ::testing::Values(
        // No default push button in the template: Enter means IDOK.
        CModalCase{"Enter",
                   [](HWND dialog) {
                       // The focus is in the edit field, the first tab stop.
                       EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kModalEdit));
                       // The key goes to the focused edit field and not to the dialog, so the case
                       // also shows that a single-line field lets Enter through to the dialog.
                       QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                   },
                   IDOK},
        CModalCase{"Escape", [](HWND dialog) { QTest::keyClick(dialog->m_widget, Qt::Key_Escape); },
                   IDCANCEL},
        CModalCase{"CloseBox", [](HWND dialog) { dialog->m_widget->close(); }, IDCANCEL},
        CModalCase{"CancelClicked",
                   [](HWND dialog) {
                       QTest::mouseClick(GetDlgItem(dialog, IDCANCEL)->m_widget, Qt::LeftButton);
                   },
                   IDCANCEL},
        CModalCase{"EndDialog", [](HWND dialog) { EndDialog(dialog, 42); }, 42}),
    [](const auto& info) { return std::string(info.param.name); });

// The result is set before the modal loop has anything to wait for. No step here would close the
// dialog later, so a lost EndDialog would make the test hang instead of returning 7.
TEST_F(DialogTest, EndDialogDuringInitialisationEndsTheModalRunAtOnce) {
    CRecordingDialog dialog(kModalDialog);
    dialog.m_onInit = [](CRecordingDialog& self) { self.EndDialog(7); };
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_EQ(dialog.m_inits, 1);
}

TEST_F(DialogTest, EndDialogLeavesAModelessDialogAlone) {
    Create();
    ShowWindow(Dialog(), SW_SHOWNORMAL);
    EXPECT_FALSE(EndDialog(Dialog(), IDCANCEL));
    // Esc reaches OnCancel, which ends only modal dialogs.
    QTest::keyClick(DialogWidget(), Qt::Key_Escape);
    // Escape is still turned into an IDCANCEL command that the dialog can see; it is only the
    // ending that does not follow, so the window stays open and visible.
    EXPECT_EQ(m_dialog->CountCommands(IDCANCEL, BN_CLICKED), 1);
    EXPECT_TRUE(IsWindow(Dialog()));
    EXPECT_TRUE(IsWindowVisible(Dialog()));
}

// The checks build on one another: the click counts are running totals, and the default button set
// in one step is still in force in the next.
TEST_F(DialogTest, EnterActivatesTheCurrentDefaultButton) {
    Create();
    ShowAndActivate();
    QWidget* edit = Widget(kNameEdit);
    ASSERT_EQ(QApplication::focusWidget(), edit);

    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(m_dialog->CountCommands(kGoButton, BN_CLICKED), 1);

    // Moving the default must change both buttons and both views of them: the window style that
    // programs read and the Qt flag that drives the drawing. Otherwise two buttons could look like
    // the default at once.
    SendMessage(Dialog(), DM_SETDEFID, kOtherButton);
    EXPECT_EQ(GetWindowStyle(Item(kGoButton)) & BS_TYPEMASK, BS_PUSHBUTTON);
    EXPECT_EQ(GetWindowStyle(Item(kOtherButton)) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_FALSE(qobject_cast<QPushButton*>(Widget(kGoButton))->isDefault());
    EXPECT_TRUE(qobject_cast<QPushButton*>(Widget(kOtherButton))->isDefault());
    // Qt tells the keypad's Enter (Key_Enter) from the main one (Key_Return), so each needs its
    // own check.
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(m_dialog->CountCommands(kOtherButton, BN_CLICKED), 1);
    EXPECT_EQ(m_dialog->CountCommands(kGoButton, BN_CLICKED), 1);

    // A disabled default button: Enter does nothing at all.
    EnableWindow(Item(kOtherButton), FALSE);
    // The total number of commands is compared, not just this button's, so that falling back to
    // IDOK or to another button would be noticed too.
    size_t before = m_dialog->m_commands.size();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(m_dialog->m_commands.size(), before);
    EnableWindow(Item(kOtherButton), TRUE);

    // A focused push button takes Enter itself.
    Widget(kGoButton)->setFocus();
    QTest::keyClick(Widget(kGoButton), Qt::Key_Return);
    // kOtherButton is still the default here, so the second click on kGoButton shows that focus
    // outranks the default for Enter.
    EXPECT_EQ(m_dialog->CountCommands(kGoButton, BN_CLICKED), 2);
    EXPECT_EQ(m_dialog->CountCommands(kOtherButton, BN_CLICKED), 1);

    // No default push button: IDOK.
    SendMessage(Dialog(), DM_SETDEFID, 0);
    // A plain 0 means that the high word lacks DC_HASDEFID as well, not just that the id is 0.
    EXPECT_EQ(SendMessage(Dialog(), DM_GETDEFID), 0);
    SimulateKey(Item(kNameEdit), VK_RETURN);
    EXPECT_EQ(m_dialog->CountCommands(IDOK, BN_CLICKED), 1);
}

TEST_F(DialogTest, TypingAndSettingTextBothReportEnChange) {
    Create();
    ShowAndActivate();
    QTest::keyClicks(Widget(kNameEdit), "abc");
    // Typing reports once per character, whereas SetDlgItemText replaces the whole text in one
    // change. The total therefore goes 3 for "abc", 4 after "xyz" is set, and 5 after the final
    // "!".
    EXPECT_EQ(m_dialog->CountCommands(kNameEdit, EN_CHANGE), 3);
    SetDlgItemText(Dialog(), kNameEdit, "xyz");
    EXPECT_EQ(m_dialog->CountCommands(kNameEdit, EN_CHANGE), 4);
    char text[16];
    EXPECT_EQ(GetDlgItemText(Dialog(), kNameEdit, text, sizeof text), 3);
    EXPECT_STREQ(text, "xyz");
    EXPECT_EQ(GetWindowTextLength(Item(kNameEdit)), 3);
    SimulateTyping(Item(kNameEdit), "!");
    EXPECT_EQ(m_dialog->CountCommands(kNameEdit, EN_CHANGE), 5);
}

TEST_F(DialogTest, CheckBoxesAndRadioButtons) {
    Create();
    ShowAndActivate();
    QTest::mouseClick(Widget(kAutoCheck), Qt::LeftButton);
    EXPECT_EQ(IsDlgButtonChecked(Dialog(), kAutoCheck), BST_CHECKED);
    EXPECT_EQ(m_dialog->CountCommands(kAutoCheck, BN_CLICKED), 1);

    // A plain check box only reports the click; the program sets its state.
    QTest::mouseClick(Widget(kManualCheck), Qt::LeftButton);
    EXPECT_EQ(IsDlgButtonChecked(Dialog(), kManualCheck), BST_UNCHECKED);
    EXPECT_EQ(m_dialog->CountCommands(kManualCheck, BN_CLICKED), 1);
    CheckDlgButton(Dialog(), kManualCheck, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(Dialog(), kManualCheck), BST_CHECKED);
    // Still 1 from the earlier mouse click: setting the state from the program must not look like
    // a click, or a handler that sets the box would be called again by its own action.
    EXPECT_EQ(m_dialog->CountCommands(kManualCheck, BN_CLICKED), 1);

    // The arguments are the first and last id of the range and then the one to check; the others
    // in the range are cleared.
    CheckRadioButton(Dialog(), kRadioOne, kRadioThree, kRadioTwo);
    EXPECT_EQ(IsDlgButtonChecked(Dialog(), kRadioOne), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(Dialog(), kRadioTwo), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(Dialog(), kRadioThree), BST_UNCHECKED);
    // Set by the program: no notification.
    EXPECT_EQ(m_dialog->CountCommands(kRadioOne, BN_CLICKED) +
                  m_dialog->CountCommands(kRadioTwo, BN_CLICKED) +
                  m_dialog->CountCommands(kRadioThree, BN_CLICKED),
              0);

    // Clicking an automatic radio button checks it and clears the others of its group.
    QTest::mouseClick(Widget(kRadioThree), Qt::LeftButton);
    EXPECT_EQ(IsDlgButtonChecked(Dialog(), kRadioTwo), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(Dialog(), kRadioThree), BST_CHECKED);
    EXPECT_EQ(m_dialog->CountCommands(kRadioThree, BN_CLICKED), 1);
    // ... and not the check boxes before the group.
    EXPECT_EQ(IsDlgButtonChecked(Dialog(), kAutoCheck), BST_CHECKED);

    // BM_CLICK stands for a user's click, not for setting a state: it toggles the box, which was
    // checked, and sends BN_CLICKED, bringing the count to 2.
    SendMessage(Item(kAutoCheck), BM_CLICK);
    EXPECT_EQ(IsDlgButtonChecked(Dialog(), kAutoCheck), BST_UNCHECKED);
    EXPECT_EQ(m_dialog->CountCommands(kAutoCheck, BN_CLICKED), 2);
}

TEST_F(DialogTest, DisabledAndHiddenControls) {
    Create();
    ShowAndActivate();
    // The return value is the previous state, nonzero if the control was disabled before the call,
    // and says nothing about success. Hence FALSE here and TRUE when it is enabled again.
    EXPECT_FALSE(EnableWindow(Item(kOtherButton), FALSE)); // was enabled
    EXPECT_FALSE(IsWindowEnabled(Item(kOtherButton)));
    QTest::mouseClick(Widget(kOtherButton), Qt::LeftButton);
    EXPECT_EQ(m_dialog->CountCommands(kOtherButton, BN_CLICKED), 0);
    EXPECT_TRUE(EnableWindow(Item(kOtherButton), TRUE)); // was disabled
    // ShowWindow also returns the previous state, so hiding a visible control gives TRUE.
    EXPECT_TRUE(ShowWindow(Item(kFrame), SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(Item(kFrame)));
}

// The size is that of the whole buffer, terminator included; the result counts the bytes copied
// without it.
struct CTextCut {
    const char* text;
    int size;
    const char* expected;
    int result;
};

TEST_F(DialogTest, GetDlgItemTextCutsToTheBufferOnACharacterBoundary) {
    Create();
    // With size 3 there is room for two bytes of text, but "a" plus the first byte of the two-byte
    // character would split that character, so only "a" is copied and the result is 1. With size 4
    // all three bytes and the terminator fit.
    const CTextCut cases[] = {
        {"abcdef", 7, "abcdef", 6}, {"abcdef", 4, "abc", 3},          {"abcdef", 1, "", 0},
        {"a\xC3\xA9", 3, "a", 1},   {"a\xC3\xA9", 4, "a\xC3\xA9", 3},
    };
    for (const CTextCut& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.size));
        SetDlgItemText(Dialog(), kNameEdit, c.text);
        char buffer[16];
        // The filler makes a missing terminator visible, as well as a write beyond the given size.
        // The largest size in the table is 7, so the byte checked after it still lies within the
        // 16.
        std::fill(std::begin(buffer), std::end(buffer), 'X');
        EXPECT_EQ(GetDlgItemText(Dialog(), kNameEdit, buffer, c.size), c.result);
        EXPECT_STREQ(buffer, c.expected);
        EXPECT_EQ(buffer[c.size], 'X'); // nothing written past the buffer
    }
    // With size 0 there is no room even for the terminator, so the byte must stay as it was.
    char untouched = 'X';
    EXPECT_EQ(GetDlgItemText(Dialog(), kNameEdit, &untouched, 0), 0);
    EXPECT_EQ(untouched, 'X');
}

TEST_F(DialogTest, GetDlgItemStringReadsTheWholeTextHoweverLong) {
    Create();
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "\xC3\xA9"; // 6000 bytes of two-byte characters
    // Covers the empty text, a single byte, and a length where a fixed buffer would cut the text
    // short. A control that does not exist also reads as an empty string, so the two cannot be
    // told apart by the result.
    for (const std::string& c : {std::string(), std::string("a"), text}) {
        SetDlgItemText(Dialog(), kNameEdit, c.c_str());
        EXPECT_EQ(GetDlgItemString(Dialog(), kNameEdit), c);
    }
    EXPECT_EQ(GetDlgItemString(Dialog(), 9999), "");
}

// What a person reads in the control: its text without the invisible marks that keep
// bytes beyond UTF-8.
std::string Shown(const QString& text) {
    QString visible;
    // Unit by unit: a conversion from UTF-32 would drop a byte-order mark.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The marks lie above U+FFFF, so each takes two UTF-16 units. The bounds check comes
        // before reading the second unit, so a high surrogate at the very end is not read past.
        // When a mark is found, the extra increment skips its second half.
        const bool mark = text[i].isHighSurrogate() && i + 1 < text.size() &&
                          QChar::surrogateToUcs4(text[i], text[i + 1]) >= 0xE0100 &&
                          QChar::surrogateToUcs4(text[i], text[i + 1]) <= 0xE017F;
        if (mark)
            ++i;
        else
            visible += text[i];
    }
    return visible.toStdString();
}

// The bytes are what the program sets and must get back unchanged; the second string is only how
// they look on screen.
struct CBytesCase {
    const char* bytes;
    const char* shown; // UTF-8
};

TEST_F(DialogTest, TextsKeepTheirBytesAndShowNamesInOtherEncodingsAsAnsi) {
    Create();
    // Text is read as UTF-8 only if all of it is valid: C3 A9 FF starts with a valid character,
    // but the last byte makes all three appear as Windows-1252. The last case is valid UTF-8 for
    // U+E0100, one of the marks that Shown drops, so it is treated as ANSI too and stays distinct
    // from a real mark. Some literals are split because a following "a" or "b" would be read as
    // part of the hex escape.
    const CBytesCase cases[] = {
        {"plain.txt", "plain.txt"},
        {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"}, // UTF-8: its characters
        {"\xEF\xBB\xBF"
         "a.txt",
         "\xEF\xBB\xBF"
         "a.txt"},                                        // a byte-order mark is kept
        {"caf\xE9.txt", "caf\xC3\xA9.txt"},               // Windows-1252: the same look
        {"\xFF.txt", "\xC3\xBF.txt"},                     // never the replacement character
        {"\xEF\xBF\xBD.txt", "\xEF\xBF\xBD.txt"},         // which is a name of its own
        {"\xC3\xA9\xFF", "\xC3\x83\xC2\xA9\xC3\xBF"},     // not UTF-8 as a whole: all ANSI
        {"\x80\x81\x9F", "\xE2\x82\xAC\xC2\x81\xC5\xB8"}, // the euro sign, an undefined code
        {"a\xF3\xA0\x84\x80"
         "b",
         "a\xC3\xB3\xC2\xA0\xE2\x80\x9E\xE2\x82\xAC"
         "b"}, // a mark of its own
    };
    QLineEdit* edit = qobject_cast<QLineEdit*>(Widget(kNameEdit));
    QLabel* label = qobject_cast<QLabel*>(Widget(kNameLabel));
    ASSERT_TRUE(edit && label);
    for (const CBytesCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        const std::string bytes = c.bytes;
        SetDlgItemText(Dialog(), kNameEdit, c.bytes);
        EXPECT_EQ(Shown(edit->text()), c.shown);
        // Lengths count the program's bytes, neither the characters shown nor the hidden marks:
        // "caf\xC3\xA9.txt" is 9 although 8 characters are seen.
        EXPECT_EQ(GetWindowTextLength(Item(kNameEdit)), int(bytes.size()));
        char buffer[64];
        EXPECT_EQ(GetDlgItemText(Dialog(), kNameEdit, buffer, sizeof buffer), int(bytes.size()));
        EXPECT_EQ(std::string(buffer), bytes);

        SetDlgItemText(Dialog(), kNameLabel, c.bytes);
        EXPECT_EQ(Shown(label->text()), c.shown);
        GetDlgItemText(Dialog(), kNameLabel, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), bytes);

        // Emptying the list first puts the new string at index 0, which the length, text and
        // search messages below rely on.
        SendDlgItemMessage(Dialog(), kPlainList, LB_RESETCONTENT);
        SendDlgItemMessage(Dialog(), kPlainList, LB_ADDSTRING, 0, LPARAM(c.bytes));
        EXPECT_EQ(SendDlgItemMessage(Dialog(), kPlainList, LB_GETTEXTLEN, 0),
                  LRESULT(bytes.size()));
        // LB_GETTEXT is not told the size of the buffer, so the buffer must hold the longest case
        // with its terminator.
        SendDlgItemMessage(Dialog(), kPlainList, LB_GETTEXT, 0, LPARAM(buffer));
        EXPECT_EQ(std::string(buffer), bytes);
        EXPECT_EQ(SendDlgItemMessage(Dialog(), kPlainList, LB_FINDSTRINGEXACT, WPARAM(-1),
                                     LPARAM(c.bytes)),
                  0);
    }

    // Any bytes at all come back as they went in.
    std::srand(15);
    // Each round makes 1 to 24 bytes, since the inner loop counts down to 0 inclusive, which fits
    // the buffer. Byte values run from 1 to 255: a zero would end the C string early and make the
    // comparison fail for no good reason. The seed is fixed, so a failure can be repeated.
    for (int round = 0; round < 500; ++round) {
        std::string bytes;
        for (int i = std::rand() % 24; i >= 0; --i)
            bytes += char(1 + std::rand() % 255);
        SetDlgItemText(Dialog(), kNameEdit, bytes.c_str());
        char buffer[64];
        GetDlgItemText(Dialog(), kNameEdit, buffer, sizeof buffer);
        ASSERT_EQ(std::string(buffer), bytes) << testing::PrintToString(bytes);
    }

    // What the user types next to kept bytes is kept as UTF-8 beside them.
    SetDlgItemText(Dialog(), kNameEdit, "caf\xE9");
    // Moves the cursor to the end without selecting anything, so that the insertion adds to the
    // text instead of replacing it.
    edit->end(false);
    edit->insert(QString::fromUtf8("\xC3\xA9"));
    char buffer[64];
    GetDlgItemText(Dialog(), kNameEdit, buffer, sizeof buffer);
    // The lone E9 comes back as that one byte while the typed character comes back as C3 A9, so
    // the result is a mixture that is neither valid UTF-8 nor plain Windows-1252.
    EXPECT_EQ(std::string(buffer), "caf\xE9\xC3\xA9");
}

// The value is the UINT that the call returns. A negative number arrives as its 32-bit pattern, so
// "-45" is expected as 4294967251, and a caller has to convert it back to int.
struct CIntCase {
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
};

TEST_F(DialogTest, GetDlgItemIntReadsSixteenBitNumbers) {
    Create();
    // The limits are tried in pairs on either side: 32767 and 32768, -32768 and -32769, and 65535
    // and 65536 unsigned. Leading zeros show that the value decides and not the number of digits.
    // Blanks are accepted around a number but not inside it or after its sign, and a partly
    // numeric text fails as a whole.
    const CIntCase cases[] = {
        {"123", TRUE, 123, TRUE},
        {"  -45", TRUE, UINT(-45), TRUE},
        {"+7", TRUE, 7, TRUE},
        {"\t12 ", TRUE, 12, TRUE},
        {"32767", TRUE, 32767, TRUE},
        {"-32768", TRUE, UINT(-32768), TRUE},
        {"32768", TRUE, 0, FALSE},
        {"-32769", TRUE, 0, FALSE},
        {"99999999999", TRUE, 0, FALSE},
        {"000000000042", TRUE, 42, TRUE},
        {"12abc", TRUE, 0, FALSE},
        {"1 2", TRUE, 0, FALSE},
        {"- 5", TRUE, 0, FALSE},
        {"abc", TRUE, 0, FALSE},
        {"", TRUE, 0, FALSE},
        {"-", TRUE, 0, FALSE},
        {"65535", FALSE, 65535, TRUE},
        {"65536", FALSE, 0, FALSE},
        {"-1", FALSE, 0, FALSE},
        {"40000", TRUE, 0, FALSE},
    };
    for (const CIntCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"" + (c.isSigned ? " signed" : " unsigned"));
        SetDlgItemText(Dialog(), kNameEdit, c.text);
        // 99 is neither TRUE nor FALSE, so a call that left the flag unwritten would be caught.
        // The flag matters because a returned 0 alone does not tell a failure from the text "0".
        BOOL translated = 99;
        EXPECT_EQ(GetDlgItemInt(Dialog(), kNameEdit, &translated, c.isSigned), c.value);
        EXPECT_EQ(translated, c.translated);
    }
    // The pointer to the flag may be null when the caller does not want it.
    EXPECT_EQ(GetDlgItemInt(Dialog(), 4242, nullptr, TRUE), 0); // no such control
}

TEST_F(DialogTest, SetDlgItemIntWritesSignedOrUnsigned) {
    Create();
    // Only the low 16 bits count, and isSigned decides how they are read: 65535 is FFFF, written
    // as "-1" when signed and "65535" when not. UINT(-5) ends in FFFB, which is again -5.
    struct {
        UINT value;
        BOOL isSigned;
        const char* text;
    } cases[] = {{UINT(-5), TRUE, "-5"},
                 {65535, TRUE, "-1"},
                 {65535, FALSE, "65535"},
                 {32767, TRUE, "32767"},
                 {0, FALSE, "0"}};
    for (const auto& c : cases) {
        SetDlgItemInt(Dialog(), kNameEdit, c.value, c.isSigned);
        char text[16];
        GetDlgItemText(Dialog(), kNameEdit, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

// Mnemonics and labels that do not fit, on a template of their own.
namespace keys {

constexpr UINT kDialog = 9003;
constexpr int kFirstLabel = 301, kFirstEdit = 302, kSharedCheck = 303, kHiddenButton = 304,
              kDisabledButton = 305, kSecondLabel = 306, kSecondEdit = 307, kOnlyCheck = 308,
              kPathLabel = 309, kWrappedLabel = 310, kAmpersandLabel = 311;

using namespace dlg;
constexpr DWORD kField = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
// The order matters: each field follows the label whose mnemonic leads to it, and mnemonics are
// searched in this order. Four items share "W", while "H" and "K" belong to one each. The "Wide"
// button spells out its style without WS_VISIBLE, so it is created hidden. The last three labels
// have no mnemonic and are there for the eliding test.
const CDialogItem kItems[] = {
    LText("&Width:", kFirstLabel, 5, 5, 40, 8),
    EditText(kFirstEdit, 50, 4, 60, 12, kField),
    AutoCheckBox("&Wrap", kSharedCheck, 5, 20, 50, 10),
    CDialogItem{WC_BUTTON, kHiddenButton, "&Wide", WS_CHILD | BS_PUSHBUTTON, 60, 20, 40, 14},
    Control("&Wider", kDisabledButton, WC_BUTTON, WS_DISABLED | BS_PUSHBUTTON, 105, 20, 40, 14),
    LText("&Height:", kSecondLabel, 5, 38, 40, 8),
    EditText(kSecondEdit, 50, 37, 60, 12, kField),
    AutoCheckBox("&Keep", kOnlyCheck, 5, 55, 50, 10),
    LText("Text", kPathLabel, 5, 70, 80, 8),
    LText("Text", kWrappedLabel, 5, 80, 80, 16),
    LText("Text", kAmpersandLabel, 5, 98, 40, 8),
};
const CDialogTemplate kTemplate = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU, 10, 10, 160, 110, "Keys", 8, "MS Sans Serif", kItems};
const CDialogResource kResources[] = {{kDialog, &kTemplate}};

} // namespace keys

class DialogKeysTest : public DialogTest {
protected:
    // The templates must be registered before Create can look one up by id. The fields are given
    // different texts so that a test can tell which one a mnemonic selected.
    void SetUp() override {
        RegisterDialogTemplates(keys::kResources);
        m_dialog = std::make_unique<CRecordingDialog>();
        ASSERT_TRUE(m_dialog->Create(keys::kDialog));
        SetDlgItemText(Dialog(), keys::kFirstEdit, "12");
        SetDlgItemText(Dialog(), keys::kSecondEdit, "34");
        ShowAndActivate();
    }
    // Null if the control with this id is not a label.
    QLabel* Label(int id) const { return qobject_cast<QLabel*>(Widget(id)); }
};

TEST_F(DialogKeysTest, MnemonicsAreSearchedFromTheFocusSkippingWhatCannotTakeThem) {
    // "W": a label (to its edit), a check box, a hidden and a disabled button.
    SetFocus(Item(keys::kSecondEdit));
    // The search starts after the focused control and wraps round at the end. From the second
    // field it passes "Keep" and the plain labels and reaches "Width:", which hands the focus to
    // the first field. The next press goes on to "Wrap"; the one after skips "Wide" and "Wider"
    // and comes back to "Width:".
    SimulateKey(Dialog(), 'W', KEY_ALT);
    EXPECT_EQ(GetFocus(), Item(keys::kFirstEdit));
    // Arriving by mnemonic selects the whole text, so that typing replaces it.
    EXPECT_EQ(qobject_cast<QLineEdit*>(Widget(keys::kFirstEdit))->selectedText(), "12");
    SimulateKey(Dialog(), 'W', KEY_ALT);
    EXPECT_EQ(GetFocus(), Item(keys::kSharedCheck));
    EXPECT_FALSE(IsDlgButtonChecked(Dialog(), keys::kSharedCheck)) << "a shared letter checked it";
    SimulateKey(Dialog(), 'W', KEY_ALT);
    EXPECT_EQ(GetFocus(), Item(keys::kFirstEdit)) << "wrapped round past the hidden and disabled";
    // A letter only one control has: the label leads on; the check box is checked.
    SimulateKey(Dialog(), 'H', KEY_ALT);
    EXPECT_EQ(GetFocus(), Item(keys::kSecondEdit));
    SimulateKey(Dialog(), 'K', KEY_ALT);
    EXPECT_EQ(GetFocus(), Item(keys::kOnlyCheck));
    EXPECT_TRUE(IsDlgButtonChecked(Dialog(), keys::kOnlyCheck));
    // A letter that belongs to one control acts as a click, notification included, whereas the
    // shared "W" only moved the focus and so left kSharedCheck at 0.
    EXPECT_EQ(m_dialog->CountCommands(keys::kOnlyCheck, BN_CLICKED), 1);
    EXPECT_EQ(m_dialog->CountCommands(keys::kSharedCheck, BN_CLICKED), 0);
    // A letter no control has changes nothing.
    SimulateKey(Dialog(), 'Q', KEY_ALT);
    EXPECT_EQ(GetFocus(), Item(keys::kOnlyCheck));
}

TEST_F(DialogKeysTest, ALabelThatDoesNotFitIsElidedInItsMiddleToItsOwnWidth) {
    struct Case {
        int label;
        const char* text;
        const char* shown; // empty: elided, checked by its parts
    } cases[] = {
        {keys::kPathLabel, "Out on /tmp", "Out on /tmp"},
        // Two lines fit in 16 units: wrapped, whole.
        {keys::kWrappedLabel, "Two short lines of text", "Two short lines of text"},
        {keys::kPathLabel, "Out on /home/ann/Documents/a/long/way/down/Quorvel", ""},
        {keys::kWrappedLabel, "Aloneandunbreakableword-far-too-wide-for-any-line", ""},
        {keys::kAmpersandLabel, "Tom && Jerry && friends", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QLabel* label = Label(c.label);
        QRect before = label->geometry();
        SetDlgItemText(Dialog(), c.label, c.text);
        // A doubled ampersand is displayed as a single one, so the tooltip and the visible ends
        // are compared with the displayed form and not with the text that was set.
        std::string whole = c.label == keys::kAmpersandLabel ? "Tom & Jerry & friends" : c.text;
        std::string shown = GetShownText(Item(c.label));
        // The text must be made to fit the label; a label that grew instead could cover its
        // neighbours.
        EXPECT_EQ(label->geometry(), before);
        // Text that fits is shown as it is and gets no tooltip, as there is nothing hidden to
        // reveal.
        if (*c.shown) {
            EXPECT_EQ(shown, c.shown);
            EXPECT_EQ(GetToolTipText(Item(c.label)), "");
            continue;
        }
        EXPECT_EQ(GetToolTipText(Item(c.label)), whole);
        EXPECT_NE(shown.find("\u2026"), std::string::npos) << shown;
        // Measured in the label's own font, so the shortened text, ellipsis included, has to fit
        // the width really available.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(QString::fromStdString(shown)),
                  label->contentsRect().width())
            << shown;
        // Both ends survive, which together with the ellipsis found above places the cut in the
        // middle.
        EXPECT_EQ(shown.substr(0, 2), whole.substr(0, 2));
        EXPECT_EQ(shown.back(), whole.back());
    }
    // A path keeps its last part whole.
    SetDlgItemText(Dialog(), keys::kPathLabel,
                   "Out on /home/ann/Documents/a/long/way/down/Quorvel");
    std::string path = GetShownText(Item(keys::kPathLabel));
    // The tail compared is 11 bytes long, 3 for the ellipsis in UTF-8 and 8 for "/Quorvel", so the
    // ellipsis must stand directly before the last separator and not within a directory's name.
    EXPECT_EQ(path.substr(path.size() - std::string("\u2026/Quorvel").size()), "\u2026/Quorvel")
        << path;
}

TEST_F(DialogTest, CaptionShowAndMinimize) {
    Create();
    SetWindowText(Dialog(), "New caption");
    EXPECT_EQ(DialogWidget()->windowTitle(), "New caption");
    EXPECT_EQ(GetWindowTextLength(Dialog()), 11);

    EXPECT_FALSE(ShowWindow(Dialog(), SW_SHOWNORMAL)); // was hidden
    EXPECT_TRUE(IsWindowVisible(Dialog()));
    EXPECT_FALSE(IsIconic(Dialog()));
    // TRUE is the earlier visibility again, not a sign that minimising worked; IsIconic checks
    // that.
    EXPECT_TRUE(ShowWindow(Dialog(), SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(Dialog()));
    ShowWindow(Dialog(), SW_RESTORE);
    EXPECT_FALSE(IsIconic(Dialog()));
    ShowWindow(Dialog(), SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(Dialog()));
}

} // namespace
