// Windows: message boxes, the system menu, dropped files, WIN.INI change notification,
// painting a taken-over control, icons, the help viewer and the system colours.
#include "platform/ui/DialogItems.h"
#include "tests/platform/UiTestSupport.h"
#include "tests/support/TestSupport.h"

#include "platform/core/PrivateProfile.h"
#include "platform/testing/WindowTesting.h"
#include "platform/ui/App.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/internal/PlatformWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBrowser>
#include <QUrl>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace uitest;

namespace {

// Runs the Windows-style calls against real Qt widgets on the offscreen platform and checks both
// what the calls return and what the program's windows are told. A test usually creates the
// recording dialog, feeds it Qt events or queues a lambda with RunLater that acts inside a modal
// loop, then compares what the dialog recorded. Probe classes override single message handlers to
// look at a message while it is being handled. Message box mode, help viewer, palette and dialog
// colours belong to the whole process, so the fixture or the test itself has to put them back.
class WindowTest : public CControlsDialogTest {
protected:
    void TearDown() override {
        SetMessageBoxMode(MessageBoxMode::Automatic);
        // Some tests leave the viewer open. A visible one would be found by HelpScroll and by the
        // viewer count in a later test.
        WinHelp(nullptr, nullptr, HELP_QUIT, 0);
        CControlsDialogTest::TearDown();
    }
};

// --- message boxes ----------------------------------------------------------------------

struct CHeadlessCase {
    UINT type;
    int result;
};

// Nothing is shown and nothing waits here: the answer is worked out from the type alone. MB_YESNO
// with MB_DEFBUTTON2 picks the second of Yes and No, so the call returns IDNO.
TEST_F(WindowTest, MessageBoxWithoutADisplayGoesToStandardErrorAsIfItsDefaultWasPressed) {
    // The expectations below hold only on this platform, so a run on another one stops here.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    const CHeadlessCase cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_OK | MB_DEFBUTTON3, IDOK}, // no third button: the first
    };
    for (const CHeadlessCase& c : cases) {
        ::testing::internal::CaptureStderr();
        // The percent signs would be taken as conversions if the text were ever used as a printf
        // format. The null caption asks for the application's name.
        int result = MessageBox(nullptr, "Invalid option: -x %s %n", nullptr, c.type);
        std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result) << c.type;
        // The caption is the application's name; the text is printed as it is.
        EXPECT_EQ(printed, std::string(AfxGetAppName()) + ": Invalid option: -x %s %n\n");
    }
    ::testing::internal::CaptureStderr();
    MessageBox(nullptr, "Cannot save with no setting name.", "Quorvel", MB_OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Quorvel: Cannot save with no setting name.\n");
    // Pins the name itself, because the loop above compares the output with AfxGetAppName() and
    // would also accept a wrong name.
    EXPECT_EQ(std::string(AfxGetAppName()), "ui_window_test");
}

// MessageBox does not return until the box is answered, so everything that inspects or answers it
// is queued first and runs from the box's own loop.
TEST_F(WindowTest, ModalMessageBoxIsAnsweredFromATimer) {
    Create();
    ShowAndActivate();
    SetMessageBoxMode(MessageBoxMode::Modal);
    std::string text;
    std::string caption;
    QWidget* parent = nullptr;
    Qt::TextFormat format = Qt::AutoText;
    // The values are copied out to locals while the box is open and compared after the call has
    // returned.
    RunLater(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        parent = box->parentWidget();
        format = box->textFormat();
        text = GetMessageBoxText();
        caption = GetMessageBoxCaption();
        // A refused answer must leave the box open, otherwise the IDNO on the next line would have
        // nothing to answer.
        EXPECT_FALSE(AnswerMessageBox(IDOK)); // it has no OK button
        EXPECT_TRUE(AnswerMessageBox(IDNO));
    });
    EXPECT_EQ(MessageBox(Dialog(), "Delete <b>all</b>?", "Question", MB_YESNO | MB_ICONQUESTION),
              IDNO);
    EXPECT_EQ(text, "Delete <b>all</b>?");
    EXPECT_EQ(format, Qt::PlainText); // shown as it is, never as markup
    EXPECT_EQ(caption, "Question");
    EXPECT_EQ(parent, DialogWidget());

    RunLater(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_EQ(m_dialog->MessageBox("Printing stopped."), IDOK); // Esc answers a lone OK
}

