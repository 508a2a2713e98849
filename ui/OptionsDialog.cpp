/*
 * Ties each check box to one BOOL of the setup through a table, so that filling the boxes and
 * reading them back use the same pairs. The setup is reached through a plain pointer and must
 * outlive the dialog.
 */
#include "ui/OptionsDialog.h"

#include "platform/ui/MessageBox.h"
#include "resources/resdef.h"
#include "settings/PrintSetup.h"
#include "ui/HelpRequest.h"

namespace {

struct COptionBox {
    int control;
    // A pointer to member names the flag without an object, so one constant table serves whichever
    // setup the dialog was given.
    BOOL CPrintSetup::*flag;
};

// The order in which the boxes are set and read.
constexpr COptionBox kBoxes[] = {
    {IDC_HEADINGS, &CPrintSetup::Header},
    {IDC_LINE_NUMBERS, &CPrintSetup::LineNumbers},
    {IDC_FRAME_HEADINGS, &CPrintSetup::FrameHeader},
    {IDC_FRAME_PAGES, &CPrintSetup::FramePage},
    {IDC_FILE_TIME, &CPrintSetup::UseFileTime},
    {IDC_HEX_DUMP, &CPrintSetup::HexDump},
    {IDC_OEM_TO_ANSI, &CPrintSetup::XlateOemToAnsi},
    {IDC_HIGHLIGHT, &CPrintSetup::Highlight},
    {IDC_HIGHLIGHT_COLOUR, &CPrintSetup::HighlightColour},
};

} // namespace

COptionsDialog::COptionsDialog(CWnd* parent, CPrintSetup* setup)
    : CDialog(IDD_OPTIONS, parent), m_pSetup(setup) {}

COptionsDialog::~COptionsDialog() = default;

BOOL COptionsDialog::OnInitDialog() {
    for (const COptionBox& box : kBoxes)
        SendDlgItemMessage(box.control, BM_SETCHECK, WPARAM(UINT(m_pSetup->*box.flag)));
    return TRUE;
}

void COptionsDialog::OnOK() {
    // The flags are all stored before EndDialog reports IDOK, so a caller acting on that result
    // finds the setup complete.
    for (const COptionBox& box : kBoxes)
        m_pSetup->*box.flag = BOOL(SendDlgItemMessage(box.control, BM_GETCHECK));
    EndDialog(IDOK);
}

BOOL COptionsDialog::OnCommand(UINT id, UINT notifyCode) {
    if (id == UINT(IDC_HELP) && notifyCode == BN_CLICKED) {
        OnHelp();
        return TRUE;
    }
    return CDialog::OnCommand(id, notifyCode);
}

void COptionsDialog::OnHelp() {
    RequestHelp(kHelpOptions);
}
