// Driving windows from tests without including the toolkit: pictures of windows, keys,
// typing, clicks and drops as real input events, the open message box, the system menu
// and the help viewer. Test support only; the program does not link it.
#pragma once

#include "platform/core/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

struct CPixelImage {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels; // row by row from the top left
    COLORREF At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Paints the window (its client area) as it would appear on the screen.
BOOL RenderWindowToImage(HWND window, CPixelImage* image);
BOOL SaveWindowImage(HWND window, const char* pngPath);
// The same of the modal window open now: a dialog, a message box or the open-file dialog.
BOOL SaveModalWindowImage(const char* pngPath);

// The window system the program runs on: "offscreen", "xcb", "wayland".
std::string GetWindowSystemName();

// Handles every event that waits, then deletes what was scheduled for deletion.
void ProcessPendingMessages();
// Handles events until condition() holds or timeoutMs have passed; returns condition().
bool WaitForCondition(const std::function<bool()>& condition, int timeoutMs = 10000);
// Runs action from whatever event loop runs after delayMs (a modal loop included).
void RunLater(int delayMs, std::function<void()> action);

constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_F4 = 0x73;
// Letters and digits are their ASCII capitals and digits.

constexpr UINT KEY_SHIFT = 0x1;
constexpr UINT KEY_CONTROL = 0x2;
constexpr UINT KEY_ALT = 0x4;

// A key pressed and released: on the control, or on the focused control of a dialog.
void SimulateKey(HWND window, UINT virtualKey, UINT modifiers = 0);
// Characters typed into the control (or the dialog's focused control), one key each.
void SimulateTyping(HWND window, const char* text);
// The modal dialog whose run is the innermost now, or null.
HWND GetTopModalDialog();
// A left click in the middle of the control.
void SimulateClick(HWND control);
// A left click on an entry of a list box or of a combo box's list.
void SimulateListClick(HWND control, int index);
// A drop of URLs ("file:///...", "http://...") on the window.
void SimulateFileDrop(HWND window, const std::vector<std::string>& urls);

// What a person reads in a label, button, edit field or combo box, and in the entries of
// a list box: the text the control shows, in UTF-8 (the invisible marks that keep bytes
// beyond UTF-8 left out).
std::string GetShownText(HWND control);
// The tooltip the control shows when the pointer rests on it, empty for none.
std::string GetToolTipText(HWND control);
std::vector<std::string> GetShownEntries(HWND list);

// The message box open now (MessageBoxMode::Modal): its text, and pressing its button id.
bool IsMessageBoxOpen();
std::string GetMessageBoxText();
std::string GetMessageBoxCaption();
BOOL AnswerMessageBox(int id);

// The open system menu: its items' texts ("-" for a separator), and choosing one.
bool IsSystemMenuOpen();
std::vector<std::string> GetSystemMenuItems();
BOOL ChooseSystemMenuItem(const char* text);

bool IsHelpViewerOpen();
std::string GetHelpViewerTitle();
// The topic anchor the viewer was opened at ("topic3"), empty for none.
std::string GetHelpViewerTopic();

// The open-file dialog open now (the toolkit's widget dialog, as on the offscreen
// platform): what it shows, typing a name into its name box, choosing a type, and
// pressing its buttons (IDOK: Open, FALSE while Open is disabled; IDCANCEL: Cancel).
struct CFileDialogView {
    std::string title;
    std::vector<std::string> types; // its list of types, as shown
    std::string chosenType;
    std::string folder;   // the folder it shows
    std::string fileName; // the text of its name box
    // The files it lists under the chosen type, sorted; folders left out. The folder is
    // read in the background: wait for the list when it matters.
    std::vector<std::string> files;
    bool canConfirm = false; // Open is enabled
};
bool IsFileDialogOpen();
BOOL GetFileDialogView(CFileDialogView* view);
// "\r" in name presses Enter there.
BOOL TypeFileDialogName(const char* name);
BOOL ChooseFileDialogType(int index);
BOOL AnswerFileDialog(int id);
