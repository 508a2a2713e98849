// One sheet as the printer context records it, for a document writer to serialize: text
// runs with the faces and glyphs they are drawn in, filled rectangles and clips, in the
// order they were drawn, each with the state it was drawn in. The context decides what is
// drawn (paper white that would change no pixel is left out); a writer decides only how
// it is written, so that every format shows the same sheet.
#pragma once

#include "platform/print/Gdi.h"
#include "platform/print/internal/PageInk.h"
#include "platform/print/internal/PrinterFonts.h"

#include <cstdint>
#include <string>
#include <vector>

// A face as a run draws it: the file a writer embeds, and the face's matrix in device
// units on the sheet. Copied into the sheet, so that a font deleted before the sheet ends
// leaves nothing dangling.
struct CSheetFace {
    std::string file;
    int index = 0;
    bool syntheticBold = false;
    double scaleX = 0;
    double scaleY = 0;
    double shearX = 0;
    double baselineShift = 0; // device units its baseline lies below the run's
};

// A glyph of a run where it goes on the baseline, and the character a reader copies.
struct CSheetGlyph {
    uint32_t face;  // in CSheet::faces
    uint32_t glyph; // the face's glyph number
    double x;       // device units from the sheet's left edge
    char32_t character;
    // Where a reader's pen goes on from x (the cells the glyph is drawn on), device units;
    // below 0: by the glyph's own advance.
    double width = -1;
};

// A glyph of a run that is placed as a whole (CSheetItem::advance): only what it draws and
// the character a reader copies, since its place follows from its order in the run.
struct CSheetCode {
    // Left unset: a run's codes are written as soon as room is made for them, and setting
    // them twice cost as much as writing them.
    CSheetCode() {}
    CSheetCode(uint32_t glyphNumber, char32_t copied) : glyph(glyphNumber), character(copied) {}

    uint32_t glyph; // the run's face's glyph number
    char32_t character;
};

// A stretch of a run placed in stretches (CSheetItem::stretchCount): glyphs of one face that
// all advance alike, each on cells of the same width, as the characters of a line that
// draws in several faces come; its first glyph at x, each next one advance further on,
// where a reader's pen goes on as far. Its glyphs are the next count codes of its run.
struct CSheetStretch {
    uint32_t face; // in CSheet::faces
    uint32_t count;
    double x;
    double advance;
};

// A glyph drawn as its outline, with no text: a part of a cluster whose characters copy
// out on glyphs of their own (CLineShaper).
struct CSheetOutlined {
    double x;    // the pen position, device units from the sheet's left edge
    double y;    // below the run's baseline
    int outline; // in CSheet::outlines
};

// Where an outline of a sheet came from: the steps a printer font keeps, while no font has
// gone since. The same on every sheet for the same outline, so that a writer may know it
// again without its steps compared.
struct CSheetOutlineOrigin {
    const std::vector<COutlineStep>* given;
    uint64_t fontsDestroyed;
    bool operator==(const CSheetOutlineOrigin&) const = default;
};

struct CSheetItem {
    enum class Kind : uint8_t {
        Clip, // the clip from here on: rect, or none (hasRect false)
        Fill, // rect in colour; the right column and the bottom row are outside
        Text  // a run of glyphs
    };
    Kind kind = Kind::Fill;
    bool hasRect = false; // Clip: a clip applies; Text: the run is clipped to rect
    RECT rect{};
    COLORREF colour = 0; // of the fill, or of the text
    // Text: paper white under the run first, when it is drawn opaque over ink.
    bool paper = false;
    CInkBox paperBox;
    double baseline = 0; // device units from the sheet's top
    // Text: a run whose glyphs are all in one face and all advance alike (a monospaced
    // font's text) is placed once: its first glyph at x, each next one advance further
    // on, and its glyphs are codes[firstGlyph...]. A run placed in stretches has an
    // advance of 0 and its stretches[firstStretch...] place its codes[firstGlyph...], one
    // stretch after the other. Any other run has neither and places each of its
    // glyphs[firstGlyph...] on its own.
    double advance = 0;
    double x = 0;
    uint32_t face = 0; // in CSheet::faces, of a run placed as a whole
    uint32_t firstGlyph = 0;
    uint32_t glyphCount = 0;
    uint32_t firstStretch = 0;
    uint32_t stretchCount = 0;
    // Missing-glyph boxes of the run: their pen positions on the baseline, and the outline
    // (in CSheet::outlines) that draws each.
    uint32_t firstMissing = 0;
    uint32_t missingCount = 0;
    int outline = -1;
    uint32_t firstOutlined = 0; // in CSheet::outlined
    uint32_t outlinedCount = 0;
};

