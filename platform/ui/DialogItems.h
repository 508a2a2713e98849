// The controls of a dialog, by ID: their texts, numbers and check states.
#pragma once

#include "platform/ui/Window.h"

#include <string>

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
BOOL SetDlgItemText(HWND dialog, int id, const char* text);
int GetDlgItemText(HWND dialog, int id, char* buffer, int size);
// The control's whole text, however long; empty when the dialog has no such control.
std::string GetDlgItemString(HWND dialog, int id);
// Decimal conversion in 16 bits: signed values -32768 to 32767, unsigned 0 to 65535.
// GetDlgItemInt takes blanks, an optional sign ("-" only when signed), decimal digits
// and trailing blanks; anything else, or a number out of range, gives 0 with
// *translated (when not null) FALSE.
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks button check and unchecks every other button whose ID lies in first..last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
