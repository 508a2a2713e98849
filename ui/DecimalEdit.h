// CDecimalEdit: an edit control of a dialog that shows and takes a fixed-point number,
// such as hundredths of an inch typed as inches with two decimals. It takes over the
// dialog's control; when the focus leaves it, the text is put into its normal form.
#pragma once

#include "platform/ui/Wnd.h"

class CDecimalEdit : public CWnd {
public:
    CDecimalEdit();
    ~CDecimalEdit() override;

    // Takes over the dialog's control id; 0 when the dialog has none.
    BOOL Attach(CWnd* dialog, int id);
    // The number of decimals shown and parsed, and whether a leading sign is accepted.
    void SetFormat(UINT decimals, BOOL acceptSign);
    // value counts units of 1/10^decimals.
    void SetValue(LONG value);
    // The value of the text: blanks, an accepted sign, digits, a point and up to
    // `decimals` digits; whatever follows is ignored, anything else counts as 0.
    LONG GetValue();

    UINT m_decimals = 2;
    LONG m_scale = 100;
    BOOL m_signed = FALSE;

protected:
    void OnKillFocus(HWND next) override;
};
