#include "platform/print/internal/PrinterFonts.h"

#include "platform/core/Unicode.h"
#include "platform/print/internal/PrinterContext.h"
#include "platform/print/internal/TextShaping.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

using namespace fontmatch;

namespace {

constexpr double DEFAULT_CELL_POINTS = 12.0; // a height of 0
constexpr double SYNTHETIC_SLANT = 0.2;      // across per unit up, about 11 degrees

struct CFontSetFree {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

struct CFaceDone {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// The font matrix that draws a face: device units per em across and down, and the slant.
struct CFontScale {
    double unitsPerEm;
    double x;
    double y;
    double shear;
    double embolden; // device units a synthetic bold adds on every side
};

// The glyph's box from its outline, through the font matrix: across = x * scale + y *
// shear, down = y * scale, with y measured downwards from the baseline.
CGlyphInk MeasureInk(FT_Face face, unsigned long glyph, const CFontScale& scale) {
    CGlyphInk ink;
    // The missing glyph is the output surface's to draw, and a glyph that cannot be
    // loaded cannot be measured: both are taken to cover their em square twice over.
    if (glyph == 0 || FT_Load_Glyph(face, FT_UInt(glyph),
                                    FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return {-scale.x, -2 * scale.y, 2 * scale.x, scale.y, true};
    const FT_Glyph_Metrics& metrics = face->glyph->metrics;
    if (metrics.width <= 0 || metrics.height <= 0)
        return ink;
    const double left = metrics.horiBearingX / scale.unitsPerEm;
    const double right = (metrics.horiBearingX + metrics.width) / scale.unitsPerEm;
    const double top = -metrics.horiBearingY / scale.unitsPerEm;
    const double bottom = (metrics.height - metrics.horiBearingY) / scale.unitsPerEm;
    const double slantTop = top * scale.shear;
    const double slantBottom = bottom * scale.shear;
    ink.left = left * scale.x + std::min(slantTop, slantBottom) - scale.embolden;
    ink.right = right * scale.x + std::max(slantTop, slantBottom) + scale.embolden;
    ink.top = top * scale.y - scale.embolden;
    ink.bottom = bottom * scale.y + scale.embolden;
    ink.inked = true;
    return ink;
}

// The character cell as the platform measures it: the OS/2 table's Windows ascent and
// descent, else the horizontal header's, else the face's bounding box; in font units.
bool MeasureCell(FT_Face face, double* ascent, double* descent) {
    *ascent = face->ascender;
    *descent = -face->descender;
    auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        *ascent = os2->usWinAscent;
        *descent = os2->usWinDescent;
    }
    if (*ascent + *descent <= 0) {
        *ascent = face->bbox.yMax;
        *descent = -face->bbox.yMin;
    }
    return *ascent + *descent > 0;
}

double FontUnitsAdvance(FT_Face face, unsigned long glyph) {
    FT_Fixed advance = 0;
    FT_Get_Advance(face, FT_UInt(glyph), FT_LOAD_NO_SCALE, &advance);
    return double(advance);
}

// Device units a synthetic bold adds on every side of a glyph at this scale: FreeType
// embolds by a 24th of the em, which at a sharp corner can reach twice as far.
double EmboldenOf(bool syntheticBold, double scaleX, double scaleY) {
    return syntheticBold ? std::max(scaleX, scaleY) / 12 : 0.0;
}

} // namespace

namespace {

// The ink of the 256 ANSI glyphs of a face at a scale: the same for every job that
// prints with the same font, and measuring it means loading every glyph, so it is kept.
std::array<CGlyphInk, 256> InkOf(FT_Face face, const std::string& file, int index,
                                 const std::array<unsigned long, 256>& glyphs,
                                 const CFontScale& scale) {
    using CKey = std::tuple<std::string, int, double, double, double, double, double>;
    static std::mutex mutex;
    static std::map<CKey, std::array<CGlyphInk, 256>> known;
    CKey key{file, index, scale.unitsPerEm, scale.x, scale.y, scale.shear, scale.embolden};
    std::lock_guard<std::mutex> lock(mutex);
    auto found = known.find(key);
    if (found != known.end())
        return found->second;
    if (known.size() >= 64)
        known.clear();
    std::array<CGlyphInk, 256>& ink = known[key];
    for (int c = 0; c < 256; ++c)
        ink[c] = MeasureInk(face, glyphs[c], scale);
    return ink;
}

CGlyphInk ReachOf(const std::array<CGlyphInk, 256>& ink) {
    CGlyphInk reach;
    for (const CGlyphInk& glyph : ink) {
        if (!glyph.inked)
            continue;
        if (!reach.inked) {
            reach = glyph;
            continue;
        }
        reach.left = std::min(reach.left, glyph.left);
        reach.top = std::min(reach.top, glyph.top);
        reach.right = std::max(reach.right, glyph.right);
        reach.bottom = std::max(reach.bottom, glyph.bottom);
    }
    return reach;
}

} // namespace

std::unique_ptr<CPrinterFont> CPrinterFont::Create(const LOGFONT& font, int16_t unitsPerInch) {
    std::unique_ptr<CPrinterFont> made(new CPrinterFont);
    if (!MatchPrinterFont(font, &made->m_match) || !MeasuringLibrary())
        return nullptr;
    FT_Face opened = nullptr;
    if (FT_New_Face(MeasuringLibrary(), made->m_match.file.c_str(), made->m_match.index, &opened) !=
        0)
        return nullptr;
    std::unique_ptr<FT_FaceRec_, CFaceDone> face(opened);
    if (!FT_IS_SCALABLE(face.get()) || face->units_per_EM == 0)
        return nullptr;

    const double unitsPerEm = face->units_per_EM;
    double ascent = 0;
    double descent = 0;
    if (!MeasureCell(face.get(), &ascent, &descent))
        return nullptr;
    auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_OS2));
    const double cell = ascent + descent;

