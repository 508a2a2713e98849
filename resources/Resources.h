// The program's dialog templates and its icon, as data the window layer builds from.
#pragma once

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Icon.h"

#include <cstddef>

// Template 100: the main window with its print queue.
extern const CDialogTemplate g_mainDialogTemplate;
// Template 200: the Settings dialog.
extern const CDialogTemplate g_settingsDialogTemplate;
// Template 300: the reduced font dialog the Settings dialog's Font... runs.
extern const CDialogTemplate g_fontDialogTemplate;
// Template 400: the About box.
extern const CDialogTemplate g_aboutDialogTemplate;
// Template 500: the Margins dialog.
extern const CDialogTemplate g_marginsDialogTemplate;
// Template 600: the Options dialog.
extern const CDialogTemplate g_optionsDialogTemplate;

// Icon 1001 as encoded PNG bytes (generated from quorvel-icon.png at build time).
extern const unsigned char g_programIconPng[];
extern const size_t g_programIconPngSize;

// Registers every template and icon of the program with the window layer. Called once at
// start-up, before the first dialog is created; calling it again changes nothing.
void RegisterResources();
