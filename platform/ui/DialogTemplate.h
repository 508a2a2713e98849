// Dialog templates and icons as data, found by numeric ID in the tables the program
// registers at start.
//
// A template gives the dialog's style, position and size in dialog units, caption and
// font, and its controls in tab order. One horizontal dialog unit is a quarter of the
// dialog font's average character width, one vertical unit an eighth of its height; the
// 8-point "MS Sans Serif" and "Helv" of the templates map to the desktop's sans-serif
// face. A dialog's cx and cy are its client area. A control is shown only when its style
// has WS_VISIBLE, a dialog on creation only when its style has WS_VISIBLE (a modal
// dialog is always shown). The builders in namespace dlg add the defaults of the resource
// compiler's statements (WS_CHILD | WS_VISIBLE, tab stops, group starts), so that
//     dlg::LText("Se&tup:", 106, 9, 9, 24, 8)
//     dlg::DefPushButton("&Print!", 101, 219, 52, 41, 14)
// read like the resource script.
#pragma once

#include "platform/ui/WindowStyles.h"

#include <cstddef>
#include <span>

// Control classes
inline constexpr const char* WC_BUTTON = "BUTTON";
inline constexpr const char* WC_EDIT = "EDIT";
inline constexpr const char* WC_STATIC = "STATIC";
inline constexpr const char* WC_LISTBOX = "LISTBOX";
inline constexpr const char* WC_COMBOBOX = "COMBOBOX";

struct CDialogItem {
    const char* className; // one of the WC_ names, letter case ignored
    int id;
    const char* text; // UTF-8; "&" marks the mnemonic, "&&" is a literal "&"
    DWORD style;
    int16_t x;
    int16_t y;
    int16_t cx;
    int16_t cy;
};

struct CDialogTemplate {
    DWORD style;
    int16_t x;
    int16_t y;
    int16_t cx;
    int16_t cy;
    const char* caption;
    int16_t pointSize;
    const char* faceName;
    std::span<const CDialogItem> items;
};

struct CDialogResource {
    UINT id;
    const CDialogTemplate* dialog;
};

// Adds templates to the table; an ID registered again replaces the earlier entry. The
// table is not copied: it must outlive its use (static data).
void RegisterDialogTemplates(std::span<const CDialogResource> dialogs);
// Null when no template has that ID.
const CDialogTemplate* FindDialogTemplate(UINT id);

namespace dlg {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

constexpr CDialogItem Control(const char* text, int id, const char* className, DWORD style,
                              int16_t x, int16_t y, int16_t cx, int16_t cy) {
    return {className, id, text, kChild | style, x, y, cx, cy};
}
constexpr CDialogItem LText(const char* text, int id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                            DWORD style = 0) {
    return {WC_STATIC, id, text, kChild | SS_LEFT | WS_GROUP | style, x, y, cx, cy};
}
constexpr CDialogItem CText(const char* text, int id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                            DWORD style = 0) {
    return {WC_STATIC, id, text, kChild | SS_CENTER | WS_GROUP | style, x, y, cx, cy};
}
constexpr CDialogItem RText(const char* text, int id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                            DWORD style = 0) {
    return {WC_STATIC, id, text, kChild | SS_RIGHT | WS_GROUP | style, x, y, cx, cy};
}
constexpr CDialogItem PushButton(const char* text, int id, int16_t x, int16_t y, int16_t cx,
                                 int16_t cy, DWORD style = 0) {
    return {WC_BUTTON, id, text, kChild | BS_PUSHBUTTON | WS_TABSTOP | style, x, y, cx, cy};
}
constexpr CDialogItem DefPushButton(const char* text, int id, int16_t x, int16_t y, int16_t cx,
                                    int16_t cy, DWORD style = 0) {
    return {WC_BUTTON, id, text, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | style, x, y, cx, cy};
}
constexpr CDialogItem CheckBox(const char* text, int id, int16_t x, int16_t y, int16_t cx,
                               int16_t cy, DWORD style = 0) {
    return {WC_BUTTON, id, text, kChild | BS_CHECKBOX | WS_TABSTOP | style, x, y, cx, cy};
}
constexpr CDialogItem AutoCheckBox(const char* text, int id, int16_t x, int16_t y, int16_t cx,
                                   int16_t cy, DWORD style = 0) {
    return {WC_BUTTON, id, text, kChild | BS_AUTOCHECKBOX | WS_TABSTOP | style, x, y, cx, cy};
}
constexpr CDialogItem AutoRadioButton(const char* text, int id, int16_t x, int16_t y, int16_t cx,
                                      int16_t cy, DWORD style = 0) {
    return {WC_BUTTON, id, text, kChild | BS_AUTORADIOBUTTON | WS_TABSTOP | style, x, y, cx, cy};
}
constexpr CDialogItem GroupBox(const char* text, int id, int16_t x, int16_t y, int16_t cx,
                               int16_t cy, DWORD style = 0) {
    return {WC_BUTTON, id, text, kChild | BS_GROUPBOX | style, x, y, cx, cy};
}
constexpr CDialogItem EditText(int id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                               DWORD style = ES_LEFT | WS_BORDER | WS_TABSTOP) {
    return {WC_EDIT, id, "", kChild | style, x, y, cx, cy};
}
constexpr CDialogItem ListBox(int id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                              DWORD style = LBS_NOTIFY | WS_BORDER) {
    return {WC_LISTBOX, id, "", kChild | style, x, y, cx, cy};
}
constexpr CDialogItem ComboBox(int id, int16_t x, int16_t y, int16_t cx, int16_t cy,
                               DWORD style = CBS_SIMPLE | WS_TABSTOP) {
    return {WC_COMBOBOX, id, "", kChild | style, x, y, cx, cy};
}

} // namespace dlg
