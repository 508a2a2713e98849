// Windows, dialogs and their controls, by HWND.
//
// Every message to a window goes through SendMessage: to the window object that created
// or took over the window (platform/ui/Wnd.h) when there is one, else straight to the
// window's own default handling. Texts are UTF-8, the encoding of file names here; a
// text copied into a buffer of size n is cut to at most n - 1 bytes on a character
// boundary and always ends with a NUL. A handle of a destroyed window is refused by
// every call (it returns 0 or FALSE).
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/print/Gdi.h"
#include "platform/ui/Messages.h"
#include "platform/ui/SystemColors.h"

struct CIconObject;
using HICON = CIconObject*; // platform/ui/Icon.h

// ShowWindow commands
constexpr int16_t SW_HIDE = 0;
constexpr int16_t SW_SHOWNORMAL = 1;
constexpr int16_t SW_NORMAL = 1;
constexpr int16_t SW_SHOWMINIMIZED = 2;
constexpr int16_t SW_SHOWMAXIMIZED = 3;
constexpr int16_t SW_MAXIMIZE = 3;
constexpr int16_t SW_SHOWNOACTIVATE = 4;
constexpr int16_t SW_SHOW = 5;
constexpr int16_t SW_MINIMIZE = 6;
constexpr int16_t SW_SHOWMINNOACTIVE = 7;
constexpr int16_t SW_SHOWNA = 8;
constexpr int16_t SW_RESTORE = 9;

// Messages, sent at once (PostMessage, which queues them, is the message loop's: App.h).
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
// The window's own handling of a message, bypassing its window object.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Windows
BOOL IsWindow(HWND window);
// Sends WM_DESTROY to the window and then to its children, WM_NCDESTROY to the children
// and then to the window; window objects are detached and get PostNcDestroy.
BOOL DestroyWindow(HWND window);
// Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int16_t command);
BOOL IsIconic(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL IsWindowEnabled(HWND window);
// Returns whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
HWND GetParent(HWND window);
HWND SetFocus(HWND window);
HWND GetFocus();
DWORD GetWindowStyle(HWND window);
BOOL SetWindowText(HWND window, const char* text);
int GetWindowText(HWND window, char* buffer, int size);
int GetWindowTextLength(HWND window);
// Marks the rectangle (null: the whole client area) for repainting at the next turn of
// the message loop.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Paints what is marked at once.
BOOL UpdateWindow(HWND window);
BOOL GetClientRect(HWND window, RECT* rect);
// Converts a rectangle from the dialog's dialog units to pixels.
BOOL MapDialogRect(HWND dialog, RECT* rect);
HICON SetWindowIcon(HWND window, HICON icon);

// Painting. BeginPaint gives a screen device context (platform/print/DeviceContext.h) on the
// window while it handles WM_PAINT; EndPaint ends it.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
