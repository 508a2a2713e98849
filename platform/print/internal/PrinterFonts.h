// Fonts on the printer: a logical font (LOGFONT) matched to a face through fontconfig,
// measured with FreeType, and drawn by the document writers. Each logical font is matched once; its
// realization holds everything drawing a line needs, so that no line matches fonts or
// looks up glyphs again.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/print/DeviceContext.h"
#include "platform/print/internal/FontFace.h"
#include "platform/print/internal/FontMatch.h"
#include "platform/print/internal/GlyphOutline.h"
#include "platform/print/internal/PageInk.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

typedef struct _FcFontSet FcFontSet;

// Where a glyph puts ink, in device units from the pen position on the baseline (y grows
// downwards); a glyph without an outline, such as the space, puts none.
struct CGlyphInk {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool inked = false;
};

// A face that draws characters of a logical font, scaled to the font's character cell:
// the font's own face, or a fallback face for characters it lacks.
struct CScaledFace {
    CFontMatch match;
    double scaleX = 0; // the font matrix in device units
    double scaleY = 0;
    double shearX = 0;
    double baselineShift = 0; // device units the face's baseline lies below the font's
    // Whether a document writer can embed the face, worked out once it is first asked for
    // (-1 until then) rather than for every character drawn in it.
    mutable int8_t embeddable = -1;
    // The face opened for shaping and its space glyph, once (OpenScaledFace).
    mutable CFontFace* opened = nullptr;
    mutable uint32_t space = 0;
    mutable bool openTried = false;
};

// The face of a scaled face, opened on first use and kept: null when it cannot be opened.
inline CFontFace* OpenScaledFace(const CScaledFace& face) {
    if (!face.openTried) {
        face.opened = CFontFace::Open(face.match.file, face.match.index);
        face.space = face.opened ? face.opened->SpaceGlyph() : 0;
        face.openTried = true;
    }
    return face.opened;
}

// Two doubles that one instruction adds or compares together, where the processor can: the
// pen and the ink of a line are summed in pairs.
using CDoublePair = double __attribute__((vector_size(16)));

// What a character is to whoever lays out a line of it (CGlyphChoice::traits), so that one
// pass over the line's choices tells how the line is to be laid out.
constexpr uint8_t TRAIT_ALONE = 1 << 0;     // it stands alone (StandsAlone in TextShaping.h)
constexpr uint8_t TRAIT_REORDERS = 1 << 1;  // its display order may change (right to left)
constexpr uint8_t TRAIT_SHAPES = 1 << 2;    // shaped with its neighbours
constexpr uint8_t TRAIT_CONTINUES = 1 << 3; // belongs to the character before (a mark)
// A glyph of the font's own face, on one column at its pen: a line of them in a monospaced
// font is placed as ANSI text is.
constexpr uint8_t TRAIT_OWN_CELL = 1 << 4;

// How one character of Unicode text is drawn: with which face and glyph, how many columns
// it takes, where it puts ink. A glyph of 0 is the missing-glyph box of the font's face,
// for a character no installed face covers; a character of no width that no face covers
// has no face and is not drawn.
struct CGlyphChoice {
    // What the pass over a line reads of every character comes first, side by side.
    //
    // The glyph and what a reader copies for it (CopiedCharacter), side by side as a sheet
    // keeps a run's codes (CSheetCode): a line's codes are copied eight bytes at a time.
    struct CCode {
        uint32_t glyph;
        char32_t character;
    };
    CCode code{};
    // Choices alike to the pass over a line, from 1 on: of one stretch kind and with the same
    // traits, so that what a line's characters are to the layout changes only where this
    // does. PASS_UNCHOSEN for the stand-in of a character not chosen yet (FindChoice).
    uint32_t passKind = 0;
    uint8_t traits = TRAIT_ALONE; // TRAIT_ bits
    // The ink from the pen on the font's baseline, the offset and the face's baseline shift
    // included, and the pen's step, each as a pair whose second value is negated, so that
    // the pass finds a line's left and right ends (and its top and bottom) in one least of
    // pairs: {left, -right} and {top, -bottom}, turned inside out (at infinity) when the
    // character puts no ink down; {advance, -advance}.
    CDoublePair inkAcross{HUGE_VAL, HUGE_VAL};
    CDoublePair inkDown{HUGE_VAL, HUGE_VAL};
    CDoublePair step{0, -0.0};
    // Choices placed alike (one face, the same advance and offset to the bit, the box or not)
    // share a kind, from 1 on: characters of one kind in a row are a stretch of a line.
    uint32_t stretchKind = 0;

