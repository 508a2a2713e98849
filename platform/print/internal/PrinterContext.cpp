#include "platform/print/internal/PrinterContext.h"

#include "platform/print/internal/PrinterFonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace {

constexpr const char* INITIAL_FACE = "Courier New";
constexpr int INITIAL_POINTS = 10;
// Realizations kept that no font object holds: a run uses a few fonts, and a setup
// changed many times over should not pile them up.
constexpr size_t MOST_KEPT = 32;

// A font object's realization, shared with every other object of the same font.
struct CSharedPrinterFont : CFontRealization {
    std::shared_ptr<CPrinterFont> font;
};

// What a realization is made from: the logical font, and the resolution for a height of
// 0 (the only size taken from the device).
using CFontKey = std::tuple<int16_t, int16_t, int16_t, int16_t, int16_t, BYTE, BYTE, BYTE, BYTE,
                            BYTE, BYTE, BYTE, BYTE, std::string, int16_t>;

CFontKey KeyOf(const LOGFONT& f, int16_t unitsPerInch) {
    return {f.lfHeight,
            f.lfWidth,
            f.lfEscapement,
            f.lfOrientation,
            f.lfWeight,
            f.lfItalic,
            f.lfUnderline,
            f.lfStrikeOut,
            f.lfCharSet,
            f.lfOutPrecision,
            f.lfClipPrecision,
            f.lfQuality,
            f.lfPitchAndFamily,
            std::string(f.lfFaceName, strnlen(f.lfFaceName, LF_FACESIZE)),
            f.lfHeight == 0 ? unitsPerInch : int16_t(0)};
}

// Realizing a font matches it, opens its face and measures its glyphs; the jobs of a run
// that print with the same font share one realization instead of each making its own.
// Kept per thread, as a realization keeps what it looks up while lines are drawn.
std::shared_ptr<CPrinterFont> SharedRealization(const LOGFONT& font, int16_t unitsPerInch) {
    thread_local std::map<CFontKey, std::shared_ptr<CPrinterFont>> known;
    const CFontKey key = KeyOf(font, unitsPerInch);
    auto found = known.find(key);
    if (found != known.end())
        return found->second;
    std::shared_ptr<CPrinterFont> made = CPrinterFont::Create(font, unitsPerInch);
    if (!made)
        return nullptr;
    if (known.size() >= MOST_KEPT) {
        for (auto it = known.begin(); it != known.end();)
            it = it->second.use_count() == 1 ? known.erase(it) : std::next(it);
    }
    known.emplace(key, made);
    return made;
}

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
    auto* realized = dynamic_cast<CSharedPrinterFont*>(font->realization.get());
    if (realized && realized->font->Serves(unitsPerInch))
        return realized->font.get();
    std::shared_ptr<CPrinterFont> made = SharedRealization(font->logFont, unitsPerInch);
    if (!made)
        return nullptr;
    auto shared = std::make_unique<CSharedPrinterFont>();
    shared->font = std::move(made);
    CPrinterFont* result = shared->font.get();
    font->realization = std::move(shared);
    return result;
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

bool IsOnPage(const CInkBox& box, double width, double height) {
    return box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height;
}
