// Inside the window layer only: the mnemonics of a dialog's controls ("&" and a letter in
// a button's, group box's or label's text), found from the focus onwards as the platform's
// dialog manager finds them.
#pragma once

#include "platform/ui/internal/PlatformWindow.h"

// The first control after control, in template order, that takes the focus by keyboard
// (visible, enabled, a tab stop); null when there is none.
HWND ControlAfter(HWND dialog, HWND control);

// Alt and key in dialog, the focus being where it is now. The search starts at the
// control after the focus and wraps round to the focus itself. A letter that only one
// control has presses that button, check box or radio button; a letter that several share
// only moves the focus on to the next of them. A label or group box hands the focus to
// the control after it. With act false nothing happens: the answer says only whether a
// control has the mnemonic. key is the toolkit's key code of the letter or digit.
bool DialogMnemonic(HWND dialog, int key, bool act);
