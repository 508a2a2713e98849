// Template 200: the Settings dialog (Print Settings). Layout in dialog units, in tab order.
#include "resources/Resources.h"
#include "resources/resdef.h"

namespace {

using namespace dlg;

// Shared by the five number fields. There is no ES_NUMBER in it, so the fields take any characters
// and the code that reads them has to cope with that.
constexpr DWORD kNumberField = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// The order here is the tab order, not the order on the screen: a caption such as "Lines per page"
// stands to the right of its field but is listed before it. WS_GROUP on Portrait and on the
// printer button encloses the two radio buttons, so that choosing one clears the other and the
// arrow keys stay between them. The setup box is CBS_DROPDOWN, so a new name can be typed, while
// the main window's box with the same ID only lets one be picked.
const CDialogItem kSettingsItems[] = {
    GroupBox("Setup &Name", IDC_NAME_GROUP, 7, 2, 180, 52),
    ComboBox(IDC_SETUP, 12, 15, 169, 59, CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP),
    PushButton("&Save", IDC_SAVE, 27, 34, 40, 14),
    PushButton("&Delete", IDC_DELETE, 77, 34, 40, 14),
    PushButton("Defaul&t", IDC_DEFAULT, 127, 34, 40, 14),
    GroupBox("&Page Settings", IDC_PAGE_GROUP, 7, 58, 90, 112),
    LText("Lines per page", IDC_LINES_LABEL, 38, 73, 55, 8),
    EditText(IDC_LINES, 12, 71, 20, 12, kNumberField),
    LText("Chars per line", IDC_CHARS_LABEL, 38, 90, 55, 8),
    EditText(IDC_CHARS, 12, 88, 20, 12, kNumberField),
    LText("Space tab stops", IDC_TABS_LABEL, 38, 107, 55, 8),
    EditText(IDC_TABS, 12, 105, 20, 12, kNumberField),
    PushButton("&Margins...", IDC_MARGINS, 24, 126, 55, 14),
    PushButton("Optio&ns...", IDC_OPTIONS, 24, 148, 55, 14),
    GroupBox("&Layout", IDC_LAYOUT_GROUP, 107, 58, 80, 112),
    LText("Pages wide", IDC_WIDE_LABEL, 139, 73, 45, 8),
    EditText(IDC_WIDE, 112, 71, 20, 12, kNumberField),
    LText("Pages high", IDC_HIGH_LABEL, 139, 90, 45, 8),
    EditText(IDC_HIGH, 112, 88, 20, 12, kNumberField),
    PushButton("&2 up", IDC_TWO_UP, 117, 109, 22, 14, WS_GROUP),
    PushButton("&4 up", IDC_FOUR_UP, 150, 109, 22, 14),
    AutoRadioButton("Portrait", IDC_PORTRAIT, 121, 132, 50, 10, WS_GROUP),
    AutoRadioButton("Landscape", IDC_LANDSCAPE, 121, 148, 50, 10),
    PushButton("P&rinter...", IDC_PRINTER, 9, 176, 40, 14, WS_GROUP),
    LText("Text", IDC_PRINTER_NAME, 63, 180, 119, 8),
    PushButton("&Font...", IDC_FONT, 9, 197, 40, 14, WS_GROUP),
    LText("Text", IDC_FONT_NAME, 63, 200, 119, 8),
    PushButton("&Ok", IDC_OK, 27, 219, 40, 14, WS_GROUP),
    PushButton("&Cancel", IDC_CANCEL, 77, 219, 40, 14),
    PushButton("&Help", IDC_HELP, 127, 219, 40, 14),
};

} // namespace

// The group boxes end at x = 187 and the bottom buttons at y = 233, which leaves margins of 8 and
// 7 units inside 195 by 240.
const CDialogTemplate g_settingsDialogTemplate = {DS_MODALFRAME | WS_POPUP | WS_VISIBLE |
                                                      WS_CAPTION | WS_SYSMENU,
                                                  74,
                                                  20,
                                                  195,
                                                  240,
                                                  "Print Settings",
                                                  8,
                                                  "MS Sans Serif",
                                                  kSettingsItems};
