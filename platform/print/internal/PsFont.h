// One face of a PostScript document, embedded at the start of the document from the
// glyphs its sheets used. Text is shown in one-byte codes: each glyph gets a code on its
// first use (its own character where that is printable ASCII and free), in one of as
// many re-encoded instances of the font as the glyphs need, 256 codes each.
//
// TrueType outlines are embedded as a Type 42 font, the subset's own program in its
// sfnts strings (the glyphs used and their parts, numbered anew, as the PDF writer embeds
// them): every PostScript level 2 printer with a TrueType rasterizer and ghostscript read
// it, and the glyphs keep their hinting-free outlines exactly. CFF
// outlines become a Type 3 font of paths (one procedure per glyph used), which every
// level 2 interpreter draws: the alternative, a CIDFontType 0 font, needs the CFF
// converted to Type 1 charstrings or a level 3 interpreter's FontSet resource.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CFontFace;
struct CFontProgram;

namespace ps {

class CFont {
public:
    // number: the font's place in the document, which makes its instances' names.
    CFont(CFontFace* face, int number);

    CFontFace* Face() const { return m_face; }

    struct CCode {
        uint16_t instance;
        uint8_t code;
    };
    // The glyph's code, given on first use (the first character a glyph is drawn for is
    // the one its name says).
    CCode Use(uint32_t glyph, char32_t character) {
        if (glyph < m_codes.size() && m_codes[glyph] >= 0)
            return {uint16_t(m_codes[glyph] >> 8), uint8_t(m_codes[glyph] & 0xFF)};
        return FirstUse(glyph, character);
    }
    // The glyph's advance in ems, as the interpreter takes it from the font; the glyph
    // has been used.
    double Advance(uint32_t glyph) const { return m_advances[glyph]; }
    // The name an instance is selected by (a PostScript name, without the slash).
    std::string InstanceName(int instance) const;

    // Appends the font's resources (every instance) to out. False when the face cannot be
    // embedded.
    bool Write(std::string* out) const;

private:
    CCode FirstUse(uint32_t glyph, char32_t character);
    std::string GlyphName(uint32_t glyph) const;
    bool WriteType42(std::string* out, const CFontProgram& subset) const;
    bool WriteType3(std::string* out) const;
    void WriteInstances(std::string* out) const;
    void AppendEncoding(std::string* out, int instance) const;

    CFontFace* m_face;
    int m_number;
    double m_unitsPerEm;
    std::vector<int32_t> m_codes;       // per glyph: instance << 8 | code, -1 unused
    std::vector<char32_t> m_characters; // per glyph used
    // Per glyph used: the glyph whose name is its character's (itself, or another one
    // drawn for the character first); by character, that glyph.
    std::vector<uint32_t> m_namedAfter;
    std::unordered_map<char32_t, uint32_t> m_named;
    std::vector<double> m_advances;                    // likewise
    std::vector<uint32_t> m_used;                      // glyphs, in order of first use
    std::vector<std::array<int64_t, 256>> m_instances; // per code: its glyph, -1 free
    std::vector<size_t> m_cursor; // per instance: where the search for a free code goes on
};

} // namespace ps
