// COptionsDialog: the seven on/off page options of a setup as check boxes (template 600).
// It edits the setup it is given and writes it only on OK.
#pragma once

#include "platform/ui/Dialog.h"

class CPrintSetup;

class COptionsDialog : public CDialog {
public:
    COptionsDialog(CWnd* parent, CPrintSetup* setup);
    ~COptionsDialog() override;

    CPrintSetup* m_pSetup;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(UINT id, UINT notifyCode) override;

private:
    void OnHelp();
};
