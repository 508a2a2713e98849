// CMarginsDialog: the sheet's margins, offsets and gutters of a setup, in inches with two
// decimals (template 500). It edits the setup it is given and writes it only on OK.
#pragma once

#include "platform/ui/Dialog.h"
#include "ui/DecimalEdit.h"

class CPrintSetup;

class CMarginsDialog : public CDialog {
public:
    CMarginsDialog(CWnd* parent, CPrintSetup* setup);
    ~CMarginsDialog() override;

    // Left and Right, Top and Bottom, the two offsets (which take a sign), the two gutters.
    CDecimalEdit m_edits[6];
    CPrintSetup* m_pSetup;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(UINT id, UINT notifyCode) override;

private:
    void OnHelp();
};
