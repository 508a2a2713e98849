/*
 * Answers a click on the licence control by asking for a help topic, and hands every other command
 * to the base dialog.
 */
#include "ui/AboutDialog.h"

#include "platform/ui/Messages.h"
#include "resources/resdef.h"
#include "ui/HelpRequest.h"

CAboutDialog::CAboutDialog() : CDialog(IDD_ABOUT, nullptr) {}

CAboutDialog::~CAboutDialog() = default;

BOOL CAboutDialog::OnCommand(UINT id, UINT notifyCode) {
    if (id != IDC_COPYRIGHT || notifyCode != BN_CLICKED)
        return CDialog::OnCommand(id, notifyCode);
    RequestHelp(kHelpAbout);
    return TRUE;
}
