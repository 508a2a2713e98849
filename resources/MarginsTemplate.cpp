// Template 500: the Margins dialog. Layout in dialog units, in tab order.
#include "resources/Resources.h"
#include "resources/resdef.h"

namespace {

using namespace dlg;

// One style for all six fields. It leaves out ES_NUMBER, so that a decimal point can be typed, as
// in 0.5; the field itself rejects no other characters either.
constexpr DWORD kInchField = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// The rows are 16 units apart: field n, counted from 0, is at y = 5 + 16 * n, so the last is at
// 85, and its labels are 2 units lower to line up with the text in the field. The "inches" labels
// come after all the fields, so each field directly follows its own caption.
const CDialogItem kMarginsItems[] = {
    RText("Left and Right:", IDC_HMARGIN_LABEL, 8, 7, 63, 8),
    EditText(IDC_HMARGIN, 78, 5, 32, 12, kInchField),
    RText("Top and Bottom:", IDC_VMARGIN_LABEL, 8, 23, 63, 8),
    EditText(IDC_VMARGIN, 78, 21, 32, 12, kInchField),
    RText("Horizontal offset:", IDC_HOFFSET_LABEL, 8, 39, 63, 8),
    EditText(IDC_HOFFSET, 78, 37, 32, 12, kInchField),
    RText("Vertical offset:", IDC_VOFFSET_LABEL, 8, 55, 63, 8),
    EditText(IDC_VOFFSET, 78, 53, 32, 12, kInchField),
    RText("Horizontal gutter:", IDC_HGUTTER_LABEL, 8, 71, 63, 8),
    EditText(IDC_HGUTTER, 78, 69, 32, 12, kInchField),
    RText("Vertical gutter:", IDC_VGUTTER_LABEL, 8, 87, 63, 8),
    EditText(IDC_VGUTTER, 78, 85, 32, 12, kInchField),
    LText("inches", IDC_INCHES1, 119, 7, 28, 8),
    LText("inches", IDC_INCHES2, 119, 23, 28, 8),
    LText("inches", IDC_INCHES3, 119, 39, 28, 8),
    LText("inches", IDC_INCHES4, 119, 55, 28, 8),
    LText("inches", IDC_INCHES5, 119, 71, 28, 8),
    LText("inches", IDC_INCHES6, 119, 87, 28, 8),
    PushButton("&Ok", IDC_OK, 8, 104, 40, 14),
    PushButton("&Cancel", IDC_CANCEL, 58, 104, 40, 14),
    PushButton("&Help", IDC_HELP, 108, 104, 40, 14),
};

} // namespace

// The buttons end at y = 118, 3 units above the bottom edge, so another row needs a taller dialog.
const CDialogTemplate g_marginsDialogTemplate = {DS_MODALFRAME | WS_POPUP | WS_VISIBLE |
                                                     WS_CAPTION | WS_SYSMENU,
                                                 82,
                                                 38,
                                                 157,
                                                 121,
                                                 "Margins",
                                                 8,
                                                 "MS Sans Serif",
                                                 kMarginsItems};