TEST_F(WindowTest, MessageBoxIsSizedToItsCaptionWithPlainButtonsAndTheTextAtTheLeft) {
    Create();
    ShowAndActivate();
    SetMessageBoxMode(MessageBoxMode::Modal);
    // Filled in while a box is open and compared once it has closed. The starting values fit no
    // good result, apart from the missing icon: if the lambda never ran, buttonIcons would still
    // be true and fail its check.
    struct CLook {
        int width = 0;        // of the box
        int captionWidth = 0; // of its caption in the box's font
        int textLeft = -1;    // where the text begins
        int iconRight = -1;   // where the icon ends, -1 without one
        bool buttonIcons = true;
    };
    // Queues one measurement of the next box to open, so it must be called before MessageBox. It
    // keeps only the pointer, which means the CLook has to outlive the box.
    auto look = [](CLook* seen) {
        RunLater(0, [seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Settles the layout before the positions are read.
            box->adjustSize();
            seen->width = box->width();
            seen->captionWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
            // QMessageBox has no accessor for its labels, so they are found by the object names Qt
            // gives them.
            auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            // The label's own margin is added, since the text starts there and not at the label's
            // edge.
            seen->textLeft = text->x() + text->contentsRect().left();
            auto* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
            // A missing icon label and a hidden one both count as no icon.
            seen->iconRight = icon && icon->isVisible() ? icon->geometry().right() : -1;
            // Starts at false and turns true as soon as one button carries an icon.
            seen->buttonIcons = false;
            for (QAbstractButton* button : box->buttons())
                seen->buttonIcons = seen->buttonIcons || !button->icon().isNull();
            // Ends the MessageBox call that the test is waiting in.
            AnswerMessageBox(IDOK);
        });
    };
    CLook plain, warning;
    look(&plain);
    MessageBox(Dialog(), "Invalid option: -x", "A caption longer than its text", MB_OK);
    look(&warning);
    MessageBox(Dialog(), "Cannot open the help file.", "Help", MB_OK | MB_ICONEXCLAMATION);

    // Room for the caption beside a title bar's buttons.
    EXPECT_GT(plain.width, plain.captionWidth + 100);
    // No icon: the text starts near the box's margin, not after the empty room of one.
    EXPECT_EQ(plain.iconRight, -1);
    EXPECT_LT(plain.textLeft, 24);
    // Compares the two boxes: without an icon the text begins inside the strip that the icon takes
    // up in the other box.
    EXPECT_LT(plain.textLeft, warning.iconRight);
    EXPECT_FALSE(plain.buttonIcons);
    // With one, the text stands just right of it.
    EXPECT_GT(warning.iconRight, 0);
    EXPECT_GT(warning.textLeft, warning.iconRight);
    EXPECT_LT(warning.textLeft, warning.iconRight + 24);
    EXPECT_FALSE(warning.buttonIcons);
}

// The fixture leaves the mode at Automatic, where MB_OKCANCEL would return IDOK at once. Getting
// IDCANCEL therefore shows that a real box opened and was answered.
TEST_F(WindowTest, EnvironmentSwitchMakesMessageBoxesReal) {
    setenv("QUORVEL_MESSAGE_BOXES", "modal", 1);
    bool open = false;
    RunLater(0, [&] {
        open = IsMessageBoxOpen();
        AnswerMessageBox(IDCANCEL);
    });
    int result = MessageBox(nullptr, "Stop printing?", nullptr, MB_OKCANCEL);
    // Removed before the checks, so that no later test meets a box that waits for an answer.
    unsetenv("QUORVEL_MESSAGE_BOXES");
    EXPECT_TRUE(open);
    EXPECT_EQ(result, IDCANCEL);
}

// --- system menu ------------------------------------------------------------------------

