#include "ui/MarginsDialog.h"

#include "platform/ui/MessageBox.h"
#include "resources/resdef.h"
#include "settings/PrintSetup.h"
#include "ui/HelpRequest.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

struct CMarginField {
    int control;
    int16_t CPrintSetup::*value;
    BOOL acceptSign;
};

// In the order of m_edits.
constexpr CMarginField kFields[] = {
    {IDC_HMARGIN, &CPrintSetup::HMargin, FALSE}, {IDC_VMARGIN, &CPrintSetup::VMargin, FALSE},
    {IDC_HOFFSET, &CPrintSetup::HOffset, TRUE},  {IDC_VOFFSET, &CPrintSetup::VOffset, TRUE},
    {IDC_HGUTTER, &CPrintSetup::HGutter, FALSE}, {IDC_VGUTTER, &CPrintSetup::VGutter, FALSE},
};
static_assert(std::size(kFields) == sizeof CMarginsDialog::m_edits / sizeof(CDecimalEdit));

constexpr UINT kDecimals = 2;

// The measures hold 16 bits (-327.68 to 327.67 inches); a larger number typed is taken
// as the nearest that fits, rather than as whatever its low 16 bits happen to be.
int16_t ToMeasure(LONG value) {
    return int16_t(std::clamp<LONG>(value, INT16_MIN, INT16_MAX));
}

} // namespace

CMarginsDialog::CMarginsDialog(CWnd* parent, CPrintSetup* setup)
    : CDialog(IDD_MARGINS, parent), m_pSetup(setup) {}

CMarginsDialog::~CMarginsDialog() = default;

BOOL CMarginsDialog::OnInitDialog() {
    for (size_t i = 0; i < std::size(kFields); ++i) {
        m_edits[i].Attach(this, kFields[i].control);
        m_edits[i].SetFormat(kDecimals, kFields[i].acceptSign);
    }
    for (size_t i = 0; i < std::size(kFields); ++i)
        m_edits[i].SetValue(LONG(m_pSetup->*kFields[i].value));
    return TRUE;
}

void CMarginsDialog::OnOK() {
    // Parsed here, whether or not the focus has left the field being typed in.
    for (size_t i = 0; i < std::size(kFields); ++i)
        m_pSetup->*kFields[i].value = ToMeasure(m_edits[i].GetValue());
    EndDialog(IDOK);
}

BOOL CMarginsDialog::OnCommand(UINT id, UINT notifyCode) {
    if (id == UINT(IDC_HELP) && notifyCode == BN_CLICKED) {
        OnHelp();
        return TRUE;
    }
    return CDialog::OnCommand(id, notifyCode);
}

void CMarginsDialog::OnHelp() {
    RequestHelp(kHelpMargins);
}
