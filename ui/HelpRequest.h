// Help requests of the program's windows: the application object's WinHelp on the
// program's help file.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/ui/HelpViewer.h"

// The help topics of the windows: the main window's (F1), the About box's licence, and
// those of the dialogs with a Help button.
constexpr DWORD kHelpMain = 1;
constexpr DWORD kHelpSettings = 2;
constexpr DWORD kHelpAbout = 3;
constexpr DWORD kHelpMargins = 4;
constexpr DWORD kHelpOptions = 5;

void RequestHelp(DWORD topic, UINT command = HELP_CONTEXT);