TEST_F(WindowTest, SystemMenuHoldsTheStandardItemsAndTheProgramsOwn) {
    Create();
    HMENU menu = m_dialog->GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    // Restore, Minimize and Close.
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_TRUE(AppendMenu(menu, MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(AppendMenu(menu, MF_STRING, 1002, "About Quorvel..."));
    // A separator counts as an item: 3 standard ones, the separator and the program's own make 5.
    EXPECT_EQ(GetMenuItemCount(menu), 5);
    // The separator reports the id 0 and keeps its place in the positions.
    const UINT ids[] = {SC_RESTORE, SC_MINIMIZE, SC_CLOSE, 0, 1002};
    for (int16_t i = 0; i < 5; ++i)
        EXPECT_EQ(GetMenuItemID(menu, i), ids[i]) << i;
    // Positions run from 0 to 4, so 5 is past the end and gives 0xFFFF, which is -1 in sixteen
    // bits.
    EXPECT_EQ(GetMenuItemID(menu, 5), 0xFFFF);
    char text[32];
    // The result is the number of characters without the terminator: 5 for "About", 1 for the
    // space, 7 for "Quorvel" and 3 for the dots.
    EXPECT_EQ(GetMenuString(menu, 1002, text, sizeof text, MF_BYCOMMAND), 16);
    EXPECT_STREQ(text, "About Quorvel...");
    // The same function with MF_BYPOSITION reads 0 as the first item. The ampersand that marks the
    // shortcut letter is part of the text, hence 8.
    EXPECT_EQ(GetMenuString(menu, 0, text, sizeof text, MF_BYPOSITION), 8);
    EXPECT_STREQ(text, "&Restore");
    EXPECT_EQ(GetMenuString(menu, 4242, text, sizeof text, MF_BYCOMMAND), 0);
    // Asking again gives the same menu; reverting restores the standard items.
    EXPECT_EQ(m_dialog->GetSystemMenu(FALSE), menu);
    // Reverting returns null instead of a menu, yet the handle fetched earlier stays usable and
    // shows the standard items again.
    EXPECT_EQ(m_dialog->GetSystemMenu(TRUE), nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    // Controls have none.
    EXPECT_EQ(GetSystemMenu(GetDlgItem(Dialog(), kNameEdit), FALSE), nullptr);
}

TEST_F(WindowTest, AltSpaceOpensTheSystemMenuAndChoosingSendsWmSysCommand) {
    Create();
    HMENU menu = m_dialog->GetSystemMenu(FALSE);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, 1002, "About Quorvel...");
    ShowAndActivate();
    // The key goes to the edit control, which has the focus, and the menu that opens is the one of
    // the dialog around it.
    QTest::keyClick(GetDlgItem(Dialog(), kNameEdit)->m_widget, Qt::Key_Space, Qt::AltModifier);
    ASSERT_TRUE(IsSystemMenuOpen());
    EXPECT_EQ(GetSystemMenuItems(), (std::vector<std::string>{"&Restore", "Mi&nimize", "&Close",
                                                              "-", "About Quorvel..."}));
    // A refused choice leaves the menu open, so the next line can still choose from it.
    EXPECT_FALSE(ChooseSystemMenuItem("&Restore")); // not minimized: nothing to restore
    ASSERT_TRUE(ChooseSystemMenuItem("About Quorvel..."));
    // The command arrives through the message loop, not during the choice.
    ASSERT_TRUE(WaitForCondition([&] { return !m_dialog->m_sysCommands.empty(); }));
    EXPECT_EQ(m_dialog->m_sysCommands, std::vector<UINT>{1002});
    EXPECT_FALSE(IsIconic(Dialog()));
}

TEST_F(WindowTest, RightClickMenuMinimizesRestoresAndCloses) {
    Create();
    // Makes the dialog destroy itself when asked to close. By default it only counts the request
    // and stays, as ClosingTheWindowAsksTheProgram relies on, and the last wait here would then
    // never succeed.
    m_dialog->m_destroyOnClose = true;
    ShowAndActivate();
    auto openByRightClick = [&] {
        QPoint corner(2, DialogWidget()->height() - 2); // on the dialog, off every control
        // Through the window, as the window system delivers a click.
        QTest::mouseClick(DialogWidget()->windowHandle(), Qt::RightButton, Qt::NoModifier, corner);
        return IsSystemMenuOpen();
    };
    ASSERT_TRUE(openByRightClick());
    ASSERT_TRUE(ChooseSystemMenuItem("Mi&nimize"));
    ASSERT_TRUE(WaitForCondition([&] { return IsIconic(Dialog()); }));

    // The menu has to open on the minimized window too. Restore can be chosen now, while on a
    // window in its normal state it is refused.
    ASSERT_TRUE(openByRightClick());
    ASSERT_TRUE(ChooseSystemMenuItem("&Restore"));
    ASSERT_TRUE(WaitForCondition([&] { return !IsIconic(Dialog()); }));

    ASSERT_TRUE(openByRightClick());
    // The handle is kept from before the close, so that IsWindow can be asked about it afterwards.
    HWND window = Dialog();
    ASSERT_TRUE(ChooseSystemMenuItem("&Close"));
    ASSERT_TRUE(WaitForCondition([&] { return !IsWindow(window); }));
    // Each choice sent exactly one command. The lists can still be read because the dialog object
    // outlives its window.
    EXPECT_EQ(m_dialog->m_sysCommands, (std::vector<UINT>{SC_MINIMIZE, SC_RESTORE, SC_CLOSE}));
    EXPECT_EQ(m_dialog->m_closes, 1); // SC_CLOSE's default handling sent WM_CLOSE
}

// A close from outside takes the same path as the menu's Close: SC_CLOSE first, whose default
// handling sends WM_CLOSE, and the program then decides whether the window goes.
TEST_F(WindowTest, ClosingTheWindowAsksTheProgram) {
    Create();
    ShowAndActivate();
    DialogWidget()->close(); // the window manager's close button
    EXPECT_EQ(m_dialog->m_sysCommands, std::vector<UINT>{SC_CLOSE});
    EXPECT_EQ(m_dialog->m_closes, 1);
    EXPECT_TRUE(IsWindowVisible(Dialog())); // the program kept it
    // Alt+F4 reaches the program the same way. The second request can only arrive because the
    // first one left the window alive.
    QTest::keyClick(DialogWidget(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(m_dialog->m_closes, 2);
}

// --- dropped files ----------------------------------------------------------------------

class CDropProbe : public CRecordingDialog {
public:
    std::string m_cut;
    UINT m_cutLength = 0;
    UINT m_fullLength = 0;
    // Kept past the message only to show that the handle no longer works then.
    HDROP m_last = nullptr;
    // The handle is good only while the message is being handled, so the probe makes its queries
    // here and then lets the recording dialog take its own copy of the names.
    void OnDropFiles(HDROP drop) override {
        // Room for five characters and the terminator, so "/tmp/a b.txt" comes out as "/tmp/" with
        // a length of 5.
        char small[6];
        m_cutLength = DragQueryFile(drop, 0, small, sizeof small);
        m_cut = small;
        // A null buffer asks for the length of the whole name: 5 for "/tmp/" and 7 for "a b.txt"
        // make 12.
        m_fullLength = DragQueryFile(drop, 0, nullptr, 0);
        m_last = drop;
        CRecordingDialog::OnDropFiles(drop);
    }
};

TEST_F(WindowTest, DroppedFilesArriveAsWmDropFilesInTheirOrder) {
    auto probe = std::make_unique<CDropProbe>();
    ASSERT_TRUE(probe->Create(kControlsDialog));
    // Taken before the move because m_dialog does not know the probe's own members. It stays
    // valid, since the move hands over the pointer and leaves the object where it is.
    CDropProbe& dialog = *probe;
    m_dialog = std::move(probe);
    dialog.DragAcceptFiles(TRUE);
    QWidget* widget = DialogWidget();
    EXPECT_TRUE(widget->acceptDrops());

    QMimeData data;
    data.setUrls(
        {QUrl("file:///tmp/a b.txt"), QUrl("http://example.com/x.txt"), QUrl("file:///tmp/c.txt")});
    // A drag enters before it drops, and the window has to accept it at that point already.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(dialog.m_drops, 1);
    // Three URLs were dropped, but the http one names no local file and is left out. The other two
    // keep their order.
    EXPECT_EQ(dialog.m_dropCount, 2);
    EXPECT_EQ(dialog.m_droppedFiles, (std::vector<std::string>{"/tmp/a b.txt", "/tmp/c.txt"}));
    EXPECT_EQ(dialog.m_cut, "/tmp/"); // cut to the buffer
    EXPECT_EQ(dialog.m_cutLength, 5u);
    EXPECT_EQ(dialog.m_fullLength, 12u);
    // The index 0xFFFF asks for the number of files, which was 2 during the message and is 0 for a
    // finished handle.
    EXPECT_EQ(DragQueryFile(dialog.m_last, 0xFFFF, nullptr, 0), 0u); // finished: refused

    // Nothing local in it: not taken, no message.
    SimulateFileDrop(Dialog(), {"http://example.com/only.txt"});
    EXPECT_EQ(dialog.m_drops, 1);
    SimulateFileDrop(Dialog(), {"file:///tmp/d.txt"});
    EXPECT_EQ(dialog.m_drops, 2);
    EXPECT_EQ(dialog.m_droppedFiles.back(), "/tmp/d.txt");

    dialog.DragAcceptFiles(FALSE);
    EXPECT_FALSE(widget->acceptDrops());
    SimulateFileDrop(Dialog(), {"file:///tmp/e.txt"});
    EXPECT_EQ(dialog.m_drops, 2);
}

// --- WIN.INI ----------------------------------------------------------------------------

TEST_F(WindowTest, WinIniChangeNamesEverySectionChangedOnDisk) {
    std::string winIni = m_home.File("win.ini");
    testsupport::WriteFile(winIni, "[windows]\ndevice=PDF,PDF,FILE:\n[intl]\niCountry=1\n"
                                   "[devices]\nPDF=PDF,FILE:\n");
    Create();
    CRecordingDialog second;
    ASSERT_TRUE(second.Create(kControlsDialog));

    // Another process replaces the file: "windows" changed, "ports" is new, "devices" gone.
    std::string script = "printf '[windows]\\ndevice=Other,PSCRIPT,LPT1:\\n[intl]\\niCountry=1\\n"
                         "[ports]\\nLPT1:=\\n' > \"$0/win.ini.new\" && mv \"$0/win.ini.new\" "
                         "\"$0/win.ini\"";
    // With sh -c the argument after the script becomes $0, here the home directory. The mv puts a
    // new file under the old name, so whatever watches win.ini must follow the name and not the
    // old file, or the in-place write further down would go unseen.
    ASSERT_EQ(testsupport::RunCommand({"sh", "-c", script, m_home.Path()}).status, 0);
    ASSERT_TRUE(WaitForCondition([&] { return m_dialog->m_iniSections.size() >= 3; }));
    // Changed and new sections come in the order of the file, and removed ones follow. "intl" kept
    // its contents and is not named.
    EXPECT_EQ(m_dialog->m_iniSections, (std::vector<std::string>{"windows", "ports", "devices"}));

    // An editor writing the file in place: only "intl" changed.
    script = "printf '[windows]\\ndevice=Other,PSCRIPT,LPT1:\\n[INTL]\\niCountry=44\\n"
             "[ports]\\nLPT1:=\\n' > \"$0/win.ini\"";
    ASSERT_EQ(testsupport::RunCommand({"sh", "-c", script, m_home.Path()}).status, 0);
    ASSERT_TRUE(WaitForCondition([&] { return m_dialog->m_iniSections.size() >= 4; }));
    // Section names match without regard to case, and the new spelling is the one reported. Were
    // "[INTL]" taken for a new section, "intl" would be reported as removed as well and the total
    // below would not be 5.
    EXPECT_EQ(m_dialog->m_iniSections.back(), "INTL");

    // The program's own profile write.
    ASSERT_TRUE(WriteProfileString("windows", "device", "PDF,PDF,FILE:"));
    ASSERT_TRUE(WaitForCondition([&] { return m_dialog->m_iniSections.size() >= 5; }));
    EXPECT_EQ(m_dialog->m_iniSections.back(), "windows");
    // Three from the replaced file, one from the edit and one from the program's own write: no
    // change is announced twice.
    EXPECT_EQ(m_dialog->m_iniSections.size(), 5u);
    // Every top-level window is told.
    EXPECT_EQ(second.m_iniSections, m_dialog->m_iniSections);
}

// --- painting ---------------------------------------------------------------------------

class CPaintProbe : public CWnd {
public:
    int m_paints = 0;
    int m_postNcDestroys = 0;
    bool m_callDefault = false;
    RECT m_client = {};
    COLORREF m_colour = RGB(255, 0, 0);

protected:
    // Either hands the message to the control's own painting or draws a rectangle through
    // BeginPaint. The two paths do not mix, which lets the test tell them apart by the pixels.
    void OnPaint() override {
        ++m_paints;
        if (m_callDefault) {
            // Sends the current message on to the control itself, so no BeginPaint is wanted
            // before it.
            Default();
            return;
        }
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(m_hWnd, &paint);
        ASSERT_NE(dc, nullptr);
        GetClientRect(&m_client);
        HBRUSH brush = CreateSolidBrush(m_colour);
        // Right and bottom are exclusive: columns 2 to 9 and rows 3 to 6 are filled.
        RECT rect = {2, 3, 10, 7};
        SaveDC(dc);
        // If this clip stayed in force, columns 6 to 9 would miss their colour and the pixel check
        // in the test would fail.
        IntersectClipRect(dc, 0, 0, 6, 100); // lifted by RestoreDC below
        // -1 means the state saved last.
        RestoreDC(dc, -1);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
        EndPaint(m_hWnd, &paint);
    }
    void PostNcDestroy() override { ++m_postNcDestroys; }
};

bool IsColour(const CPixelImage& image, int x, int y, COLORREF colour) {
    return image.At(x, y) == colour;
}

// Follows a control from being taken over, through its own and its default painting, to its
// release and its destruction.
TEST_F(WindowTest, TakenOverControlPaintsItselfThroughBeginPaint) {
    Create();
    ShowAndActivate();
    CPaintProbe probe;
    // No control has this id. The failed attempt leaves the probe free to take the next one.
    EXPECT_FALSE(probe.SubclassDlgItem(4242, m_dialog.get()));
    ASSERT_TRUE(probe.SubclassDlgItem(kFrame, m_dialog.get()));
    CPaintProbe other;
    // A control can be held by one CWnd at a time. Once probe lets go, the same call succeeds
    // further down.
    EXPECT_FALSE(other.SubclassDlgItem(kFrame, m_dialog.get())); // taken already

    CPixelImage image;
    ASSERT_TRUE(RenderWindowToImage(probe.m_hWnd, &image));
    // At least one, because showing the dialog may have painted the control already.
    EXPECT_GE(probe.m_paints, 1);
    QSize size = GetDlgItem(Dialog(), kFrame)->m_widget->size();
    EXPECT_EQ(probe.m_client.right, size.width());
    EXPECT_EQ(probe.m_client.bottom, size.height());
    COLORREF red = RGB(255, 0, 0);
    // The area checked reaches past the rectangle on all four sides, so a fill that is too large
    // fails as well as one that is too small.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 14; ++x) {
            // Eight columns by four rows, so 32 pixels have to be red and the other 136 must not
            // be.
            bool inside = x >= 2 && x < 10 && y >= 3 && y < 7;
            EXPECT_EQ(IsColour(image, x, y, red), inside) << x << "," << y;
        }
    // The frame's own painting did not run: no frame line at the edge.
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    EXPECT_NE(image.At(0, 0), frame);

    // A repaint asked for by the program arrives from the message loop.
    int before = probe.m_paints;
    probe.m_colour = RGB(0, 0, 255);
    probe.InvalidateRect(nullptr, FALSE);
    ASSERT_TRUE(WaitForCondition([&] { return probe.m_paints > before; }));

    // Default handling paints the control as it would have painted itself.
    probe.m_callDefault = true;
    ASSERT_TRUE(RenderWindowToImage(probe.m_hWnd, &image));
    // The same corner pixel that lacked the frame colour after the probe's own painting.
    EXPECT_EQ(image.At(0, 0), frame);

    // Unsubclassing returns the handle and clears the member, so the handle is noted beforehand
    // for the comparison.
    HWND control = probe.m_hWnd;
    EXPECT_EQ(probe.UnsubclassWindow(), control);
    EXPECT_EQ(probe.m_hWnd, nullptr);
    ASSERT_TRUE(other.SubclassDlgItem(kFrame, m_dialog.get()));
    // Takes the dialog's controls with it, among them the one that other holds.
    m_dialog->DestroyWindow();
    EXPECT_EQ(other.m_hWnd, nullptr); // detached when its control went
    EXPECT_EQ(other.m_postNcDestroys, 1);
}

TEST_F(WindowTest, BeginPaintOutsideAPaintEventPaintsNowhere) {
    Create();
    CPaintProbe probe;
    ASSERT_TRUE(probe.SubclassDlgItem(kFrame, m_dialog.get()));
    // A WM_PAINT sent by hand still gets a working context; nothing reaches the screen.
    probe.SendMessage(WM_PAINT);
    // Exactly one, since the dialog is not shown and so gets no paint events of its own.
    EXPECT_EQ(probe.m_paints, 1);
    PAINTSTRUCT paint;
    EXPECT_NE(BeginPaint(probe.m_hWnd, &paint), nullptr);
    EXPECT_TRUE(EndPaint(probe.m_hWnd, &paint));
    // The first EndPaint closed the pair, and a second one has nothing to end.
    EXPECT_FALSE(EndPaint(probe.m_hWnd, &paint));
}

class CFocusProbe : public CWnd {
public:
    std::vector<HWND> m_next;
    int m_gained = 0;

protected:
    // Rewrites the text while the focus is leaving and then lets the edit do its own handling,
    // which is what sends EN_KILLFOCUS to the dialog.
    void OnKillFocus(HWND next) override {
        m_next.push_back(next);
        SetWindowText("normal form");
        Default();
    }
    // The base handler must be called, because the dialog gets its EN_SETFOCUS from the control's
    // default handling.
    void OnSetFocus(HWND previous) override {
        ++m_gained;
        CWnd::OnSetFocus(previous);
    }
};

TEST_F(WindowTest, TakenOverEditSeesTheFocusLeave) {
    Create();
    ShowAndActivate();
    HWND next = GetDlgItem(Dialog(), kGoButton);
    ::SetFocus(next); // the edit, the first tab stop, has the focus: move it away first
    ASSERT_TRUE(WaitForCondition([&] { return GetFocus() == next; }));
    // Activating the dialog has already put the focus in the edit once, so the checks compare with
    // a count taken here and not with zero.
    int setFocusBefore = m_dialog->CountCommands(kNameEdit, EN_SETFOCUS);
    CFocusProbe probe;
    ASSERT_TRUE(probe.SubclassDlgItem(kNameEdit, m_dialog.get()));
    probe.SetFocus();
    ASSERT_TRUE(WaitForCondition([&] { return GetFocus() == probe.m_hWnd; }));
    EXPECT_EQ(probe.m_gained, 1);
    EXPECT_EQ(m_dialog->CountCommands(kNameEdit, EN_SETFOCUS), setFocusBefore + 1);
    int killFocusBefore = m_dialog->CountCommands(kNameEdit, EN_KILLFOCUS);
    // Tab leads from the edit to the button where the focus was parked, so the expected receiver
    // is known.
    QTest::keyClick(probe.m_hWnd->m_widget, Qt::Key_Tab);
    EXPECT_EQ(GetFocus(), next);
    EXPECT_EQ(probe.m_next, std::vector<HWND>{next});
    char text[32];
    probe.GetWindowText(text, sizeof text);
    EXPECT_STREQ(text, "normal form");
    // The edit's own handling ran too: it told its dialog.
    EXPECT_EQ(m_dialog->CountCommands(kNameEdit, EN_KILLFOCUS), killFocusBefore + 1);
}

// --- icons ------------------------------------------------------------------------------

class CIconDialog : public CRecordingDialog {
public:
    HICON m_icon = nullptr;
    int m_queries = 0;

protected:
    HICON OnQueryDragIcon() override {
        ++m_queries;
        return m_icon;
    }
};

TEST_F(WindowTest, WindowTakesTheIconItDrawsWhenMinimized) {
    HICON icon = LoadIcon(kTestIcon);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIcon(kTestIcon), icon); // shared
    EXPECT_EQ(LoadIcon(4242), nullptr);

    auto dialog = std::make_unique<CIconDialog>();
    // Set before the window is created and shown, because showing it asks for the icon.
    dialog->m_icon = icon;
    ASSERT_TRUE(dialog->Create(kControlsDialog));
    CIconDialog& window = *dialog;
    m_dialog = std::move(dialog);
    ShowWindow(Dialog(), SW_SHOWNORMAL);
    // Checked before the WM_QUERYDRAGICON sent below, which runs the same handler and raises the
    // count.
    EXPECT_EQ(window.m_queries, 1);
    EXPECT_EQ(SendMessage(Dialog(), WM_QUERYDRAGICON), LRESULT(icon));
    QImage shown = DialogWidget()->windowIcon().pixmap(2, 2).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(255, 0, 0));
}

// --- help -------------------------------------------------------------------------------

std::string HelpFile(const testsupport::TempWindowsDir& home) {
    // Builds a page with one anchor for each topic. Context number 3 opens "topic3", so the names
    // must keep this form.
    std::string html = "<html><body>";
    for (int topic = 1; topic <= 5; ++topic) {
        html += "<a name=\"topic" + std::to_string(topic) + "\"></a><h1>Topic " +
                std::to_string(topic) + "</h1>";
        // The filling sets the topics well apart, so that the scroll position tells which one is
        // shown.
        for (int line = 0; line < 60; ++line)
            html += "<p>Line " + std::to_string(line) + "</p>";
    }
    html += "</body></html>";
    std::string path = home.File("quorvel.HLP");
    testsupport::WriteFile(path, html);
    return path;
}

// Gives the viewer's scroll position, or -1 when no visible top-level window holds a text browser.
// The caller's check for at least 0 thus also proves that the viewer is there.
int HelpScroll() {
    QWidget* viewer = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->findChild<QTextBrowser*>())
            viewer = widget;
    return viewer ? viewer->findChild<QTextBrowser*>()->verticalScrollBar()->value() : -1;
}

