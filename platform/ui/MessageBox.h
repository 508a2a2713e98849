// Message boxes.
//
// Without a display (Qt's offscreen platform) nobody could answer a message box: its
// caption and text go to standard error and it returns as if its default button had
// been pressed (IDOK for MB_OK). Tests that answer real boxes switch that off with
// SetMessageBoxMode(MessageBoxMode::Modal), or the environment variable
// QUORVEL_MESSAGE_BOXES=modal.
#pragma once

#include "platform/core/WinTypes.h"

// Buttons
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;
// Icons
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x00F0;
// Default button
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;
// Modality
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;

// Results (also the IDs of the standard dialog buttons)
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A modal box owned by owner (null: the application's main window). A null caption shows
// the application's name. Returns the ID of the button pressed.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

enum class MessageBoxMode {
    Automatic, // real boxes on a display, standard error without one
    Modal,     // always real modal boxes
};
void SetMessageBoxMode(MessageBoxMode mode);
