// Dialogs from the registered templates (platform/ui/DialogTemplate.h), modeless (Create)
// or modal (DoModal).
//
// The dialog's default handling: Enter sends WM_COMMAND for the focused push button,
// else for the default push button (DM_SETDEFID; nothing when it is disabled), else for
// IDOK; Esc sends IDCANCEL; WM_CLOSE sends IDCANCEL; IDOK and IDCANCEL reach OnOK and
// OnCancel, which end a modal dialog. Alt and a letter go to the next control after the
// focus that has that mnemonic, wrapping round: a button whose letter no other control
// has is pressed, a shared letter only moves the focus on, and a label or group box hands
// the focus to the control after it. An edit field given the focus by the dialog (first
// focus, Tab, a mnemonic) has its whole text selected.
#pragma once

#include "platform/ui/Wnd.h"

// Ends a modal dialog's run with the result; the window is destroyed when the run ends.
// A modeless dialog is not affected (destroy it with DestroyWindow).
BOOL EndDialog(HWND dialog, int result);
// Colours every dialog created from now on: background and the text of labels, check
// boxes, radio buttons and group boxes.
void SetDialogBkColor(COLORREF background, COLORREF text);

class CDialog : public CWnd {
public:
    // Modeless: construct, then Create.
    CDialog();
    // Modal on the template: DoModal.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the window from the template, its controls, and runs OnInitDialog before it
    // returns. FALSE when the template is not registered, or when the window was
    // destroyed during its initialisation (PostNcDestroy then follows from the message
    // loop, once Create and its caller have returned).
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Runs the dialog in its own modal loop, owned by the parent (none given: the
    // application's main window), and destroys it. Returns the result given to EndDialog,
    // -1 when the dialog cannot be created.
    virtual int DoModal();
    void EndDialog(int result);

    // Called when the controls exist, before the dialog is shown; TRUE puts the focus on
    // the first control with WS_TABSTOP and selects its text when it is an edit field.
    virtual BOOL OnInitDialog();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Handles IDOK and IDCANCEL clicks.
    BOOL OnCommand(UINT id, UINT notifyCode) override;
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_templateId = 0;
    CWnd* m_pParentWnd = nullptr;
};
