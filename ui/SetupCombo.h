// The list of stored setup names in a combo box (the main window's setup list and the
// Settings dialog's name box; both sort their entries themselves).
#pragma once

#include "platform/core/WinTypes.h"

class CProfile;

// Empties the combo box, then adds every setup name stored in profile.
void FillSetupCombo(CProfile& profile, HWND combo);