    double em;
    if (font.lfHeight > 0) {
        em = font.lfHeight * unitsPerEm / cell;
    } else if (font.lfHeight < 0) {
        em = -double(font.lfHeight);
    } else {
        made->m_sizeFromDevice = true;
        em = unitsPerInch * DEFAULT_CELL_POINTS / 72.0 * unitsPerEm / cell;
    }
    made->m_unitsPerInch = unitsPerInch;
    made->m_scaleY = em;
    made->m_ascent = ascent * em / unitsPerEm;
    made->m_height = cell * em / unitsPerEm;

    for (int c = 0; c < 256; ++c) {
        char16_t character = AnsiCharToUnicode(BYTE(c));
        if (IsControlCharacter(character))
            character = u' ';
        made->m_glyphs[c] = FT_Get_Char_Index(face.get(), character);
        made->m_utf8Length[c] = uint8_t(EncodeUtf8(character, made->m_utf8[c].data()));
    }

    // A width stretches or narrows the face so that every character advances exactly that
    // much; the face's own average character width is what gets scaled to it.
    if (font.lfWidth != 0) {
        double natural = FontUnitsAdvance(face.get(), made->m_glyphs['0']);
        if (!FT_IS_FIXED_WIDTH(face.get()) && os2 && os2->version != 0xFFFF &&
            os2->xAvgCharWidth > 0)
            natural = os2->xAvgCharWidth;
        if (natural <= 0)
            natural = face->max_advance_width > 0 ? face->max_advance_width : unitsPerEm / 2;
        const double width = std::abs(double(font.lfWidth));
        made->m_scaleX = width * unitsPerEm / natural;
        made->m_fixedAdvance = true;
        made->m_advances.fill(width);
    } else {
        made->m_scaleX = em;
        made->m_fixedAdvance = FT_IS_FIXED_WIDTH(face.get());
        for (int c = 0; c < 256; ++c)
            made->m_advances[c] = FontUnitsAdvance(face.get(), made->m_glyphs[c]) * em / unitsPerEm;
        // A fixed-pitch face keeps its columns even where a glyph is missing.
        if (made->m_fixedAdvance)
            made->m_advances.fill(made->m_advances[' ']);
    }

    // An italic the family lacks is a slant of the upright face, in the font matrix.
    if (made->m_match.syntheticItalic)
        made->m_shearX = -SYNTHETIC_SLANT * made->m_scaleY;
    const double embolden = EmboldenOf(made->m_match.syntheticBold, made->m_scaleX, made->m_scaleY);
    const CFontScale scale{unitsPerEm, made->m_scaleX, made->m_scaleY, made->m_shearX, embolden};
    made->m_ink = InkOf(face.get(), made->m_match.file, made->m_match.index, made->m_glyphs, scale);
    made->m_inkReach = ReachOf(made->m_ink);
    for (int c = 0; c < 256; ++c) {
        const CGlyphInk& ink = made->m_ink[c];
        made->m_inkRows[c] = ink.inked ? std::array<double, 2>{ink.top, ink.bottom}
                                       : std::array<double, 2>{HUGE_VAL, -HUGE_VAL};
    }