    const CScaledFace* face = nullptr;
    unsigned long glyph = 0;
    int columns = 1;
    double advance = 0; // device units the pen moves on
    double offset = 0;  // from the pen to where the glyph is put
    CGlyphInk ink;
    // The missing-glyph box: document readers commonly leave glyph 0 out, so the output
    // draws its outline (CPrinterFont::MissingGlyphOutline) as well.
    bool missing = false;
    // The character stands alone (StandsAlone in TextShaping.h): a line of such
    // characters is laid out glyph by glyph, left to right.
    bool alone = true;

    static constexpr uint32_t PASS_UNCHOSEN = UINT32_MAX;
};

class CPrinterFont : public CFontRealization {
public:
    // unitsPerInch gives the default size for a height of 0; null when no face exists.
    static std::unique_ptr<CPrinterFont> Create(const LOGFONT& font, int16_t unitsPerInch);
    ~CPrinterFont() override;
    CPrinterFont(const CPrinterFont&) = delete;
    CPrinterFont& operator=(const CPrinterFont&) = delete;

    const CFontMatch& Match() const { return m_match; }
    // Whether this realization serves a context of that resolution (only a height of 0
    // depends on it).
    bool Serves(int16_t unitsPerInch) const;

    // Device units: above the baseline, and the whole character cell.
    double Ascent() const { return m_ascent; }
    double Height() const { return m_height; }

    // Per byte of ANSI text: its glyph, its advance in device units, and the UTF-8 of the
    // character it stands for. Control bytes and the five codes 1252 leaves undefined are
    // drawn as a space: they keep their column, put no ink on the paper, and a reader of
    // the document copies them as spaces.
    unsigned long Glyph(BYTE c) const { return m_glyphs[c]; }
    double Advance(BYTE c) const { return m_advances[c]; }
    const char* Utf8(BYTE c) const { return m_utf8[c].data(); }
    int Utf8Length(BYTE c) const { return m_utf8Length[c]; }

    double TextWidth(const char* text, size_t length) const;
    // Whether every byte advances alike (a monospaced face, or a width given).
    bool HasFixedAdvance() const { return m_fixedAdvance; }

    // The ink of each byte's glyph as drawn in this font (synthetic bold and slant
    // included), at least as large as the glyph.
    const CGlyphInk& Ink(BYTE c) const { return m_ink[c]; }
    // How far any byte's glyph reaches from its pen: the least left and top, the greatest
    // right and bottom of them all; not inked when none has ink.
    const CGlyphInk& InkReach() const { return m_inkReach; }
    // The top and bottom of each byte's ink; a byte without ink reaches neither up nor down
    // (infinitely low and high), so that the extent of a line needs no test per byte.
    const std::array<double, 2>& InkRows(BYTE c) const { return m_inkRows[c]; }