// Counts the mouse presses that reach a widget.
class CPressCounter : public QObject {
public:
    int m_presses = 0;

protected:
    // Returning false lets the event go on to the widget, so counting changes nothing.
    bool eventFilter(QObject*, QEvent* event) override {
        m_presses += event->type() == QEvent::MouseButtonPress ? 1 : 0;
        return false;
    }
};

TEST_F(WindowTest, ModalDialogBlocksItsOwnerButNotTheHelpViewer) {
    Create();
    ShowAndActivate();
    ASSERT_TRUE(WinHelp(Dialog(), HelpFile(m_home).c_str(), HELP_CONTEXT, 1));
    ProcessPendingMessages();
    // A scrolling widget gets its mouse events at the viewport, so the filter has to sit there and
    // not on the browser.
    QWidget* page = HelpViewerWidget()->findChild<QTextBrowser*>()->viewport();
    CPressCounter viewer, owner;
    page->installEventFilter(&viewer);
    DialogWidget()->installEventFilter(&owner);
    // Clicks as the window system delivers them, which a blocked window does not get.
    auto click = [](QWidget* target, QPoint at) {
        // The click goes to the top-level window, so the point is mapped from the target's
        // coordinates to the window's.
        QWidget* top = target->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          target->mapTo(top, at));
    };
    CRecordingDialog modal(kModalDialog, m_dialog.get());
    // The clicks are queued from the dialog's initialisation and run once its modal loop is going.
    // EndDialog comes last, because it lets DoModal return.
    modal.m_onInit = [&](CRecordingDialog& self) {
        RunLater(0, [&] {
            click(page, page->rect().center());
            click(DialogWidget(), QPoint(2, DialogWidget()->height() - 2));
            EndDialog(self.m_hWnd, IDOK);
        });
    };
    EXPECT_EQ(modal.DoModal(), IDOK);
    EXPECT_GT(viewer.m_presses, 0);
    EXPECT_EQ(owner.m_presses, 0);
    page->removeEventFilter(&viewer);
}

