/*
 * Sets up the window system once for the test program and provides the dialogs that window tests
 * run against. A global test environment starts the application and registers the dialog and icon
 * tables, so dialogs can afterwards be created by ID. The recording dialog notes what its handlers
 * receive, runs optional hooks, and for several messages passes on to CDialog. The fixture owns
 * one such dialog; Create must come before its other helpers, which reach through that dialog's
 * window handle.
 */
#include "tests/platform/UiTestSupport.h"

#include "platform/testing/WindowTesting.h"
#include "platform/ui/App.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Icon.h"
#include "platform/ui/internal/PlatformWindow.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace uitest {

namespace {

using namespace dlg;

// WS_GROUP on the first radio button starts the group that the next two belong to, so checking one
// clears the others. The name label stands directly before its edit field so that its mnemonic
// leads there.
const CDialogItem kControlsItems[] = {
    LText("&Name:", kNameLabel, 5, 5, 40, 8),
    EditText(kNameEdit, 50, 4, 100, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP),
    DefPushButton("&Go", kGoButton, 160, 4, 40, 14),
    PushButton("&Other", kOtherButton, 205, 4, 40, 14),
    AutoCheckBox("&Auto", kAutoCheck, 5, 22, 50, 10),
    CheckBox("&Manual", kManualCheck, 60, 22, 50, 10),
    GroupBox("&Choice", kGroup, 5, 35, 120, 45),
    AutoRadioButton("One", kRadioOne, 10, 45, 50, 10, WS_GROUP),
    AutoRadioButton("Two", kRadioTwo, 10, 57, 50, 10),
    AutoRadioButton("Three", kRadioThree, 10, 69, 50, 10),
    CText("Centre", kCentreLabel, 130, 40, 60, 8),
    RText("Right", kRightLabel, 130, 50, 60, 8),
    Control("", kFrame, WC_STATIC, SS_BLACKFRAME, 130, 62, 100, 12),
    ListBox(kSortedList, 5, 85, 100, 50,
            LBS_NOTIFY | LBS_SORT | LBS_USETABSTOPS | WS_VSCROLL | WS_BORDER | WS_TABSTOP),
    ListBox(kPlainList, 110, 85, 70, 50, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP),
    ComboBox(kDropList, 185, 85, 70, 60, CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP),
    ComboBox(kDropDown, 5, 140, 100, 60, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP),
    ComboBox(kSimpleCombo, 110, 140, 70, 55, CBS_SIMPLE | CBS_SORT | WS_VSCROLL | WS_TABSTOP),
    PushButton("OK", 1, 185, 150, 40, 14),
    PushButton("Cancel", 2, 185, 168, 40, 14),
};

// WS_VISIBLE is left out, so the dialog stays hidden until a test shows it.
const CDialogTemplate kControls = {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                   10,
                                   10,
                                   260,
                                   200,
                                   "Test Dialog",
                                   8,
                                   "MS Sans Serif",
                                   kControlsItems};

// IDs 1 and 2 are the standard IDOK and IDCANCEL.
const CDialogItem kModalItems[] = {
    EditText(kModalEdit, 5, 5, 100, 12),
    PushButton("OK", 1, 5, 25, 40, 14),
    PushButton("Cancel", 2, 55, 25, 40, 14),
};

const CDialogTemplate kModal = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                20,
                                20,
                                120,
                                50,
                                "Modal",
                                8,
                                "Helv",
                                kModalItems};

const CDialogResource kDialogs[] = {{kControlsDialog, &kControls}, {kModalDialog, &kModal}};

// A 2 by 2 PNG: red, green / blue, white.
const unsigned char kIconPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
    0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0xc0, 0x00, 0xc2, 0x0c, 0xff, 0x81, 0x00, 0x00, 0x1f, 0xee, 0x05, 0xfb, 0x0b,
    0xd9, 0x68, 0x8b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

const CIconResource kIcons[] = {{kTestIcon, nullptr, kIconPng, sizeof kIconPng}};

// The window system for the whole test program, as the program's AfxWinMain has it.
class CWindowSystem : public ::testing::Environment {
public:
    void SetUp() override {
        // Static, like argv below, so that the pointers handed to AfxWinInit stay valid after
        // SetUp returns.
        static std::string program = ProgramPath();
        static char* argv[] = {program.data(), nullptr};
        // A failure here leaves SetUp at once, so nothing is registered without a running window
        // system.
        ASSERT_TRUE(AfxWinInit(1, argv));
        RegisterDialogTemplates(kDialogs);
        RegisterIcons(kIcons);
    }
    void TearDown() override { AfxWinTerm(); }
};

