#include "platform/print/internal/PrinterContext.h"

#include "platform/print/internal/PrinterFonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* INITIAL_FACE = "Courier New";
constexpr int INITIAL_POINTS = 10;

} // namespace

int16_t OpenPrinterDocument(COutputSink& sink, const DOCINFO& info, std::string* name) {
    *name = info.lpszDocName ? info.lpszDocName : "";
    return sink.OpenDocument(*name);
}

int16_t PrinterDeviceCaps(const CPageGeometry& page, int16_t index) {
    switch (index) {
    case HORZSIZE:
        return page.widthMm;
    case VERTSIZE:
        return page.heightMm;
    case HORZRES:
    case PHYSICALWIDTH:
        return page.width;
    case VERTRES:
    case PHYSICALHEIGHT:
        return page.height;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return page.resolution;
    default:
        return 0; // PHYSICALOFFSETX and Y: the printable area is the whole sheet
    }
}

LOGFONT InitialPrinterFont(int16_t unitsPerInch) {
    LOGFONT initial{};
    initial.lfHeight = int16_t(-MulDiv(INITIAL_POINTS, unitsPerInch, 72));
    initial.lfWeight = FW_NORMAL;
    initial.lfPitchAndFamily = FIXED_PITCH;
    SetFaceName(initial, INITIAL_FACE);
    return initial;
}

CPrinterFont* RealizePrinterFont(CFontObject* font, int16_t unitsPerInch) {
    auto* realized = dynamic_cast<CPrinterFont*>(font->realization.get());
    if (realized && realized->Serves(unitsPerInch))
        return realized;
    std::unique_ptr<CPrinterFont> made = CPrinterFont::Create(font->logFont, unitsPerInch);
    if (!made)
        return nullptr;
    realized = made.get();
    font->realization = std::move(made);
    return realized;
}

CRunPlace PlaceRun(const CPrinterFont& font, double width, const RECT& rect, UINT format) {
    const double height = font.Height();
    CRunPlace place;
    place.x = rect.left;
    if (format & DT_CENTER)
        place.x = rect.left + (rect.right - rect.left - width) / 2;
    else if (format & DT_RIGHT)
        place.x = rect.right - width;
    place.top = rect.top;
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        place.top = rect.top + (rect.bottom - rect.top - height) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        place.top = rect.bottom - height;
    place.baseline = place.top + font.Ascent();
    return place;
}

namespace {

// A run whose glyphs each stand a column on from the one before: only its top and bottom
// need every glyph. Across, its first and last inked glyphs decide, unless one near them
// reaches further out than they do, which the font's reach bounds.
bool UniformRunInk(const CPrinterFont& font, const char* text, size_t length, double x,
                   double baseline, CInkBox* ink) {
    auto inkOf = [&](size_t i) -> const CGlyphInk& {
        return font.Ink(static_cast<unsigned char>(text[i]));
    };
    size_t first = 0;
    while (first < length && !inkOf(first).inked)
        ++first;
    if (first == length)
        return false;
    size_t last = length - 1;
    while (!inkOf(last).inked)
        --last;
    double top = HUGE_VAL, bottom = -HUGE_VAL;
    for (size_t i = first; i <= last; ++i) {
        const std::array<double, 2>& rows = font.InkRows(static_cast<unsigned char>(text[i]));
        top = std::min(top, rows[0]);
        bottom = std::max(bottom, rows[1]);
    }
    const double advance = font.Advance(' ');
    const CGlyphInk& reach = font.InkReach();
    double left = x + double(first) * advance + inkOf(first).left;
    for (size_t i = first + 1; i <= last && x + double(i) * advance + reach.left < left; ++i) {
        if (inkOf(i).inked)
            left = std::min(left, x + double(i) * advance + inkOf(i).left);
    }
    double right = x + double(last) * advance + inkOf(last).right;
    for (size_t i = last; i-- > first && x + double(i) * advance + reach.right > right;) {
        if (inkOf(i).inked)
            right = std::max(right, x + double(i) * advance + inkOf(i).right);
    }
    *ink = {left, baseline + top, right, baseline + bottom};
    return true;
}

} // namespace

bool RunInk(const CPrinterFont& font, const char* text, size_t length, double x, double baseline,
            CInkBox* ink) {
    if (font.HasFixedAdvance())
        return UniformRunInk(font, text, length, x, baseline, ink);
    bool inked = false;
    double pen = x;
    for (size_t i = 0; i < length; ++i) {
        BYTE c = static_cast<unsigned char>(text[i]);
        const CGlyphInk& glyph = font.Ink(c);
        if (glyph.inked) {
            if (!inked) {
                *ink = {pen + glyph.left, baseline + glyph.top, pen + glyph.right,
                        baseline + glyph.bottom};
            } else {
                ink->left = std::min(ink->left, pen + glyph.left);
                ink->top = std::min(ink->top, baseline + glyph.top);
                ink->right = std::max(ink->right, pen + glyph.right);
                ink->bottom = std::max(ink->bottom, baseline + glyph.bottom);
            }
            inked = true;
        }
        pen += font.Advance(c);
    }
    return inked;
}

bool ChoicesInk(const std::vector<const CGlyphChoice*>& choices, double x, double baseline,
                CInkBox* ink) {
    bool inked = false;
    double pen = x;
    for (const CGlyphChoice* choice : choices) {
        const CGlyphInk& glyph = choice->ink;
        if (choice->face && glyph.inked) {
            const double at = pen + choice->offset;
            const double base = baseline + choice->face->baselineShift;
            const CInkBox box{at + glyph.left, base + glyph.top, at + glyph.right,
                              base + glyph.bottom};
            if (!inked) {
                *ink = box;
            } else {
                ink->left = std::min(ink->left, box.left);
                ink->top = std::min(ink->top, box.top);
                ink->right = std::max(ink->right, box.right);
                ink->bottom = std::max(ink->bottom, box.bottom);
            }
            inked = true;
        }
        pen += choice->advance;
    }
    return inked;
}

bool IsOnPage(const CInkBox& box, double width, double height) {
    return box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height;
}
