#include "ui/SetupCombo.h"

#include "platform/ui/Window.h"
#include "settings/NamedSetups.h"

void FillSetupCombo(CProfile& profile, HWND combo) {
    std::unique_ptr<std::vector<std::string>> names = GetSetupNames(profile);
    SendMessage(combo, CB_RESETCONTENT);
    for (const std::string& name : *names)
        SendMessage(combo, CB_ADDSTRING, 0, LPARAM(name.c_str()));
}
