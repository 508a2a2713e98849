// CSettingsDialog: the Settings dialog (template 200), where a print setup is edited and
// the stored setups are saved, deleted and made the start-up setup. It edits a working
// copy of the caller's setup and hands it back only on OK; Save, Delete and Default act
// on the profile at once, whatever button closes the dialog later.
#pragma once

#include "platform/ui/Dialog.h"
#include "settings/PrintSetup.h"

class CSettingsDialog : public CDialog {
public:
    // With no parent the application's main window owns the dialog.
    explicit CSettingsDialog(CWnd* parent = nullptr);
    ~CSettingsDialog() override;

    // Shows m_setup in the controls.
    void ShowSetup();
    // Copies the controls into m_setup; always 1.
    BOOL ReadControls();

    CPrintSetup* m_pSetup = nullptr; // the caller's; written only by OK
    CPrintSetup m_setup;             // the working copy

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(UINT id, UINT notifyCode) override;

private:
    void OnSetupSelected();
    void OnHelp();
    // FALSE when nothing was saved (no name, or the profile could not be written).
    BOOL OnSave();
    void OnDelete();
    void OnDefault();
    void OnPrinter();
    void OnFont();
    void OnMargins();
    void OnOptions();
    void OnTwoUp();
    void OnFourUp();
    void ApplyPreset(int16_t pagesWide, int16_t pagesHigh, BOOL landscape);
    std::string NameFieldText() const;
    // Tells the user that the profile could not be written, and why: "Cannot ACTION the
    // setting in FILE: REASON."
    void ShowWriteError(const char* action);
};

// Runs the Settings dialog modally on setup, owned by the application's main window:
// IDOK (1) when the edited setup was handed back, IDCANCEL (2) otherwise.
int16_t EditSetup(CPrintSetup& setup);
