#include "ui/SettingsDialog.h"

#include "engine/PrintDevice.h"
#include "platform/ui/App.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DialogItems.h"
#include "platform/ui/MessageBox.h"
#include "resources/resdef.h"
#include "settings/NamedSetups.h"
#include "settings/Profile.h"
#include "ui/HelpRequest.h"
#include "ui/MarginsDialog.h"
#include "ui/OptionsDialog.h"
#include "ui/SetupCombo.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

struct CNumberField {
    int control;
    int16_t CPrintSetup::*value;
};

// In the order in which they are shown and read.
constexpr CNumberField kNumberFields[] = {
    {IDC_WIDE, &CPrintSetup::PagesWide},     {IDC_HIGH, &CPrintSetup::PagesHigh},
    {IDC_CHARS, &CPrintSetup::CharsPerLine}, {IDC_LINES, &CPrintSetup::LinesPerPage},
    {IDC_TABS, &CPrintSetup::TabSize},
};

} // namespace

CSettingsDialog::CSettingsDialog(CWnd* parent) : CDialog(IDD_SETTINGS, parent) {}

CSettingsDialog::~CSettingsDialog() = default;

std::string CSettingsDialog::NameFieldText() const {
    return ::GetDlgItemString(m_hWnd, IDC_SETUP);
}

void CSettingsDialog::ShowSetup() {
    SetDlgItemText(IDC_SETUP, m_setup.SetupName.c_str());
    for (const CNumberField& field : kNumberFields)
        SetDlgItemInt(field.control, UINT(m_setup.*field.value), TRUE);
    if (!m_setup.Printer.Landscape) {
        SendDlgItemMessage(IDC_LANDSCAPE, BM_SETCHECK, BST_UNCHECKED);
        SendDlgItemMessage(IDC_PORTRAIT, BM_SETCHECK, BST_CHECKED);
    } else {
        SendDlgItemMessage(IDC_PORTRAIT, BM_SETCHECK, BST_UNCHECKED);
        SendDlgItemMessage(IDC_LANDSCAPE, BM_SETCHECK, BST_CHECKED);
    }
    SetDlgItemText(IDC_PRINTER_NAME, m_setup.Printer.Description().c_str());
    SetDlgItemText(IDC_FONT_NAME, m_setup.Family.c_str());
}

BOOL CSettingsDialog::ReadControls() {
    m_setup.SetupName = NameFieldText();
    // Text that is no 16-bit number reads as 0; no range is checked here.
    for (const CNumberField& field : kNumberFields)
        m_setup.*field.value = int16_t(GetDlgItemInt(field.control, nullptr, TRUE));
    m_setup.Printer.Landscape = BOOL(SendDlgItemMessage(IDC_LANDSCAPE, BM_GETCHECK));
    return TRUE;
}

BOOL CSettingsDialog::OnInitDialog() {
    m_setup = *m_pSetup;
    FillSetupCombo(g_appProfile, GetDlgItem(IDC_SETUP));
    ShowSetup();
    return TRUE;
}

BOOL CSettingsDialog::OnCommand(UINT id, UINT notifyCode) {
    if (id == UINT(IDC_SETUP)) {
        if (notifyCode == CBN_SELCHANGE)
            OnSetupSelected();
        return TRUE;
    }
    if (notifyCode != BN_CLICKED)
        return CDialog::OnCommand(id, notifyCode);
    switch (id) {
    case IDC_HELP:
        OnHelp();
        return TRUE;
    case IDC_SAVE:
        OnSave();
        return TRUE;
    case IDC_DELETE:
        OnDelete();
        return TRUE;
    case IDC_DEFAULT:
        OnDefault();
        return TRUE;
    case IDC_PRINTER:
        OnPrinter();
        return TRUE;
    case IDC_FONT:
        OnFont();
        return TRUE;
    case IDC_MARGINS:
        OnMargins();
        return TRUE;
    case IDC_OPTIONS:
        OnOptions();
        return TRUE;
    case IDC_TWO_UP:
        OnTwoUp();
        return TRUE;
    case IDC_FOUR_UP:
        OnFourUp();
        return TRUE;
    default:
        return CDialog::OnCommand(id, notifyCode);
    }
}

void CSettingsDialog::OnSetupSelected() {
    auto index = WPARAM(SendDlgItemMessage(IDC_SETUP, CB_GETCURSEL));
    if (LRESULT(index) == CB_ERR)
        return;
    // The entry's own text: the edit field may not show the new selection yet.
    LRESULT length = SendDlgItemMessage(IDC_SETUP, CB_GETLBTEXTLEN, index);
    if (length == CB_ERR)
        return;
    std::string name(size_t(length) + 1, '\0');
    LRESULT copied = SendDlgItemMessage(IDC_SETUP, CB_GETLBTEXT, index, LPARAM(name.data()));
    name.resize(copied == CB_ERR ? 0 : size_t(copied));
    // What was typed since the last Save is given up for the stored values.
    m_setup.Load(g_appProfile, name);
    ShowSetup();
}