    // The face and glyph that draw a Unicode character: the font's own face where it has
    // the glyph, else the face fontconfig chooses for the character among those that
    // come closest to the font's request, scaled to the same cell (a wide character to
    // two columns). Chosen once per character; a character of the first pages of the
    // Basic Multilingual Plane (the alphabets, punctuation, symbols and box drawing) is
    // found again in one table, one of the rest of the plane through a table of its page,
    // any other by hash.
    const CGlyphChoice& GlyphFor(char32_t c) {
        const CGlyphChoice* choice = FindChoice(c);
        if (choice->passKind == CGlyphChoice::PASS_UNCHOSEN) [[unlikely]]
            return ChooseOnce(c);
        return *choice;
    }
    // The choice made for the character, or a stand-in whose passKind is PASS_UNCHOSEN,
    // which GlyphFor replaces: a pass that tests the passKind anyway finds a character not
    // chosen yet in the same test.
    const CGlyphChoice* FindChoice(char32_t c) const {
        if (c < FLAT_CHOICES)
            return m_flat[c];
        if (c < 0x10000)
            return (*m_pages[c >> 8])[c & 0xFF];
        return &s_unchosen;
    }
    const CScaledFace& OwnFace() const { return m_own; }
    // The outline of the own face's missing glyph, as drawn in this font.
    const std::vector<COutlineStep>& MissingGlyphOutline();
    // The outline of a glyph of one of the font's faces (OwnFace, or a fallback face from
    // GlyphFor), as drawn: through the face's matrix, its baseline moved as the face's is.
    // Empty when the glyph has none.
    const std::vector<COutlineStep>& OutlineOf(const CScaledFace& face, uint32_t glyph);
    // How many printer fonts have gone, in any thread: an outline a font gave (OutlineOf,
    // MissingGlyphOutline) stays where it is, as it is, while this count is unchanged.
    static uint64_t FontsDestroyed() { return s_destroyed.load(std::memory_order_acquire); }

private:
    struct CFallback;
    using CChoicePage = std::array<const CGlyphChoice*, 256>;
    static constexpr char32_t FLAT_CHOICES = 0x3000;

    CPrinterFont();
    const CGlyphChoice& ChooseOnce(char32_t c);
    CGlyphChoice Choose(char32_t c);
    uint32_t StretchKindOf(const CGlyphChoice& choice);
    uint32_t PassKindOf(const CGlyphChoice& choice);
    CFallback* FallbackFor(char32_t c);
    // Opens a face for the characters the font's own face lacks; opening is the character
    // that brings it in.
    CFallback* OpenFallback(const std::string& file, int index, bool bold, bool italic,
                            char32_t opening);
    CGlyphChoice ChoiceIn(FT_Face face, const CScaledFace& scaled, double unitsPerColumn,
                          unsigned long glyph, int columns) const;

    LOGFONT m_logFont{};
    FT_Face m_ftFace = nullptr;
    CScaledFace m_own;
    std::unordered_map<char32_t, CGlyphChoice> m_choices; // every choice made, kept in place
    // Each stretch kind by its face, the bits of its advance and offset, and the box.
    std::map<std::tuple<const CScaledFace*, uint64_t, uint64_t, bool>, uint32_t> m_stretchKinds;
    // Each pass kind by its stretch kind and traits.
    std::map<std::pair<uint32_t, uint8_t>, uint32_t> m_passKinds;
    // The choices up to FLAT_CHOICES, and the rest of the BMP through a page each, made on
    // need: a character not chosen yet finds s_unchosen, a page not made yet s_unchosenPage.
    std::array<const CGlyphChoice*, FLAT_CHOICES> m_flat{};
    std::array<const CChoicePage*, 256> m_pages{};
    std::array<std::unique_ptr<CChoicePage>, 256> m_madePages;
    static const CGlyphChoice s_unchosen;
    static const CChoicePage s_unchosenPage;
    FcFontSet* m_fallbackSet = nullptr; // faces near the request, best first; made on need
    bool m_fallbackSorted = false;
    std::vector<std::unique_ptr<CFallback>> m_fallbacks;
    std::map<std::pair<const CScaledFace*, uint32_t>, std::vector<COutlineStep>> m_outlines;
    static std::atomic<uint64_t> s_destroyed;

    CFontMatch m_match;
    bool m_sizeFromDevice = false;
    int16_t m_unitsPerInch = 0;
    double m_scaleX = 0;
    double m_scaleY = 0;
    double m_shearX = 0;
    double m_ascent = 0;
    double m_height = 0;
    bool m_fixedAdvance = false;
    std::array<unsigned long, 256> m_glyphs{};
    std::array<double, 256> m_advances{};
    std::array<std::array<char, 4>, 256> m_utf8{};
    std::array<uint8_t, 256> m_utf8Length{};
    std::array<CGlyphInk, 256> m_ink{};
    CGlyphInk m_inkReach;
    std::array<std::array<double, 2>, 256> m_inkRows{};
};
