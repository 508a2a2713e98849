// Template 300: the font dialog, a reduced form of the platform's own. Only the face list
// and OK and Cancel show; the other controls carry the IDs the font dialog expects and
// stay hidden.
#include "resources/Resources.h"
#include "resources/resdef.h"

namespace {

using namespace dlg;

// Works on its own copy of the item, so a control keeps its text, ID and place and only loses its
// visibility.
constexpr CDialogItem Hidden(CDialogItem item) {
    item.style &= ~WS_VISIBLE;
    return item;
}

// CBS_HASSTRINGS makes the owner-drawn list keep the face names itself, which CBS_SORT needs to
// order them by text. CBS_SIMPLE keeps the list open under the edit field.
constexpr DWORD kFaceList = CBS_SIMPLE | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | CBS_SORT |
                            CBS_AUTOHSCROLL | CBS_DISABLENOSCROLL | WS_VSCROLL | WS_TABSTOP;
// Without CBS_SORT, entries stay in the order in which they are added.
constexpr DWORD kHiddenList = CBS_SIMPLE | CBS_DISABLENOSCROLL | WS_VSCROLL | WS_TABSTOP;

// Hidden controls lie under the visible ones: the style list, at 104 to 168 across and 13 to 67
// down, falls inside the face list, at 3 to 196 and 13 to 95. Showing one again therefore needs a
// new layout as well.
const CDialogItem kFontItems[] = {
    LText("&Font:", IDC_FONT_FACE_LABEL, 6, 3, 40, 9),
    ComboBox(IDC_FONT_FACE, 3, 13, 193, 82, kFaceList),
    Hidden(LText("Font St&yle:", IDC_FONT_STYLE_LABEL, 104, 3, 44, 9)),
    Hidden(ComboBox(IDC_FONT_STYLE, 104, 13, 64, 54, kHiddenList)),
    Hidden(LText("&Size:", IDC_FONT_SIZE_LABEL, 69, 7, 30, 9)),
    Hidden(ComboBox(IDC_FONT_SIZE, 69, 20, 32, 54, kHiddenList)),
    DefPushButton("OK", IDC_OK, 50, 97, 40, 14, WS_GROUP),
    PushButton("Cancel", IDC_CANCEL, 101, 97, 40, 14, WS_GROUP),
    Hidden(PushButton("&Apply", IDC_FONT_APPLY, 38, 47, 40, 14, WS_GROUP)),
    Hidden(PushButton("&Help", IDC_FONT_HELP, 87, 45, 40, 14, WS_GROUP)),
    Hidden(GroupBox("Effects", IDC_FONT_EFFECTS, 34, 27, 84, 34, WS_GROUP)),
    Hidden(AutoCheckBox("Stri&keout", IDC_FONT_STRIKEOUT, 42, 38, 49, 10)),
    Hidden(AutoCheckBox("&Underline", IDC_FONT_UNDERLINE, 39, 49, 51, 10)),
    Hidden(LText("&Color:", IDC_FONT_COLOR_LABEL, 66, 38, 30, 9)),
    Hidden(ComboBox(IDC_FONT_COLOR, 27, 20, 84, 23, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)),
    Hidden(GroupBox("Sample", IDC_FONT_SAMPLE_GROUP, 64, 17, 68, 49, WS_GROUP)),
    Hidden(LText("", IDC_FONT_SAMPLE_NOTE, 13, 33, 160, 20, SS_NOPREFIX)),
    Hidden(CText("AaBbYyZz", IDC_FONT_SAMPLE, 74, 27, 59, 37, SS_NOPREFIX)),
};

} // namespace

// Unlike the Settings, Margins and Options templates, this one carries no WS_VISIBLE, so showing
// the dialog is left to the code that runs it.
const CDialogTemplate g_fontDialogTemplate = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                              64,
                                              44,
                                              203,
                                              118,
                                              "Font",
                                              8,
                                              "Helv",
                                              kFontItems};
