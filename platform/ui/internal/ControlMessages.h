// The window procedure of the standard controls.
#pragma once

#include "platform/ui/internal/PlatformWindow.h"

LRESULT ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Unchecks the automatic radio buttons of the radio button's group but the button itself.
void UncheckGroupSiblings(HWND radio);
