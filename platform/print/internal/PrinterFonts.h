// Fonts on the printer: a logical font (LOGFONT) matched to a face through fontconfig,
// measured with FreeType, and drawn by cairo. Each logical font is matched once; its
// realization holds everything drawing a line needs, so that no line matches fonts or
// looks up glyphs again.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/print/DeviceContext.h"
#include "platform/print/internal/CairoHandles.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;
typedef struct _FcFontSet FcFontSet;
typedef struct hb_font_t hb_font_t;

// One face of a font file as a document embeds it, opened once for the life of the
// process: the PDF writer embeds one font per face a document uses.
class CFontFace {
public:
    // The face, opened on first use; null when FreeType cannot open it.
    static CFontFace* Open(const std::string& file, int index);
    ~CFontFace();
    CFontFace(const CFontFace&) = delete;
    CFontFace& operator=(const CFontFace&) = delete;

    const std::string& File() const { return m_file; }
    int Index() const { return m_index; }
    // TrueType or OpenType, which a PDF can embed as it is; Type 1 faces are not.
    bool IsSfnt() const { return m_sfnt; }
    double UnitsPerEm() const { return m_unitsPerEm; }
    // The glyph's advance in font units.
    double AdvanceOf(uint32_t glyph) const;
    // For whoever reads the face's tables (FreeType's handle, owned by the face).
    FT_Face Handle() const { return m_face; }
    // HarfBuzz's font of the face, in font units, made on first use; null when HarfBuzz
    // cannot read the file.
    hb_font_t* Shaper();
    // The glyph of the space (0 when the face has none).
    uint32_t SpaceGlyph() const;

private:
    CFontFace() = default;

    hb_font_t* m_shaper = nullptr;
    bool m_shaperMade = false;

    std::string m_file;
    int m_index = 0;
    bool m_sfnt = false;
    double m_unitsPerEm = 0;
    FT_Face m_face = nullptr;
};

// The face fontconfig gives a logical font.
struct CFontMatch {
    std::string family;
    std::string style;
    std::string file;
    int index = 0;                // face within the file
    bool monospace = false;       // every character advances the same
    bool bold = false;            // the face itself is bold
    bool syntheticBold = false;   // bold asked for from a family without a bold face
    bool syntheticItalic = false; // likewise for italic
};

// The face name is looked for first (with fontconfig's aliases, so "Courier New" finds its
// metric-compatible Liberation Mono); when the family is not there, a fixed-pitch request
// (lfPitchAndFamily & 3 == FIXED_PITCH) takes the best fixed-pitch face and any other the
// best face of its generic family. Only scalable faces are taken. False when the system
// has none.
bool MatchPrinterFont(const LOGFONT& font, CFontMatch* match);

// A family the printer can use: a scalable face fontconfig offers.
struct CPrinterFace {
    std::string family;
    bool monospace = false;  // its regular face advances every character the same
    bool coversAnsi = false; // it has the printable characters of the ANSI character set
};

// Every family with a scalable face, each once, in fontconfig's order.
std::vector<CPrinterFace> ListPrinterFaces();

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
    cairo_font_face_t* face = nullptr;
    double scaleX = 0; // the font matrix in device units
    double scaleY = 0;
    double shearX = 0;
    double baselineShift = 0; // device units the face's baseline lies below the font's
};

// How one character of Unicode text is drawn: with which face and glyph, how many columns
// it takes, where it puts ink. A glyph of 0 is the missing-glyph box of the font's face,
// for a character no installed face covers; a character of no width that no face covers
// has no face and is not drawn.
struct CGlyphChoice {
    const CScaledFace* face = nullptr;
    unsigned long glyph = 0;
    int columns = 1;
    double advance = 0;      // device units the pen moves on
    double offset = 0;       // from the pen to where the glyph is put
    double pdfShortfall = 0; // as CPrinterFont::PdfWidthShortfall
    CGlyphInk ink;
    // The missing-glyph box: document readers commonly leave glyph 0 out, so the output
    // draws its outline (CPrinterFont::MissingGlyphOutline) as well.
    bool missing = false;
};

// One step of a glyph's outline, in device units from the pen position on the baseline
// (y grows downwards): a contour starts with a move and is closed by the next move or
// the end; curves are cubic.
struct COutlineStep {
    enum class Kind : uint8_t { Move, Line, Cubic };
    Kind kind;
    double x[3];
    double y[3];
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

    cairo_font_face_t* Face() const { return m_cairoFace.get(); }
    // The font matrix in device units: horizontal and vertical scale of the em square,
    // and the slant of a synthetic italic.
    double ScaleX() const { return m_scaleX; }
    double ScaleY() const { return m_scaleY; }
    double ShearX() const { return m_shearX; }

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

    // The ink of each byte's glyph as drawn in this font (synthetic bold and slant
    // included), at least as large as the glyph.
    const CGlyphInk& Ink(BYTE c) const { return m_ink[c]; }

    // How far short of its advance a PDF reader places the next character, in device
    // units: cairo writes a glyph's width into the PDF in whole thousandths of an em,
    // cut off, while it positions the glyphs by their exact widths. A line is drawn with
    // this added up, so that every character lands on its column in the reader too.
    double PdfWidthShortfall(BYTE c) const { return m_pdfShortfall[c]; }
    const std::array<double, 256>& PdfWidthShortfalls() const { return m_pdfShortfall; }

    // The face and glyph that draw a Unicode character: the font's own face where it has
    // the glyph, else the face fontconfig chooses for the character among those that
    // come closest to the font's request, scaled to the same cell (a wide character to
    // two columns). Chosen once per character.
    const CGlyphChoice& GlyphFor(char32_t c);
    const CScaledFace& OwnFace() const { return m_own; }
    // The outline of the own face's missing glyph, as drawn in this font.
    const std::vector<COutlineStep>& MissingGlyphOutline();
    // The outline of a glyph of one of the font's faces (OwnFace, or a fallback face from
    // GlyphFor), as drawn: through the face's matrix, its baseline moved as the face's is.
    // Empty when the glyph has none.
    const std::vector<COutlineStep>& OutlineOf(const CScaledFace& face, uint32_t glyph);

private:
    struct CFallback;

    CPrinterFont() = default;
    CGlyphChoice Choose(char32_t c);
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
    std::unordered_map<char32_t, CGlyphChoice> m_choices;
    FcFontSet* m_fallbackSet = nullptr; // faces near the request, best first; made on need
    bool m_fallbackSorted = false;
    std::vector<std::unique_ptr<CFallback>> m_fallbacks;
    std::map<std::pair<const CScaledFace*, uint32_t>, std::vector<COutlineStep>> m_outlines;

    CFontMatch m_match;
    bool m_sizeFromDevice = false;
    int16_t m_unitsPerInch = 0;
    CCairoFontFace m_cairoFace;
    double m_scaleX = 0;
    double m_scaleY = 0;
    double m_shearX = 0;
    double m_ascent = 0;
    double m_height = 0;
    bool m_fixedAdvance = false;
    std::array<unsigned long, 256> m_glyphs{};
    std::array<double, 256> m_advances{};
    std::array<double, 256> m_pdfShortfall{};
    std::array<std::array<char, 4>, 256> m_utf8{};
    std::array<uint8_t, 256> m_utf8Length{};
    std::array<CGlyphInk, 256> m_ink{};
};
