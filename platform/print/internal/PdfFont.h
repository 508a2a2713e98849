// One font of a PDF document: a face as a CID-keyed font (Identity-H, the glyph numbers of
// the face as CIDs), embedded at the end as a subset of the glyphs the document used,
// with their widths and a ToUnicode map so that a reader finds and copies the text.
#pragma once

#include "platform/print/internal/PdfOutput.h"

#include <cstdint>
#include <string>
#include <vector>

class CFontFace;

namespace pdf {

class CFont {
public:
    // name: the resource name content streams select it by ("F1").
    CFont(CFontFace* face, std::string name);

    CFontFace* Face() const { return m_face; }
    const std::string& Name() const { return m_name; }

    // Notes a glyph as drawn for that character (the first character a glyph is drawn for
    // is the one a reader copies); answers the glyph's width as the document gives it, in
    // thousandths of the em.
    double Use(uint32_t glyph, char32_t character) {
        if (glyph >= m_characters.size() || !m_characters[glyph])
            return FirstUse(glyph, character);
        return m_widths[glyph];
    }

    // Writes the font's objects; number is the object the resources name. False when the
    // face cannot be subset (the output's error then tells of a failed write, if any).
    bool Write(COutput& out, int number) const;

private:
    double FirstUse(uint32_t glyph, char32_t character);

    CFontFace* m_face;
    std::string m_name;
    double m_widthScale; // font units to thousandths of the em
    std::vector<char32_t> m_characters; // per glyph; 0 while the glyph is unused
    std::vector<double> m_widths;        // per glyph used
};

} // namespace pdf
