// The Settings dialog, which edits a print setup and the stored setups.
#pragma once

#include "platform/core/WinTypes.h"

class CPrintSetup;

// Runs the Settings dialog modally on setup; IDOK when the edited setup was handed back,
// IDCANCEL otherwise. With no parent the application's main window owns it.
int EditSetup(CPrintSetup& setup, HWND parent);