class CSheet {
public:
    void Clear();
    // The face's index in faces, added on first use in the sheet.
    uint32_t FaceIndex(const CScaledFace& face);
    // The outline's index in outlines, added on first use in the sheet. outline: one a
    // printer font keeps (CPrinterFont::OutlineOf), found again by its place while no font
    // has gone.
    int OutlineIndex(const std::vector<COutlineStep>& outline);

    // Whether the text run keeps its glyphs as codes: placed as a whole or in stretches.
    static bool PlacesCodes(const CSheetItem& item) {
        return item.advance > 0 || item.stretchCount > 0;
    }
    // Each glyph of the text run in order, as visit(const CSheetGlyph&), wherever the run
    // keeps it: placed on its own, by its order in a run placed as a whole (whose readers'
    // pens go on by each glyph's own advance), or by its order in its stretch.
    template <class Visit> void ForEachGlyph(const CSheetItem& item, Visit&& visit) const {
        if (item.stretchCount > 0) {
            const CSheetCode* code = codes.data() + item.firstGlyph;
            for (uint32_t s = 0; s < item.stretchCount; ++s) {
                const CSheetStretch& stretch = stretches[item.firstStretch + s];
                for (uint32_t i = 0; i < stretch.count; ++i, ++code)
                    visit(CSheetGlyph{stretch.face, code->glyph, stretch.x + i * stretch.advance,
                                      code->character, stretch.advance});
            }
            return;
        }
        if (item.advance > 0) {
            for (uint32_t i = 0; i < item.glyphCount; ++i) {
                const CSheetCode& code = codes[item.firstGlyph + i];
                visit(
                    CSheetGlyph{item.face, code.glyph, item.x + i * item.advance, code.character});
            }
            return;
        }
        for (uint32_t i = 0; i < item.glyphCount; ++i)
            visit(glyphs[item.firstGlyph + i]);
    }
    // Each outline a text item draws and where, as draw(outline, x, y): its missing-glyph
    // boxes when boxes is set, then its glyphs drawn as outlines.
    template <class Draw>
    void ForEachOutlineDrawn(const CSheetItem& item, bool boxes, Draw&& draw) const {
        for (uint32_t k = 0; boxes && k < item.missingCount; ++k)
            draw(item.outline, missing[item.firstMissing + k], item.baseline);
        for (uint32_t k = 0; k < item.outlinedCount; ++k) {
            const CSheetOutlined& glyph = outlined[item.firstOutlined + k];
            draw(glyph.outline, glyph.x, item.baseline + glyph.y);
        }
    }

    std::vector<CSheetItem> items;
    std::vector<CSheetGlyph> glyphs;
    std::vector<CSheetCode> codes;
    std::vector<CSheetStretch> stretches;
    std::vector<double> missing;
    std::vector<CSheetOutlined> outlined;
    std::vector<CSheetFace> faces;
    std::vector<std::vector<COutlineStep>> outlines;
    std::vector<CSheetOutlineOrigin> outlineOrigins; // by outline

private:
    uint32_t FindFace(const CScaledFace& face);

    // The face given last, which a run gives again glyph after glyph.
    uint32_t m_lastFace = 0;
    // Where the sheet's first few faces were given, and how many fonts had gone then: a face
    // given from the same place with no font gone since is the same, without its file and
    // matrix compared.
    struct CFaceSource {
        const CScaledFace* given;
        uint64_t fontsDestroyed;
        uint32_t index;
    };
    static constexpr size_t FACE_SOURCES = 8;
    std::vector<CFaceSource> m_faceSources;
    // Where each outline was given, and how many fonts had gone then: one given from the
    // same place with no font gone since is the same, without its steps compared.
    struct COutlineSource {
        CSheetOutlineOrigin origin;
        int index;
    };
    std::vector<COutlineSource> m_outlineSources;
};
