// One face of a font file as a document embeds it and text is shaped in it: opened once
// for the life of the process, with FreeType and, on first need, HarfBuzz.
#pragma once

#include <cstdint>
#include <string>

typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_LibraryRec_* FT_Library;
typedef struct hb_font_t hb_font_t;

// The FreeType library that measures faces, kept for the life of the process; null when
// FreeType cannot start.
FT_Library MeasuringLibrary();

// The PDF writer embeds one font per face a document uses.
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
