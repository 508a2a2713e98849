// The controls of a dialog, by ID.
#include "platform/ui/DialogItems.h"
#include "platform/ui/internal/PlatformWindow.h"

#include <algorithm>
#include <cstdio>
#include <string>

// Reaches a dialog's controls by ID and reads or changes their text, numbers and check marks. The
// lookup scans the dialog's direct children in order, so the first live control wins when an ID
// occurs twice, and a missing one gives null. The other functions that take an ID, apart from
// CheckRadioButton, build on this lookup and then use window messages or the window text calls.
// The number functions convert to and from that text, and no state is kept here.
HWND GetDlgItem(HWND dialog, int id) {
    if (!IsWindow(dialog))
        return nullptr;
    for (HWND control : dialog->m_children)
        if (control->m_id == id && IsWindow(control))
            return control;
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    return IsWindow(control) ? control->m_id : 0;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(GetDlgItem(dialog, id), message, wParam, lParam);
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
    return SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
    return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}

std::string GetDlgItemString(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    const int length = GetWindowTextLength(item);
    if (length <= 0)
        return "";
    // One character more than the text, for the terminator; the resize then cuts the string to the
    // length really copied.
    std::string text(size_t(length) + 1, '\0');
    text.resize(size_t(GetWindowText(item, text.data(), int(text.size()))));
    return text;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    char text[16];
    // Only the low 16 bits count when signed, so 65535 is written as "-1".
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", int(int16_t(value)));
    else
        std::snprintf(text, sizeof text, "%u", unsigned(value));
    return SetDlgItemText(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated)
        *translated = FALSE;
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return 0;
    std::string text(size_t(GetWindowTextLength(control)) + 1, '\0');
    text.resize(size_t(GetWindowText(control, text.data(), int(text.size()))));

    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    size_t i = 0;
    while (i < text.size() && blank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || (text[i] == '-' && isSigned))) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !digit(text[i]))
        return 0;
    long value = 0;
    // The cap keeps long digit strings from overflowing, and 100000 is still outside both ranges,
    // so the check below refuses them.
    for (; i < text.size() && digit(text[i]); ++i)
        value = std::min(value * 10 + (text[i] - '0'), 100000L); // past any 16-bit value
    while (i < text.size() && blank(text[i]))
        ++i;
    // Something follows the number, as in "12a", so the whole text is refused.
    if (i != text.size())
        return 0;
    if (negative)
        value = -value;
    if (isSigned ? (value < -32768 || value > 32767) : value > 65535)
        return 0;
    if (translated)
        *translated = TRUE;
    // A negative number comes back in unsigned form; the caller converts it to int to get -5 back.
    return UINT(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND button = GetDlgItem(dialog, id);
    if (!button)
        return FALSE;
    SendMessage(button, BM_SETCHECK, check);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return UINT(SendDlgItemMessage(dialog, id, BM_GETCHECK));
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (!IsWindow(dialog))
        return FALSE;
    // Iterates over a copy, because handling a message could change the dialog's list of children.
    std::vector<HWND> children = dialog->m_children;
    for (HWND control : children)
        if (control->m_id >= first && control->m_id <= last)
            SendMessage(control, BM_SETCHECK, control->m_id == check ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}