    made->m_logFont = font;
    made->m_own = {made->m_match, made->m_scaleX, made->m_scaleY, made->m_shearX};
    made->m_ftFace = face.release();
    return made;
}

// A fallback face, opened for the characters the font's own face lacks.
struct CPrinterFont::CFallback {
    FT_Face ftFace = nullptr;
    CScaledFace scaled;
    double unitsPerColumn = 0; // font units a column holds

    ~CFallback() {
        if (ftFace)
            FT_Done_Face(ftFace);
    }
};

std::atomic<uint64_t> CPrinterFont::s_destroyed{0};

// Both made when the program is loaded, before anything can look a character up.
constinit const CGlyphChoice CPrinterFont::s_unchosen = [] {
    CGlyphChoice choice;
    choice.passKind = CGlyphChoice::PASS_UNCHOSEN;
    return choice;
}();
constinit const CPrinterFont::CChoicePage CPrinterFont::s_unchosenPage = [] {
    CChoicePage page{};
    page.fill(&s_unchosen);
    return page;
}();

CPrinterFont::CPrinterFont() {
    m_flat.fill(&s_unchosen);
    m_pages.fill(&s_unchosenPage);
}

CPrinterFont::~CPrinterFont() {
    // Counted first: from here on its outlines may go, and another font's may take their
    // place.
    s_destroyed.fetch_add(1, std::memory_order_release);
    m_fallbacks.clear();
    if (m_fallbackSet)
        FcFontSetDestroy(m_fallbackSet);
    if (m_ftFace)
        FT_Done_Face(m_ftFace);
}

const CGlyphChoice& CPrinterFont::ChooseOnce(char32_t c) {
    auto found = m_choices.find(c);
    if (found == m_choices.end()) {
        CGlyphChoice choice = Choose(c);
        choice.traits = ShapingTraits(c);
        choice.code = {uint32_t(choice.glyph), CopiedCharacter(c)};
        choice.alone = choice.traits & TRAIT_ALONE;
        if (choice.face == &m_own && choice.columns == 1 && choice.offset == 0 && !choice.missing)
            choice.traits |= TRAIT_OWN_CELL;
        choice.stretchKind = StretchKindOf(choice);
        choice.passKind = PassKindOf(choice);
        if (choice.face && choice.ink.inked) {
            const double shift = choice.face->baselineShift;
            choice.inkAcross =
                CDoublePair{choice.offset + choice.ink.left, -(choice.offset + choice.ink.right)};
            choice.inkDown = CDoublePair{shift + choice.ink.top, -(shift + choice.ink.bottom)};
        }
        choice.step = CDoublePair{choice.advance, -choice.advance};
        found = m_choices.emplace(c, choice).first;
    }
    if (c < FLAT_CHOICES) {
        m_flat[c] = &found->second;
    } else if (c < 0x10000) {
        std::unique_ptr<CChoicePage>& page = m_madePages[c >> 8];
        if (!page) {
            page = std::make_unique<CChoicePage>(s_unchosenPage);
            m_pages[c >> 8] = page.get();
        }
        (*page)[c & 0xFF] = &found->second;
    }
    return found->second;
}

uint32_t CPrinterFont::StretchKindOf(const CGlyphChoice& choice) {
    uint64_t advance = 0, offset = 0;
    std::memcpy(&advance, &choice.advance, sizeof advance);
    std::memcpy(&offset, &choice.offset, sizeof offset);
    const auto kind = std::make_tuple(choice.face, advance, offset, choice.missing);
    const uint32_t next = uint32_t(m_stretchKinds.size() + 1);
    return m_stretchKinds.emplace(kind, next).first->second;
}

uint32_t CPrinterFont::PassKindOf(const CGlyphChoice& choice) {
    const uint32_t next = uint32_t(m_passKinds.size() + 1);
    return m_passKinds.emplace(std::make_pair(choice.stretchKind, choice.traits), next)
        .first->second;
}

CGlyphChoice CPrinterFont::ChoiceIn(FT_Face face, const CScaledFace& scaled, double unitsPerColumn,
                                    unsigned long glyph, int columns) const {
    CGlyphChoice choice;
    choice.face = &scaled;
    choice.glyph = glyph;
    choice.columns = columns;
    const double unitsPerEm = face->units_per_EM;
    const double natural = FontUnitsAdvance(face, glyph);
    // On a font of fixed pitch every character keeps to its columns, whatever face draws it.
    if (m_fixedAdvance)
        choice.advance = columns * m_advances[' '];
    else if (unitsPerColumn > 0)
        choice.advance = columns * unitsPerColumn * scaled.scaleX / unitsPerEm;
    else
        choice.advance = natural * scaled.scaleX / unitsPerEm;
    // A combining mark that its face spaces like a letter is put over the column before.
    if (columns == 0 && natural > 0)
        choice.offset = -(m_fixedAdvance ? m_advances[' '] : natural * scaled.scaleX / unitsPerEm);
    const double embolden = EmboldenOf(scaled.match.syntheticBold, scaled.scaleX, scaled.scaleY);
    choice.ink = MeasureInk(face, glyph,
                            {unitsPerEm, scaled.scaleX, scaled.scaleY, scaled.shearX, embolden});
    return choice;
}

CGlyphChoice CPrinterFont::Choose(char32_t c) {
    // Control characters are drawn as a space, as in ANSI text.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return ChoiceIn(m_ftFace, m_own, 0, m_glyphs[' '], 1);
    const int columns = CharColumns(c);
    if (unsigned long glyph = FT_Get_Char_Index(m_ftFace, FT_ULong(c)))
        return ChoiceIn(m_ftFace, m_own, 0, glyph, columns);
    if (CFallback* fallback = FallbackFor(c)) {
        if (unsigned long glyph = FT_Get_Char_Index(fallback->ftFace, FT_ULong(c)))
            return ChoiceIn(fallback->ftFace, fallback->scaled, fallback->unitsPerColumn, glyph,
                            columns);
    }
    // No face has it: a character of no width is left out, any other shows the box.
    if (columns == 0)
        return {};
    CGlyphChoice box = ChoiceIn(m_ftFace, m_own, 0, 0, columns);
    box.missing = true;
    return box;
}

const std::vector<COutlineStep>& CPrinterFont::MissingGlyphOutline() {
    return OutlineOf(m_own, 0);
}

const std::vector<COutlineStep>& CPrinterFont::OutlineOf(const CScaledFace& face, uint32_t glyph) {
    auto key = std::make_pair(&face, glyph);
    auto found = m_outlines.find(key);
    if (found != m_outlines.end())
        return found->second;
    CFontFace* opened =
        &face == &m_own ? nullptr : CFontFace::Open(face.match.file, face.match.index);
    FT_Face ft = &face == &m_own ? m_ftFace : opened ? opened->Handle() : nullptr;
    std::vector<COutlineStep>& steps = m_outlines[key];
    steps = GlyphOutline(ft, glyph, face.scaleX, face.scaleY, face.shearX);
    for (COutlineStep& step : steps) {
        for (double& y : step.y)
            y += face.baselineShift;
    }
    return steps;
}

// The first face, in fontconfig's order for the font's request, that covers the character.
CPrinterFont::CFallback* CPrinterFont::FallbackFor(char32_t c) {
    if (!m_fallbackSorted) {
        m_fallbackSorted = true;
        CPattern request = RequestPattern(m_logFont, m_match.family);
        FcResult result;
        if (request)
            m_fallbackSet = FcFontSort(nullptr, request.get(), FcFalse, nullptr, &result);
    }
    if (!m_fallbackSet)
        return nullptr;
    // For a font of fixed pitch a face of fixed (or dual) pitch first, if one has it.
    const bool fixedPitch = IsFixedPitchRequest(m_logFont);
    for (int i = 0; i < 2 * m_fallbackSet->nfont; ++i) {
        const bool anyPitch = !fixedPitch || i >= m_fallbackSet->nfont;
        if (!fixedPitch && i >= m_fallbackSet->nfont)
            break;
        const FcPattern* font = m_fallbackSet->fonts[i % m_fallbackSet->nfont];
        FcCharSet* charset = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch ||
            !FcCharSetHasChar(charset, FcChar32(c)) || !IsUsable(font, false))
            continue;
        if (!anyPitch && IntegerOf(font, FC_SPACING, FC_PROPORTIONAL) < FC_DUAL)
            continue;
        const std::string file = StringOf(font, FC_FILE);
        const int index = IntegerOf(font, FC_INDEX, 0);
        if (file == m_match.file && index == m_match.index)
            continue;
        const bool bold = IntegerOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_DEMIBOLD;
        const bool italic = IntegerOf(font, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
        if (CFallback* fallback = OpenFallback(file, index, bold, italic, c))
            return fallback;
    }
    return nullptr;
}

CPrinterFont::CFallback* CPrinterFont::OpenFallback(const std::string& file, int index, bool bold,
                                                    bool italic, char32_t opening) {
    for (const auto& open : m_fallbacks) {
        if (open->scaled.match.file == file && open->scaled.match.index == index)
            return open.get();
    }
    auto fallback = std::make_unique<CFallback>();
    if (FT_New_Face(MeasuringLibrary(), file.c_str(), index, &fallback->ftFace) != 0) {
        fallback->ftFace = nullptr;
        return nullptr;
    }
    FT_Face face = fallback->ftFace;
    double ascent = 0;
    double descent = 0;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 || !MeasureCell(face, &ascent, &descent))
        return nullptr;
    const double unitsPerEm = face->units_per_EM;
    CFontMatch& match = fallback->scaled.match;
    match.family = face->family_name ? face->family_name : "";
    match.style = face->style_name ? face->style_name : "";
    match.file = file;
    match.index = index;
    match.bold = bold;
    match.syntheticBold = m_logFont.lfWeight >= BOLD_FROM && !bold;
    match.syntheticItalic = m_logFont.lfItalic && !italic;
    // A column of the face: half the advance of a wide character that brings the face in
    // (the ideographs of a face are all as wide), else a digit's advance, else half an em.
    double column = 0;
    if (CharColumns(opening) == 2) {
        if (unsigned long glyph = FT_Get_Char_Index(face, FT_ULong(opening)))
            column = FontUnitsAdvance(face, glyph) / 2;
    }
    if (column <= 0) {
        if (unsigned long zero = FT_Get_Char_Index(face, '0'))
            column = FontUnitsAdvance(face, zero);
    }
    if (column <= 0)
        column = unitsPerEm / 2;
    fallback->unitsPerColumn = column;
    // The face's own line, from its typographic ascender to its descender.
    double lineAscent = face->ascender;
    double lineDescent = -face->descender;
    auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->sTypoAscender - os2->sTypoDescender > 0) {
        lineAscent = os2->sTypoAscender;
        lineDescent = -os2->sTypoDescender;
    }
    if (lineAscent + lineDescent <= 0) {
        lineAscent = ascent;
        lineDescent = descent;
    }
    // Across, a column of the face is a column of the font, so that a reader of the
    // document finds every character where it is drawn; up and down the same scale,
    // unless the face's line would not fit the font's cell: then the line fills the cell.
    CScaledFace& scaled = fallback->scaled;
    const double fitting = m_height * unitsPerEm / (lineAscent + lineDescent);
    if (m_fixedAdvance) {
        scaled.scaleX = m_advances[' '] * unitsPerEm / column;
        scaled.scaleY = std::min(scaled.scaleX, fitting);
    } else {
        scaled.scaleY = std::min(m_scaleY, fitting);
        scaled.scaleX = scaled.scaleY * m_scaleX / m_scaleY;
    }
    const double above = lineAscent * scaled.scaleY / unitsPerEm;
    const double below = lineDescent * scaled.scaleY / unitsPerEm;
    if (above > m_ascent)
        scaled.baselineShift = above - m_ascent;
    else if (below > m_height - m_ascent)
        scaled.baselineShift = (m_height - m_ascent) - below;
    if (match.syntheticItalic)
        scaled.shearX = -SYNTHETIC_SLANT * scaled.scaleY;
    m_fallbacks.push_back(std::move(fallback));
    return m_fallbacks.back().get();
}

bool CPrinterFont::Serves(int16_t unitsPerInch) const {
    return !m_sizeFromDevice || m_unitsPerInch == unitsPerInch;
}

double CPrinterFont::TextWidth(const char* text, size_t length) const {
    if (m_fixedAdvance)
        return double(length) * m_advances[' '];
    double width = 0;
    for (size_t i = 0; i < length; ++i)
        width += m_advances[static_cast<unsigned char>(text[i])];
    return width;
}