TEST_F(WindowTest, WinHelpOpensTheViewerAtTheTopicAndHelpQuitClosesIt) {
    std::string file = HelpFile(m_home);
    EXPECT_FALSE(IsHelpViewerOpen());
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 1));
    EXPECT_TRUE(IsHelpViewerOpen());
    EXPECT_EQ(GetHelpViewerTopic(), "topic1");
    ProcessPendingMessages();
    int first = HelpScroll();
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 40); // the first topic is at the top

    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 3));
    EXPECT_EQ(GetHelpViewerTopic(), "topic3");
    ProcessPendingMessages();
    int third = HelpScroll();
    // Topic 3 lies 120 lines and two headings below topic 1, which makes 500 pixels a modest lower
    // limit.
    EXPECT_GT(third, first + 500); // two topics of sixty lines further down
    ASSERT_TRUE(WinHelp(nullptr, file.c_str(), HELP_CONTEXT, 5));
    ProcessPendingMessages();
    EXPECT_GT(HelpScroll(), third);

    // Counts windows after three calls for help: each call after the first must have moved the
    // open viewer instead of adding one.
    int viewers = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        viewers += widget->isVisible() && widget->findChild<QTextBrowser*>() ? 1 : 0;
    EXPECT_EQ(viewers, 1); // one viewer, reused

    EXPECT_TRUE(WinHelp(nullptr, file.c_str(), HELP_QUIT, 0));
    EXPECT_FALSE(IsHelpViewerOpen());
    EXPECT_TRUE(WinHelp(nullptr, file.c_str(), HELP_QUIT, 0)); // quitting twice is harmless
}

