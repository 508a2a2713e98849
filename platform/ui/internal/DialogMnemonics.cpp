// The mnemonics of a dialog's controls, searched from the focus onwards.
#include "platform/ui/internal/DialogMnemonics.h"
#include "platform/ui/internal/ControlWidgets.h"
#include "platform/ui/internal/TextConversion.h"

#include <QApplication>
#include <QKeySequence>

#include <algorithm>
#include <vector>

namespace {

// Finds the children of a dialog that answer to a mnemonic key and, when asked, acts on the first.
// DialogMnemonic gathers the matches through HasMnemonic in child order, starting behind the
// focus; a label or group box then passes the focus to what ControlAfter finds, while a button
// takes it itself and is clicked if it is the sole match.
bool TakesKeyboardFocus(const QWidget* widget) {
    return widget && widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

bool HasMnemonic(HWND control, int key) {
    switch (control->m_kind) {
    case CWindowKind::Label:
        if (control->m_style & SS_NOPREFIX)
            return false;
        break;
    case CWindowKind::PushButton:
    case CWindowKind::CheckBox:
    case CWindowKind::RadioButton:
    case CWindowKind::GroupBox:
        break;
    default:
        return false;
    }
    QWidget* widget = control->m_widget;
    // isHidden concerns the control's own state: one whose parent is not shown yet still matches,
    // whereas TakesKeyboardFocus wants it visible.
    if (!widget || widget->isHidden() || !widget->isEnabled())
        return false;
    // The sequence is Alt with the marked letter, and key() leaves the Alt out: "Sa&ve" matches
    // Key_V. Text without a mark gives an empty sequence, which must be tested before indexing.
    QKeySequence mnemonic = QKeySequence::mnemonic(FromUtf8(control->m_text.c_str()));
    return !mnemonic.isEmpty() && mnemonic[0].key() == Qt::Key(key);
}

void GiveFocus(HWND control) {
    // The shortcut reason: an edit field reached this way has its whole text selected.
    control->m_widget->setFocus(Qt::ShortcutFocusReason);
}

} // namespace

HWND ControlAfter(HWND dialog, HWND control) {
    const std::vector<HWND>& children = dialog->m_children;
    auto it = std::find(children.begin(), children.end(), control);
    if (it == children.end())
        return nullptr;
    // Starts past control and does not wrap, so the last child gets null.
    for (++it; it != children.end(); ++it) {
        if (TakesKeyboardFocus((*it)->m_widget))
            return *it;
    }
    return nullptr;
}

bool DialogMnemonic(HWND dialog, int key, bool act) {
    const std::vector<HWND>& children = dialog->m_children;
    HWND focus = WindowFromWidget(QApplication::focusWidget());
    auto at = std::find(children.begin(), children.end(), focus);
    // From the control after the focus round to the focus itself; from the first control
    // when the focus is elsewhere.
    size_t first = at == children.end() ? 0 : size_t(at - children.begin()) + 1;
    std::vector<HWND> found;
    // Visits each child once: with five children and the focus at index 3, the order is 4, 0, 1,
    // 2, 3.
    for (size_t step = 0; step < children.size(); ++step) {
        HWND control = children[(first + step) % children.size()];
        if (HasMnemonic(control, key))
            found.push_back(control);
    }
    if (found.empty())
        return false;
    if (!act)
        return true;
    HWND target = found.front();
    if (target->m_kind == CWindowKind::Label || target->m_kind == CWindowKind::GroupBox) {
        // The key counts as handled even when no control follows to take the focus.
        if (HWND next = ControlAfter(dialog, target))
            GiveFocus(next);
        return true;
    }
    if (target->m_widget->focusPolicy() != Qt::NoFocus)
        GiveFocus(target);
    // Moving the focus runs event handlers that may destroy the control, hence IsWindow before the
    // click.
    if (found.size() == 1 && IsWindow(target)) {
        if (QAbstractButton* button = ButtonOf(target))
            button->click();
    }
    return true;
}
