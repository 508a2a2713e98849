// One font of a PDF document: a face as a CID-keyed font (Identity-H), embedded at the end
// as a subset of the glyphs the document used, with their widths and a ToUnicode map so
// that a reader finds and copies the text.
//
// A code stands for a glyph and the characters it copies out as. A glyph's own code is its
// number in the face (its CID in a CID-keyed face); where one glyph is drawn for other
// characters too (the missing glyph for every character no face has, a letter drawn for
// itself and for a letter with a combining accent), a TrueType face gives each further
// text a code of its own past the face's glyphs, which the CIDToGIDMap sends to the glyph.
#pragma once

#include "platform/print/internal/PdfOutput.h"
#include "platform/print/internal/PdfSubset.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

class CFontFace;

namespace pdf {

class CSubsetsAside;

class CFont {
public:
    // name: the resource name content streams select it by ("F1").
    CFont(CFontFace* face, std::string name);

    CFontFace* Face() const { return m_face; }
    const std::string& Name() const { return m_name; }

    struct CCode {
        uint32_t code;
        double width; // thousandths of the em, as the document gives it
    };
    // The code that draws the glyph, copies out as text (a character, as a rule) and moves
    // a reader's pen on by width (thousandths of the em; below 0: the glyph's own
    // advance); noted as used. A glyph drawn on the cells of a grid is as wide as its
    // cells for a reader, who then finds no gap between letters that are narrower than
    // their cells. A face that cannot give a glyph a second code (CFF) gives its own code,
    // with its first text and width.
    CCode Use(uint32_t glyph, std::u32string_view text, double width = -1) {
        if (text.size() == 1 && glyph < m_characters.size() && m_characters[glyph] == text[0] &&
            (width < 0 || std::abs(width - m_widths[glyph]) < WIDTH_TOLERANCE))
            return {m_ownCodes[glyph], m_widths[glyph]};
        return Add(glyph, text, width);
    }

    // How many glyphs the document has used so far: a set that only grows.
    size_t GlyphCount() const { return m_glyphCount; }
    // What the subset of the glyphs used so far is made from.
    CSubsetKey SubsetKey() const;
    bool CidKeyed() const { return m_kind == Kind::CidKeyedCff; }

    // Writes the font's objects; number is the object the resources name. The subset is
    // the one made aside of exactly the glyphs used, when there is one. False when the
    // face cannot be subset (the output's error then tells of a failed write, if any).
    bool Write(COutput& out, int number, CSubsetsAside* aside = nullptr) const;

private:
    enum class Kind { TrueType, CidKeyedCff, Cff };
    struct CUsed {
        uint32_t glyph;
        std::u32string text;
        double width;
    };
    // A width this close to the glyph's own is the glyph's own.
    static constexpr double WIDTH_TOLERANCE = 1e-3;
    CCode Add(uint32_t glyph, std::u32string_view text, double width);
    std::string ToUnicodeMap() const;
    std::string WidthArray() const;

    CFontFace* m_face;
    std::string m_name;
    Kind m_kind = Kind::TrueType;
    uint32_t m_nextExtra = 0; // the next code past the face's glyphs; 0: none to give
    size_t m_glyphCount = 0;
    double m_widthScale; // font units to thousandths of the em
    // Per glyph: the single character its own code copies out as (0 while unused, and
    // SEVERAL when it copies out as more than one), the code, and the width.
    std::vector<char32_t> m_characters;
    std::vector<uint32_t> m_ownCodes;
    std::vector<double> m_widths;
    std::map<uint32_t, CUsed> m_used; // by code
    std::map<std::tuple<uint32_t, long long, std::u32string>, uint32_t> m_extraCodes;
};

} // namespace pdf