void CSettingsDialog::OnHelp() {
    RequestHelp(kHelpSettings);
}

BOOL CSettingsDialog::OnSave() {
    ReadControls();
    // A name of blanks only is no name: the profile keeps no blanks around names.
    if (StoredSetupName(m_setup.SetupName).empty()) {
        MessageBox("Cannot save with no setting name.", AfxGetAppName(), MB_OK);
        return FALSE;
    }
    // A save that fails leaves the profile, the list and the typed name as they were.
    if (!m_setup.Save(g_appProfile, m_setup.SetupName)) {
        ShowWriteError("save");
        return FALSE;
    }
    FillSetupCombo(g_appProfile, GetDlgItem(IDC_SETUP));
    // The name as it was saved and listed.
    SendDlgItemMessage(IDC_SETUP, CB_SELECTSTRING, WPARAM(-1), LPARAM(m_setup.SetupName.c_str()));
    return TRUE;
}

void CSettingsDialog::ShowWriteError(const char* action) {
    int error = g_appProfile.WriteError();
    std::string text = std::string("Cannot ") + action + " the setting in " + g_appProfile.Path() +
                       ": " + std::strerror(error != 0 ? error : EIO) + ".";
    MessageBox(text.c_str(), AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
}

void CSettingsDialog::OnDelete() {
    std::string name = NameFieldText();
    // A delete that fails leaves the list and the name as they were.
    if (!DeleteSetup(g_appProfile, name)) {
        ShowWriteError("delete");
        return;
    }
    // The shown values stay: a later Save stores them again under whatever name is typed.
    FillSetupCombo(g_appProfile, GetDlgItem(IDC_SETUP));
}

void CSettingsDialog::OnDefault() {
    std::string name = StoredSetupName(NameFieldText());
    if (name.empty())
        return;
    if (!IsSetupListed(g_appProfile, name) && !OnSave())
        return;
    if (!SetStartupSetupName(g_appProfile, name))
        ShowWriteError("save");
}

void CSettingsDialog::OnPrinter() {
    ReadControls();
    m_setup.Printer.PrinterSetup(m_hWnd);
    ShowSetup();
}

void CSettingsDialog::OnFont() {
    CPrintDevice device;
    // The driver of a print server may wait on the server for the device's settings.
    RunWithoutFreezing([&] { m_setup.Printer.CreatePrinterIC(device); });

    LOGFONT font{};
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = ANSI_CHARSET;
    font.lfPitchAndFamily = FIXED_PITCH;
    // A face name holds 31 characters; a longer family (only a hand-edited profile has
    // one) is cut there, on a character boundary, and the dialog then offers the face
    // that name finds.
    SetFaceName(font, m_setup.Family);

    CHOOSEFONT choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = m_hWnd;
    choose.hDC = device.Handle();
    choose.lpLogFont = &font;
    choose.Flags = CF_PRINTERFONTS | CF_ENABLETEMPLATE | CF_INITTOLOGFONTSTRUCT | CF_ANSIONLY |
                   CF_FIXEDPITCHONLY | CF_NOSTYLESEL | CF_NOSIZESEL;
    choose.nTemplateId = IDD_FONT;
    if (ChooseFont(&choose)) {
        m_setup.Family = font.lfFaceName;
        SetDlgItemText(IDC_FONT_NAME, m_setup.Family.c_str());
    }
    // The information context goes with device, at the end of this handler.
}

void CSettingsDialog::OnMargins() {
    CMarginsDialog dialog(this, &m_setup);
    dialog.DoModal();
}

void CSettingsDialog::OnOptions() {
    COptionsDialog dialog(this, &m_setup);
    dialog.DoModal();
}

void CSettingsDialog::ApplyPreset(int16_t pagesWide, int16_t pagesHigh, BOOL landscape) {
    // What was typed in the other fields stays.
    ReadControls();
    m_setup.PagesWide = pagesWide;
    m_setup.PagesHigh = pagesHigh;
    m_setup.Printer.Landscape = landscape;
    ShowSetup();
}

void CSettingsDialog::OnTwoUp() {
    ApplyPreset(2, 1, TRUE);
}

void CSettingsDialog::OnFourUp() {
    ApplyPreset(2, 2, FALSE);
}

void CSettingsDialog::OnOK() {
    ReadControls();
    *m_pSetup = m_setup;
    EndDialog(IDOK);
}

void CSettingsDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

int16_t EditSetup(CPrintSetup& setup) {
    CSettingsDialog dialog;
    dialog.m_pSetup = &setup;
    return int16_t(dialog.DoModal());
}
