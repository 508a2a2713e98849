#include "ui/AboutDialog.h"

#include "platform/ui/App.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/Messages.h"
#include "resources/resdef.h"

namespace {

constexpr DWORD kAboutHelpTopic = 3;

} // namespace

CAboutDialog::CAboutDialog() : CDialog(IDD_ABOUT, nullptr) {}

CAboutDialog::~CAboutDialog() = default;

BOOL CAboutDialog::OnCommand(UINT id, UINT notifyCode) {
    if (id != IDC_COPYRIGHT || notifyCode != BN_CLICKED)
        return CDialog::OnCommand(id, notifyCode);
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(kAboutHelpTopic, HELP_CONTEXT);
    return TRUE;
}
