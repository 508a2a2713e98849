// Shared by the window layer's tests: the window system for the test program, a dialog
// template with every kind of control, and a dialog that records what reaches it.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace uitest {

// Template IDs
constexpr UINT kControlsDialog = 9001; // modeless, hidden, every kind of control
constexpr UINT kModalDialog = 9002;    // modal, no default push button
constexpr UINT kMissingDialog = 9999;  // never registered
constexpr UINT kTestIcon = 9100;

// Controls of kControlsDialog
constexpr int kNameLabel = 100;
constexpr int kNameEdit = 101;
constexpr int kGoButton = 102; // the template's default push button
constexpr int kOtherButton = 103;
constexpr int kAutoCheck = 104;
constexpr int kManualCheck = 105;
constexpr int kGroup = 106;
constexpr int kRadioOne = 107;
constexpr int kRadioTwo = 108;
constexpr int kRadioThree = 109;
constexpr int kCentreLabel = 110;
constexpr int kRightLabel = 111;
constexpr int kFrame = 112;
constexpr int kSortedList = 113;  // sorted, notifies, tab stops
constexpr int kPlainList = 114;   // unsorted, notifies
constexpr int kDropList = 115;    // drop-down list, sorted
constexpr int kDropDown = 116;    // drop-down with edit field, sorted
constexpr int kSimpleCombo = 117; // simple, sorted
constexpr int kModalEdit = 201;

// The items of kControlsDialog, for checking positions against the template.
const CDialogTemplate& ControlsTemplate();

struct CCommand {
    UINT id;
    UINT code;
    bool operator==(const CCommand&) const = default;
};

class CRecordingDialog : public CDialog {
public:
    using CDialog::CDialog;

    std::vector<CCommand> m_commands;
    std::vector<UINT> m_sysCommands;
    std::vector<std::string> m_iniSections;
    std::vector<std::string> m_droppedFiles;
    int m_dropCount = -1;
    int m_drops = 0;
    int m_closes = 0;
    int m_destroys = 0;
    int m_inits = 0;
    int m_postNcDestroys = 0;
    BOOL m_initResult = TRUE;
    bool m_destroyOnClose = false;
    std::function<void(CRecordingDialog&)> m_onInit;
    std::function<void(CRecordingDialog&, UINT, UINT)> m_onCommand;

    int CountCommands(UINT id, UINT code) const;

    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT notifyCode) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    void OnClose() override;
    void OnDestroy() override;
    void OnWinIniChange(const char* section) override;
    void OnDropFiles(HDROP drop) override;
    void PostNcDestroy() override;
};

// The program file of the running test, for AfxWinInit.
std::string ProgramPath();

// A test with the controls dialog (kControlsDialog), modeless and hidden until shown, in a
// windows directory of its own.
class CControlsDialogTest : public ::testing::Test {
protected:
    HWND Create();
    HWND Dialog() const { return m_dialog->m_hWnd; }
    HWND Item(int id) const;
    QWidget* Widget(int id) const;
    QWidget* DialogWidget() const;
    void ShowAndActivate();
    void TearDown() override;

    testsupport::TempWindowsDir m_home;
    std::unique_ptr<CRecordingDialog> m_dialog;
};

} // namespace uitest
