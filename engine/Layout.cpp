// Sheet layout and printing fonts of a print job: how its logical pages lie on a sheet,
// in device units of the printer.
#include "engine/PrintJob.h"

#include "platform/print/Gdi.h"

#include <cstdint>
#include <cstring>

namespace {

// The layout is 16-bit arithmetic, division truncating toward zero as C++ does. A result
// that would not fit 16 bits (a margin of 20,000,000 hundredths of an inch, say) would
// wrap and put the text anywhere: it is noted, and the layout refused.
class CLayoutArithmetic {
public:
    int16_t Add(int16_t a, int16_t b) { return Fit(int32_t(a) + b); }
    int16_t Sub(int16_t a, int16_t b) { return Fit(int32_t(a) - b); }
    int16_t Mul(int16_t a, int16_t b) { return Fit(int32_t(a) * b); }
    int16_t Div(int16_t a, int16_t b) { return Fit(int32_t(a) / b); }
    // MulDiv(units per inch, hundredths of an inch, 100), rounded to the nearest unit.
    int16_t Convert(int16_t unitsPerInch, int16_t hundredths) {
        return Fit(MulDiv32(unitsPerInch, hundredths, 100));
    }
    bool Overflowed() const { return m_overflowed; }

private:
    static int32_t MulDiv32(int32_t number, int32_t numerator, int32_t denominator) {
        int32_t product = number * numerator;
        int32_t magnitude = (product < 0 ? -product : product) + denominator / 2;
        return product < 0 ? -(magnitude / denominator) : magnitude / denominator;
    }
    int16_t Fit(int32_t value) {
        if (value < INT16_MIN || value > INT16_MAX)
            m_overflowed = true;
        return int16_t(value);
    }

    bool m_overflowed = false;
};

} // namespace

BOOL CPrintJob::ComputeLayout() {
    CLayoutArithmetic arithmetic;
    auto Add = [&](int16_t a, int16_t b) { return arithmetic.Add(a, b); };
    auto Sub = [&](int16_t a, int16_t b) { return arithmetic.Sub(a, b); };
    auto Mul = [&](int16_t a, int16_t b) { return arithmetic.Mul(a, b); };
    auto Div = [&](int16_t a, int16_t b) { return arithmetic.Div(a, b); };
    const CPrintSetup& setup = m_setup;
    const int16_t pagesWide = setup.PagesWide;
    const int16_t pagesHigh = setup.PagesHigh;
    const int16_t charsPerLine = setup.CharsPerLine;

    m_cellsPerSheet = Mul(pagesWide, pagesHigh);
    m_linesPerCell = Add(setup.LinesPerPage, setup.Header ? 2 : 0);
    m_horzRes = m_device.GetDeviceCaps(HORZRES);
    m_vertRes = m_device.GetDeviceCaps(VERTRES);

    // Every divisor below is one of these, or one more than a count of at least 1.
    if (pagesWide < 1 || pagesHigh < 1 || charsPerLine < 1 || m_linesPerCell < 1)
        return FALSE;
    // A product that wrapped would compose a different number of pages than the sheet has.
    if (int32_t(pagesWide) * pagesHigh != m_cellsPerSheet)
        return FALSE;

    const int16_t px = m_device.GetDeviceCaps(LOGPIXELSX);
    m_marginX = arithmetic.Convert(px, setup.HMargin);
    m_offsetX = arithmetic.Convert(px, setup.HOffset);
    m_gutterX = arithmetic.Convert(px, setup.HGutter);
    const int16_t py = m_device.GetDeviceCaps(LOGPIXELSY);
    m_marginY = arithmetic.Convert(py, setup.VMargin);
    m_offsetY = arithmetic.Convert(py, setup.VOffset);
    m_gutterY = arithmetic.Convert(py, setup.VGutter);

    // Across: the rest of each cell beyond its text is shared among margin and gutters.
    const int16_t cellWidth =
        Div(Add(Sub(m_horzRes, Mul(2, m_marginX)), Mul(Sub(1, pagesWide), m_gutterX)), pagesWide);
    if (cellWidth <= 0)
        return FALSE;
    m_textWidth = Mul(Div(cellWidth, charsPerLine), charsPerLine);
    if (m_textWidth <= 0)
        return FALSE;
    int16_t spare = Div(Sub(cellWidth, m_textWidth), Add(pagesWide, 1));
    m_marginX = Add(m_marginX, spare);
    m_gutterX = Add(m_gutterX, spare);
    m_pitchX = Add(cellWidth, m_gutterX);

    // Down, likewise with the cell's lines.
    const int16_t cellHeight =
        Div(Add(Sub(m_vertRes, Mul(2, m_marginY)), Mul(Sub(1, pagesHigh), m_gutterY)), pagesHigh);
    if (cellHeight <= 0)
        return FALSE;
    m_lineHeight = Div(cellHeight, m_linesPerCell);
    if (m_lineHeight <= 0)
        return FALSE;
    spare = Div(Sub(cellHeight, Mul(m_linesPerCell, m_lineHeight)), Add(pagesHigh, 1));
    m_marginY = Add(m_marginY, spare);
    m_gutterY = Add(m_gutterY, spare);
    m_pitchY = Add(cellHeight, m_gutterY);

    // The fonts' character width must not come out as nothing.
    const int16_t columns = Add(charsPerLine, int16_t(m_numberWidth));
    if (columns <= 0 || Div(m_textWidth, columns) <= 0)
        return FALSE;
    // The origin of the last cell, as the render step works it out, must fit too.
    Add(Add(Mul(Sub(pagesWide, 1), m_pitchX), m_marginX), m_offsetX);
    Add(Add(Mul(Sub(pagesHigh, 1), m_pitchY), m_marginY), m_offsetY);
    return arithmetic.Overflowed() ? FALSE : TRUE;
}

BOOL CPrintJob::CreateFonts() {
    CLayoutArithmetic arithmetic;
    LOGFONT font{};
    font.lfHeight = m_lineHeight;
    const int16_t columns = arithmetic.Add(m_setup.CharsPerLine, int16_t(m_numberWidth));
    font.lfWidth = columns != 0 ? arithmetic.Div(m_textWidth, columns) : 0;
    m_charWidth = font.lfWidth;
    font.lfEscapement = 0;
    font.lfOrientation = 0;
    font.lfWeight = FW_NORMAL;
    font.lfItalic = 0;
    font.lfUnderline = 0;
    font.lfStrikeOut = 0;
    font.lfCharSet = ANSI_CHARSET;
    font.lfOutPrecision = 0;
    font.lfClipPrecision = 0;
    font.lfQuality = 0;
    font.lfPitchAndFamily = FIXED_PITCH;
    SetFaceName(font, m_setup.Family);
    m_font.Reset(CreateFontIndirect(&font));
    font.lfWeight = FW_BOLD;
    m_boldFont.Reset(CreateFontIndirect(&font));
    if (m_setup.Highlight && !m_setup.HexDump) {
        font.lfWeight = FW_NORMAL;
        font.lfItalic = 1;
        m_italicFont.Reset(CreateFontIndirect(&font));
    }
    return TRUE;
}
