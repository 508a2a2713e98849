// CAboutDialog: the About box (template 400), the program's version and a way to its
// licence in the help file.
#pragma once

#include "platform/ui/Dialog.h"

class CAboutDialog : public CDialog {
public:
    // No parent of its own: the platform makes the main window its owner.
    CAboutDialog();
    ~CAboutDialog() override;

protected:
    // Copyright opens help topic 3 and leaves the box open.
    BOOL OnCommand(UINT id, UINT notifyCode) override;
};
