#include "ui/DecimalEdit.h"

#include "platform/core/FormatText.h"

#include <cstdint>
#include <limits>

namespace {

// The text is read into a buffer of this size, so at most 63 characters count.
constexpr int kTextBufferSize = 64;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// r * 10 + digit, held at the largest 32-bit value instead of wrapping round into
// another, unrelated number when someone types a dozen digits.
uint32_t AppendDigit(uint32_t r, int digit) {
    constexpr uint32_t kLimit = uint32_t(std::numeric_limits<LONG>::max());
    if (r > (kLimit - uint32_t(digit)) / 10)
        return kLimit;
    return r * 10 + uint32_t(digit);
}

} // namespace

CDecimalEdit::CDecimalEdit() = default;

CDecimalEdit::~CDecimalEdit() = default;

BOOL CDecimalEdit::Attach(CWnd* dialog, int id) {
    return SubclassDlgItem(id, dialog);
}

void CDecimalEdit::SetFormat(UINT decimals, BOOL acceptSign) {
    m_decimals = decimals;
    m_scale = 1;
    for (UINT i = 0; i < decimals; ++i)
        m_scale *= 10;
    m_signed = acceptSign;
}

void CDecimalEdit::SetValue(LONG value) {
    // A negative value shows its sign even where none can be typed (a hand-edited
    // profile): the field shows what is stored.
    const char* sign = value < 0 ? "-" : "";
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    auto scale = uint32_t(m_scale > 0 ? m_scale : 1);
    auto whole = static_cast<unsigned long>(magnitude / scale);
    auto fraction = static_cast<unsigned long>(magnitude % scale);
    std::string text = m_decimals == 0
                           ? FormatText("%s%lu", sign, whole)
                           : FormatText("%s%lu.%0*lu", sign, whole, int(m_decimals), fraction);
    SetWindowText(text.c_str());
}

LONG CDecimalEdit::GetValue() {
    char text[kTextBufferSize];
    GetWindowText(text, sizeof text);
    const char* p = text;
    uint32_t r = 0;
    UINT n = m_decimals;
    bool negative = false;
    while (IsBlank(*p))
        ++p;
    if (m_signed && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        while (IsBlank(*p))
            ++p;
    }
    while (IsDigit(*p))
        r = AppendDigit(r, *p++ - '0');
    if (*p == '.') {
        ++p;
        for (; n > 0 && IsDigit(*p); --n)
            r = AppendDigit(r, *p++ - '0');
    }
    for (; n > 0; --n)
        r = AppendDigit(r, 0);
    auto value = LONG(r);
    return negative ? -value : value;
}

void CDecimalEdit::OnKillFocus(HWND next) {
    SetValue(GetValue());
    CWnd::OnKillFocus(next);
}
