// The messages of the standard controls: text, focus, buttons and edit fields; list
// messages go to ListControls.
#include "platform/ui/internal/ControlMessages.h"
#include "platform/ui/internal/ControlWidgets.h"
#include "platform/ui/internal/ListControls.h"
#include "platform/ui/internal/TextConversion.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

// Also serves group boxes, for which the button may be null; hence the test before each use. Push
// buttons have a widget but are not checkable, so they report BST_UNCHECKED.
LRESULT ButtonMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    QAbstractButton* button = ButtonOf(window);
    auto* check = qobject_cast<QCheckBox*>(button);
    bool checkable =
        window->m_kind == CWindowKind::CheckBox || window->m_kind == CWindowKind::RadioButton;
    switch (message) {
    case BM_GETCHECK:
        // The partial state is tested first because Qt's isChecked is also true for a partially
        // checked box.
        if (check)
            return check->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE
                   : check->isChecked()                        ? BST_CHECKED
                                                               : BST_UNCHECKED;
        return checkable && button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    // Changes the mark only: no BN_CLICKED is sent, and the other radio buttons of a group keep
    // their state.
    case BM_SETCHECK:
        if (check && wParam == BST_INDETERMINATE && check->isTristate())
            check->setCheckState(Qt::PartiallyChecked);
        else if (checkable && button)
            button->setChecked(wParam == BST_CHECKED);
        return 0;
    // Combines the check mark with bits for being held down and having the focus: a checked box
    // with the focus gives BST_CHECKED | 0x0008.
    case BM_GETSTATE: {
        LRESULT state = 0;
        if (checkable && button && button->isChecked())
            state |= BST_CHECKED;
        if (button && button->isDown())
            state |= 0x0004;
        if (button && button->hasFocus())
            state |= 0x0008;
        return state;
    }
    case BM_SETSTATE:
        if (button)
            button->setDown(wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        // Replaces just the type bits, so WS_GROUP, on which the radio grouping depends, survives
        // along with the rest of the style.
        window->m_style = (window->m_style & ~BS_TYPEMASK) | (DWORD(wParam) & BS_TYPEMASK);
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setDefault((window->m_style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        return 0;
    }
    case BM_CLICK:
        // Goes through the same clicked signal as the mouse, so the parent gets BN_CLICKED. Qt
        // ignores the call on a disabled button.
        if (button)
            button->click();
        return 0;
    default:
        return CommonProc(window, message, wParam, lParam);
    }
}

// Edit fields and combo boxes are asked for their current content, since the user can change it;
// the other kinds return the m_text that was stored at creation or by WM_SETTEXT.
std::string ControlText(HWND window) {
    switch (window->m_kind) {
    case CWindowKind::Edit:
        return ToUtf8(LineEditOf(window)->text());
    case CWindowKind::ComboBox: {
        if (QLineEdit* edit = LineEditOf(window))
            return ToUtf8(edit->text());
        // A combo box without an edit field has the selected entry as its text, and empty text
        // when nothing is selected.
        int selected = window->m_list->Selection();
        return selected < 0 ? std::string() : ToUtf8(window->m_list->Text(selected));
    }
    default:
        return window->m_text;
    }
}

// Null counts as empty text. Where m_text serves as the control's text, it is updated together
// with the widget, because ControlText reads only m_text for those kinds.
LRESULT SetControlText(HWND window, const char* text) {
    std::string value = text ? text : "";
    QWidget* widget = window->m_widget.data();
    switch (window->m_kind) {
    case CWindowKind::Edit:
        // Triggers the textChanged handler from MakeEdit, so the parent receives EN_CHANGE when
        // the text really differs.
        LineEditOf(window)->setText(FromUtf8(value.c_str()));
        return TRUE;
    case CWindowKind::ComboBox:
        if (QLineEdit* edit = LineEditOf(window)) {
            edit->setText(FromUtf8(value.c_str()));
            return TRUE;
        }
        return CB_ERR; // a drop-down list shows only its entries
    case CWindowKind::Label:
        window->m_text = value;
        ApplyLabelText(window);
        return TRUE;
    case CWindowKind::GroupBox:
        window->m_text = value;
        static_cast<QGroupBox*>(widget)->setTitle(FromUtf8(value.c_str()));
        return TRUE;
    case CWindowKind::PushButton:
    case CWindowKind::CheckBox:
    case CWindowKind::RadioButton:
        window->m_text = value;
        ButtonOf(window)->setText(FromUtf8(value.c_str()));
        return TRUE;
    default:
        window->m_text = value;
        return TRUE;
    }
}

// Translates a focus change into the notification code of the control's kind. List boxes report it
// only with LBS_NOTIFY; buttons and statics do not report it.
void NotifyFocus(HWND window, UINT message) {
    bool gained = message == WM_SETFOCUS;
    switch (window->m_kind) {
    case CWindowKind::Edit:
        NotifyParent(window, gained ? EN_SETFOCUS : EN_KILLFOCUS);
        break;
    case CWindowKind::ComboBox:
        NotifyParent(window, gained ? CBN_SETFOCUS : CBN_KILLFOCUS);
        break;
    case CWindowKind::ListBox:
        if (window->m_style & LBS_NOTIFY)
            NotifyParent(window, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
        break;
    default:
        break;
    }
}

} // namespace

// A group runs from the nearest child at or before the button that has WS_GROUP up to the next one
// that has it, or to the ends of the list. With WS_GROUP on children 2 and 5 and the button at 3,
// first is 2 and last is 5, so children 2 and 4 are looked at.
void UncheckGroupSiblings(HWND radio) {
    HWND dialog = radio->m_parent;
    if (!dialog)
        return;
    const auto& children = dialog->m_children;
    auto it = std::find(children.begin(), children.end(), radio);
    if (it == children.end())
        return;
    size_t at = size_t(it - children.begin());
    size_t first = at;
    while (first > 0 && !(children[first]->m_style & WS_GROUP))
        --first;
    // Starts after the button itself, whose own WS_GROUP opens the group rather than ending it.
    size_t last = at + 1;
    while (last < children.size() && !(children[last]->m_style & WS_GROUP))
        ++last;
    for (size_t i = first; i < last; ++i) {
        HWND other = children[i];
        if (other == radio || other->m_kind != CWindowKind::RadioButton)
            continue;
        // Radio buttons without the automatic style are left to the program, even inside the same
        // group.
        if ((other->m_style & BS_TYPEMASK) != BS_AUTORADIOBUTTON)
            continue;
        if (QAbstractButton* button = ButtonOf(other))
            button->setChecked(false);
    }
}

// Handles text and focus alike for all kinds, then passes the rest to the kind's own function.
// What remains unhandled here ends in CommonProc.
LRESULT ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window->m_widget) // only while the toolkit tears everything down
        return CommonProc(window, message, wParam, lParam);
    switch (message) {
    case WM_SETTEXT:
        return SetControlText(window, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT:
        return CopyText(ControlText(window), reinterpret_cast<char*>(lParam), int(wParam));
    case WM_GETTEXTLENGTH:
        // Counts bytes of UTF-8, not characters: "é" has length 2. The terminating zero is not
        // included.
        return LRESULT(ControlText(window).size());
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Qt processes the focus change first, so the parent's handler runs when the widget is
        // already up to date.
        RunQtDefault(window, message);
        NotifyFocus(window, message);
        return 0;
    default:
        break;
    }
    switch (window->m_kind) {
    case CWindowKind::ListBox:
        return ListBoxMessage(window, message, wParam, lParam);
    case CWindowKind::ComboBox:
        return ComboBoxMessage(window, message, wParam, lParam);
    case CWindowKind::PushButton:
    case CWindowKind::CheckBox:
    case CWindowKind::RadioButton:
    case CWindowKind::GroupBox:
        return ButtonMessage(window, message, wParam, lParam);
    case CWindowKind::Edit: {
        auto* edit = LineEditOf(window);
        switch (message) {
        case EM_LIMITTEXT:
            // A limit of 0 means the maximum, and larger values are cut to it. 32767 is also
            // QLineEdit's default.
            edit->setMaxLength(wParam ? int(std::min<WPARAM>(wParam, 32767)) : 32767);
            return 0;
        case EM_SETSEL: {
            auto start = int(intptr_t(wParam));
            auto end = int(lParam);
            // A negative start removes the selection. A negative or too large end means the end of
            // the text, so 0 and -1 select everything.
            if (start < 0) {
                edit->deselect();
                return 0;
            }
            if (end < 0 || end > edit->text().size())
                end = int(edit->text().size());
            edit->setSelection(start, end - start);
            return 0;
        }
        case EM_GETSEL: {
            // Without a selection both values are the cursor position. The length limit of 32767
            // keeps them within the 16 bits each has in the result; characters 2 to 4 selected
            // give 2 in the low word and 5 in the high word.
            int start =
                edit->hasSelectedText() ? int(edit->selectionStart()) : edit->cursorPosition();
            int end = start + int(edit->selectedText().size());
            return MAKELONG(WORD(start), WORD(end));
        }
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return CommonProc(window, message, wParam, lParam);
}