TEST_F(WindowTest, MissingHelpFileGetsThePlatformsMessage) {
    Create();
    // The folder does not exist either, so the file cannot be opened.
    std::string missing = m_home.File("nowhere/quorvel.HLP");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(WinHelp(Dialog(), missing.c_str(), HELP_CONTEXT, 1));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string(AfxGetAppName()) + ": Cannot open the help file " + missing + ".\n");
    EXPECT_FALSE(IsHelpViewerOpen());

    // The same failure once more with a real box. WinHelp returns only after the queued lambda has
    // answered it.
    SetMessageBoxMode(MessageBoxMode::Modal);
    std::string text;
    RunLater(0, [&] {
        text = GetMessageBoxText();
        AnswerMessageBox(IDOK);
    });
    EXPECT_FALSE(WinHelp(Dialog(), missing.c_str(), HELP_CONTEXT, 2));
    EXPECT_EQ(text, "Cannot open the help file " + missing + ".");
}

// --- colours ----------------------------------------------------------------------------

TEST_F(WindowTest, SystemColoursComeFromTheApplicationPalette) {
    // The palette belongs to the whole application and is put back at the end, so that later tests
    // see the usual colours.
    QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Button, QColor(10, 20, 30));
    palette.setColor(QPalette::Light, QColor(240, 241, 242));
    palette.setColor(QPalette::Dark, QColor(100, 101, 102));
    palette.setColor(QPalette::ButtonText, QColor(1, 2, 3));
    palette.setColor(QPalette::Base, QColor(250, 250, 250));
    QApplication::setPalette(palette);
    // Each role has a colour of its own, so two that were swapped would show. The values must
    // follow the palette as it is now, not as it was at the start.
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(10, 20, 30));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), RGB(240, 241, 242));
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(100, 101, 102));
    EXPECT_EQ(GetSysColor(COLOR_BTNTEXT), RGB(1, 2, 3));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(250, 250, 250));
    QApplication::setPalette(saved);
}

TEST_F(WindowTest, DialogColourAppliesToDialogsCreatedAfterwards) {
    // Must come before Create, as the colours apply to dialogs made after the call.
    SetDialogBkColor(RGB(200, 100, 50), RGB(0, 0, 255));
    Create();
    ShowAndActivate();
    CPixelImage image;
    ASSERT_TRUE(RenderWindowToImage(Dialog(), &image));
    // A point near the bottom right corner, where the dialog's own background shows.
    EXPECT_EQ(image.At(image.width - 2, image.height - 2), RGB(200, 100, 50));
    QWidget* label = GetDlgItem(Dialog(), kNameLabel)->m_widget;
    // The second colour is the one for text, and the labels receive it through their palette.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // Back to what the program sets at its start.
    SetDialogBkColor(GetSysColor(COLOR_BTNFACE), RGB(0, 0, 0));
}

} // namespace