// The initializer registers the environment before main runs; SetUp itself waits until the tests
// are started. GoogleTest takes ownership of the object, so it must not be deleted here.
[[maybe_unused]] const auto* g_environment = ::testing::AddGlobalTestEnvironment(new CWindowSystem);

} // namespace

const CDialogTemplate& ControlsTemplate() {
    return kControls;
}

std::string ProgramPath() {
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink writes no terminating null, so the length sets the end of the string. On failure it
    // returns -1 and the name falls back to "test".
    return length > 0 ? std::string(buffer, size_t(length)) : std::string("test");
}

// Both the control ID and the notification code must match, and repeated notifications each count.
int CRecordingDialog::CountCommands(UINT id, UINT code) const {
    int count = 0;
    for (const CCommand& command : m_commands)
        if (command.id == id && command.code == code)
            ++count;
    return count;
}

// The hook runs before the result is read, so it can still change m_initResult for this very call.
BOOL CRecordingDialog::OnInitDialog() {
    ++m_inits;
    if (m_onInit)
        m_onInit(*this);
    return m_initResult;
}

// The command is recorded first, so the hook already finds it at the end of m_commands; CDialog
// handles it last.
BOOL CRecordingDialog::OnCommand(UINT id, UINT notifyCode) {
    m_commands.push_back({id, notifyCode});
    if (m_onCommand)
        m_onCommand(*this, id, notifyCode);
    return CDialog::OnCommand(id, notifyCode);
}

void CRecordingDialog::OnSysCommand(UINT id, LPARAM lParam) {
    m_sysCommands.push_back(id);
    CDialog::OnSysCommand(id, lParam);
}

void CRecordingDialog::OnClose() {
    ++m_closes;
    // With the flag set the window is destroyed directly and CDialog's own close handling is
    // bypassed.
    if (m_destroyOnClose)
        DestroyWindow();
    else
        CDialog::OnClose();
}

void CRecordingDialog::OnDestroy() {
    ++m_destroys;
    CDialog::OnDestroy();
}

void CRecordingDialog::OnWinIniChange(const char* section) {
    // A null section is stored as a visible word, since a std::string cannot be built from a null
    // pointer.
    m_iniSections.push_back(section ? section : "(null)");
}

void CRecordingDialog::OnDropFiles(HDROP drop) {
    ++m_drops;
    // The index 0xFFFF asks for the number of files instead of a path. m_dropCount holds the
    // latest drop only, while m_droppedFiles grows over all drops.
    m_dropCount = int(DragQueryFile(drop, 0xFFFF, nullptr, 0));
    for (int i = 0; i < m_dropCount; ++i) {
        char path[256];
        DragQueryFile(drop, UINT(i), path, sizeof path);
        m_droppedFiles.push_back(path);
    }
    // Releases the drop handle, so the paths have to be copied out before this.
    DragFinish(drop);
}

// Counts the call and does not delete the object, which the fixture's unique_ptr owns.
void CRecordingDialog::PostNcDestroy() {
    ++m_postNcDestroys;
}

HWND CControlsDialogTest::Create() {
    // A second call replaces the previous dialog, and handles taken from it must no longer be
    // used.
    m_dialog = std::make_unique<CRecordingDialog>();
    EXPECT_TRUE(m_dialog->Create(kControlsDialog));
    return m_dialog->m_hWnd;
}

HWND CControlsDialogTest::Item(int id) const {
    return GetDlgItem(Dialog(), id);
}

// The ID must belong to a control of the dialog, because the handle is dereferenced unchecked.
QWidget* CControlsDialogTest::Widget(int id) const {
    return Item(id)->m_widget;
}

QWidget* CControlsDialogTest::DialogWidget() const {
    return Dialog()->m_widget;
}

void CControlsDialogTest::ShowAndActivate() {
    ShowWindow(Dialog(), SW_SHOWNORMAL);
    // Activation arrives asynchronously from the window system, hence the wait. The assertion
    // leaves only this helper; the calling test runs on unless it checks for a fatal failure.
    ASSERT_TRUE(QTest::qWaitForWindowActive(DialogWidget()));
}

void CControlsDialogTest::TearDown() {
    // The dialog goes first, then the messages its destruction left in the queue are handled, so
    // none reach the next test. The temporary windows directory still exists meanwhile, as members
    // are destroyed after TearDown.
    m_dialog.reset();
    ProcessPendingMessages();
}

} // namespace uitest
