// Making the controls of a dialog from its template.
#pragma once

#include "platform/ui/internal/PlatformWindow.h"

// A control of the dialog, as the template's item describes it.
HWND CreateControl(HWND dialog, const CDialogItem& item);
// Once every control exists: labels take the next control as their mnemonic's buddy.
void FinishControls(HWND dialog);
