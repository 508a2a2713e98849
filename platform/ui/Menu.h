// The system menu of a top-level window.
//
// It opens with Alt+Space or a right click on the window and holds "&Restore",
// "Mi&nimize" (with a minimize box) and "&Close", then what the program appends.
// Choosing an item sends WM_SYSCOMMAND with its ID: SC_RESTORE and SC_MINIMIZE act on the
// window, SC_CLOSE sends WM_CLOSE (default handling in each case).
#pragma once

#include "platform/core/WinTypes.h"

class CMenuData;
using HMENU = CMenuData*;

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

// The window's system menu, owned by the window. With revert TRUE the menu goes back to
// its standard items and the result is null.
HMENU GetSystemMenu(HWND window, BOOL revert);
// text (UTF-8, "&" marks the mnemonic) is ignored for a separator.
BOOL AppendMenu(HMENU menu, UINT flags, UINT id, const char* text);
int16_t GetMenuItemCount(HMENU menu);
// 0 for a separator, 0xFFFF for a position that does not exist.
UINT GetMenuItemID(HMENU menu, int16_t position);
// Copies the item's text (by ID, or by position with MF_BYPOSITION) into buffer; returns
// its length, 0 when there is no such item.
int16_t GetMenuString(HMENU menu, UINT item, char* buffer, int16_t size, UINT flags);
