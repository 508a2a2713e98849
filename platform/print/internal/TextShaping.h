// A line of Unicode text laid out for the printer, inside the cell grid: each character
// keeps the columns it has in reading order, but right-to-left runs (Hebrew, Arabic) are
// shown in display order by the Unicode bidirectional algorithm (FriBidi), and the
// characters that need it are shaped by HarfBuzz: Arabic in its joining forms, the
// clusters of Devanagari, Thai and the like, a letter with its combining marks. Each
// cluster stays within the cells its characters take.
//
// A glyph that stands for one character copies out as it. A cluster of several
// characters or glyphs (a letter with its accent, a conjunct, a ligature) is drawn as the
// outlines of its glyphs, and copies out as its characters laid side by side over its
// cells on glyphs without ink (the face's space), so that every reader finds them in one
// word, in order, and none splits an accent from its letter. A glyph's width for a reader
// is the width of its cells, so that readers find no gaps between letters narrower than
// their cells.
#pragma once

#include "platform/print/internal/PageInk.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPrinterFont;
struct CGlyphChoice;
struct CScaledFace;
struct CSheetCode;

// Whether the character is drawn as a glyph of its own, left to right, as the font
// chooses it: not one whose display order the bidirectional algorithm may change, nor one
// that is shaped with its neighbours or belongs to the character before it (a combining
// mark). A line of such characters needs neither FriBidi nor HarfBuzz.
bool StandsAlone(char32_t c);
// What the character is to the shaper: TRAIT_ALONE, TRAIT_REORDERS, TRAIT_SHAPES and
// TRAIT_CONTINUES of PrinterFonts.h.
uint8_t ShapingTraits(char32_t c);

struct CShapedGlyph {
    const CScaledFace* face = nullptr;
    uint32_t glyph = 0;
    double x = 0;       // pen position from the line's left end, device units
    double y = 0;       // below the baseline
    double advance = 0; // where a reader's pen goes on from x
    // What the glyph copies out as, in CLineShaper::Text(); none: the glyph is drawn as
    // its outline (a further glyph of a cluster).
    uint32_t textStart = 0;
    uint32_t textLength = 0;
    // The missing-glyph box of the font's own face, for a character no face has.
    bool missing = false;
    // Copies out only: the face's space, for a character of a cluster drawn as outlines.
    bool textOnly = false;
};

// Characters in a row that each stand alone and are placed alike (CGlyphChoice::stretchKind):
// each on its own cells, the first at pen + offset, each next one advance further on.
struct CPlainStretch {
    uint32_t first; // in the line
    uint32_t count;
    const CScaledFace* face; // null: characters no face has, which are not drawn
    double pen;              // at the first character, from the line's left end
    double advance;
    double offset; // from the pen to where each glyph is put
    bool missing;  // the missing-glyph box of the font's own face
    // The glyphs of CLineShaper::Glyphs() that go before it, left to right.
    uint32_t glyphsBefore;
};

class CLineShaper {
public:
    CLineShaper();
    ~CLineShaper();
    CLineShaper(const CLineShaper&) = delete;
    CLineShaper& operator=(const CLineShaper&) = delete;

    // Lays out the line; the width it takes (the sum of its characters' advances, as for
    // the same characters left to right).
    double Shape(CPrinterFont& font, const wchar_t* text, size_t length);
    // The same, but what stands alone is left for whoever draws the line to place: the
    // characters that stand alone, between the clusters, are Stretches(), and Glyphs() holds
    // only the clusters' glyphs (on a line with right-to-left text, every glyph, in display
    // order, and no stretches). A plain line is one or more stretches and no glyphs. Each
    // character's glyph and what it copies out as go to codes (room for length of them), or
    // to the shaper's own when none is given, in the one pass that chooses them.
    double ShapeUnlessPlain(CPrinterFont& font, const wchar_t* text, size_t length,
                            CSheetCode* codes = nullptr);
    // Every character of the line stands alone (StandsAlone): it needs no reordering and no
    // shaping.
    bool Plain() const { return m_plain; }
    // The TRAIT_ bits that every character of the line has.
    uint8_t CommonTraits() const { return m_commonTraits; }
    // Where the line puts ink drawn from x on that baseline: the union of its characters'
    // glyph boxes, each at its pen in reading order as the choices place them; false when
    // none puts any down.
    bool Ink(double x, double baseline, CInkBox* ink) const {
        if (m_ink.left == HUGE_VAL)
            return false;
        *ink = {x + m_ink.left, baseline + m_ink.top, x + m_ink.right, baseline + m_ink.bottom};
        return true;
    }

    // The glyphs, left to right.
    const std::vector<CShapedGlyph>& Glyphs() const { return m_glyphs; }
    // The stretches of characters that stand alone, left to right (ShapeUnlessPlain); none
    // after Shape, which places them among the glyphs.
    const std::vector<CPlainStretch>& Stretches() const { return m_stretches; }
    const std::u32string& Text() const { return m_text; }
    // The font's choice for each character, in reading order, on a line that is not plain.
    const std::vector<const CGlyphChoice*>& Choices() const { return m_choices; }

private:
    struct CCluster;
    struct CBuffers;

    CCluster ClusterAt(size_t first, double x) const;
    void PlaceLeftToRight(CPrinterFont& font);
    void PlaceInDisplayOrder(CPrinterFont& font);
    void MakeClusters();
    void FindLevels();
    void OrderClusters();
    void PlaceStretches(const CSheetCode* codes);
    void StartStretch(size_t first, const CGlyphChoice& choice, double pen);
    void PlaceSimple(CPrinterFont& font, const CCluster& cluster);
    void PlaceShaped(CPrinterFont& font, size_t first, size_t last);
    void Add(const CShapedGlyph& glyph);
    uint32_t AddText(size_t first, size_t count);
    void AddTextOnly(const CScaledFace* face, double left, double width, size_t first, size_t count,
                     bool rightToLeft);

    std::u32string m_line; // the characters, in reading order
    bool m_plain = false;
    uint8_t m_commonTraits = 0;
    CInkBox m_ink;             // from the pen at 0 on the baseline; left at infinity when none
    bool m_reordering = false; // glyphs are placed in display order (m_order kept)
    std::vector<const CGlyphChoice*> m_choices;
    std::vector<CCluster> m_clusters;
    std::vector<uint8_t> m_levels; // per character
    std::vector<size_t> m_visual;  // clusters in display order
    std::vector<CShapedGlyph> m_glyphs;
    std::vector<CPlainStretch> m_stretches;
    struct COrder {
        size_t cluster; // reading order
        uint8_t level;
    };
    std::vector<COrder> m_order; // per glyph
    size_t m_reading = 0;        // the cluster whose glyphs are being placed
    std::vector<size_t> m_sorted;
    std::vector<CShapedGlyph> m_reordered;
    std::u32string m_text;
    std::unique_ptr<CBuffers> m_buffers;
};
