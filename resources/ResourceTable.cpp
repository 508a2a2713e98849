// The resource table: every dialog template and icon the program has, by ID.
#include "resources/Resources.h"
#include "resources/resdef.h"

namespace {

const CDialogResource kDialogs[] = {
    {IDD_MAIN, &g_mainDialogTemplate},       {IDD_SETTINGS, &g_settingsDialogTemplate},
    {IDD_FONT, &g_fontDialogTemplate},       {IDD_ABOUT, &g_aboutDialogTemplate},
    {IDD_MARGINS, &g_marginsDialogTemplate}, {IDD_OPTIONS, &g_optionsDialogTemplate},
};

const CIconResource kIcons[] = {
    {IDI_QUORVEL, nullptr, g_programIconPng, g_programIconPngSize},
};

} // namespace

void RegisterResources() {
    // Registering an icon again would free the loaded one, which windows may still show.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterDialogTemplates(kDialogs);
    RegisterIcons(kIcons);
}
