#include "ui/SetupCombo.h"

#include "platform/ui/ListStrings.h"
#include "platform/ui/Window.h"
#include "settings/NamedSetups.h"

void FillSetupCombo(CProfile& profile, HWND combo) {
    std::unique_ptr<std::vector<std::string>> names = GetSetupNames(profile);
    SendMessage(combo, CB_RESETCONTENT);
    // In one step: thousands of names are sorted once, not each searched into place.
    AddListStrings(combo, *names);
}
