#include "engine/PrintJob.h"

#include "platform/FormatText.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace {

const char kDefaultNumberFormat[] = "%04d";
// A width or precision beyond this could not show in a label anyway, and a huge one
// would make every label slow to format.
constexpr int kMaxFieldWidth = 255;

// Reads a decimal number at text[i]; false when it is greater than kMaxFieldWidth.
bool SkipFieldWidth(std::string_view text, size_t& i) {
    int value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i] - '0');
        if (value > kMaxFieldWidth)
            return false;
        ++i;
    }
    return true;
}

// True when format holds exactly one conversion, an integer one (d, i, u, x, X or o with
// flags, width and precision, no "*" and no length modifier), besides any "%%".
bool IsNumberFormat(const std::string& format) {
    // The C library stops at a NUL, so must the check.
    std::string_view text(format.c_str());
    int conversions = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        ++i;
        if (i < text.size() && text[i] == '%')
            continue;
        while (i < text.size() && std::strchr("-+ #0", text[i]))
            ++i;
        if (!SkipFieldWidth(text, i))
            return false;
        if (i < text.size() && text[i] == '.') {
            ++i;
            if (!SkipFieldWidth(text, i))
                return false;
        }
        if (i >= text.size() || !std::strchr("diuxXo", text[i]))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

} // namespace

// Every field starts from the value given where it is declared.
CPrintJob::CPrintJob() = default;

BOOL CPrintJob::SetNumberFormat(const std::string& fromProfile) {
    BOOL accepted = IsNumberFormat(fromProfile) ? TRUE : FALSE;
    m_numberFormat = accepted ? fromProfile : kDefaultNumberFormat;
    size_t width = FormatText(m_numberFormat.c_str(), 9999).size() + 2;
    m_numberWidth = UINT(width < FormatTextLimit ? width : FormatTextLimit);
    return accepted;
}

std::string CPrintJob::NumberLabel(UINT number) {
    if (!m_setup.LineNumbers)
        return {};
    if (number == m_lastNumber)
        return std::string(m_numberWidth < FormatTextLimit ? m_numberWidth : FormatTextLimit, ' ');
    // The format may have been set without SetNumberFormat; it is checked where it is used.
    const char* format =
        IsNumberFormat(m_numberFormat) ? m_numberFormat.c_str() : kDefaultNumberFormat;
    std::string label = FormatText(format, int(number % 10000));
    int wanted = int(m_numberWidth) - 2;
    if (int(label.size()) < wanted)
        label.insert(0, size_t(wanted) - label.size(), ' ');
    label += ": ";
    if (label.size() > FormatTextLimit)
        label.resize(FormatTextLimit);
    m_lastNumber = number;
    return label;
}
