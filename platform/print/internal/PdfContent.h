// The content stream of one sheet of a PDF document, from its recorded sheet: device
// units from the sheet's bottom left (the document's prologue sets them up), text in the
// document's fonts, and what the stream has set kept so that nothing is set twice.
#pragma once

#include "platform/print/internal/PageModel.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pdf {

class CFont;

// Where the content finds the document's font for a face of the sheet; null for a face
// the document cannot embed, whose glyphs are left out.
class CFontSource {
public:
    virtual ~CFontSource() = default;
    virtual CFont* FontFor(const CSheetFace& face) = 0;
    // The name of the document's form that fills this path (its operators, in device units
    // from the pen position, y up), defined on first use; empty when none can be made, and
    // the path is then drawn where it is used.
    virtual std::string FormFor(const std::string& path, double left, double bottom, double right,
                                double top) = 0;
};

class CContent {
public:
    // top: the sheet's top edge in device units from its bottom.
    CContent(double top, CFontSource* fonts) : m_top(top), m_fonts(fonts) {}

    // The stream of the sheet into out (replaced).
    void Write(const CSheet& sheet, std::string* out);
    // Forgets what it knows of the document's fonts and forms, whose codes and names a
    // next document gives anew.
    void ForgetFonts();

private:
    struct CGraphics {
        COLORREF fill = 0;
        COLORREF stroke = 0;
        double lineWidth = 1;
        CFont* font = nullptr;
        double size = 0;
        double scale = 100;    // horizontal scaling, percent
        long long leading = 0; // thousandths of a device unit
        long long rise = 0;    // likewise: the text rise of a face whose baseline is moved
        int render = 0;
        // The sheet's face whose font, scaling, rise and rendering SetFont set last, in
        // faceColour; UINT32_MAX: none. Changed with them only, so that a run in the same
        // face and colour as the one before sets nothing and need not look.
        uint32_t face = UINT32_MAX;
        COLORREF faceColour = 0;
    };

    // What a glyph of a font is written as, known once the document has used it for a
    // character: its code's bytes as a literal string holds them, and its width.
    // Small, for a run's glyphs are looked up one after the other; the widths lie apart.
    struct CKnownCode {
        char32_t character = 0; // 0: not yet used
        uint32_t bytes = 0;     // the first in the lowest
        uint8_t length = 0;
    };
    struct CLearned {
        CKnownCode code;
        double width;
    };
    struct CKnownCodes {
        const CFont* font;
        double wanted;                 // the width asked of the font for each (CFont::Use)
        std::vector<CKnownCode> codes; // by glyph, for the first character learned
        std::vector<double> widths;    // of those codes
        // A glyph's codes for further characters, by glyph << 32 | character: the
        // characters of a cluster copy out on one blank glyph, one after the other.
        std::unordered_map<uint64_t, CLearned> others;
        double width;   // of the first learned
        bool sameWidth; // every one learned is as wide as the first
        size_t learned = 0;
    };

    void WriteClip(const CSheetItem& item);
    void WriteFill(const CSheetItem& item);
    void WriteText(const CSheet& sheet, const CSheetItem& item);
    void DrawText(const CSheet& sheet, const CSheetItem& item);
    void ShowGlyphs(const CSheet& sheet, const CSheetItem& item);
    bool ShowPlaced(const CSheet& sheet, const CSheetItem& item, const CSheetStretch* stretches,
                    uint32_t count, bool cells);
    bool StartLine(double x, double shear, long long y);
    struct CFaceUse;
    size_t KnownCodes(const CFont* font, double wanted);
    // The codes of the face for its stretches of this advance (cells), or for glyphs as
    // wide as their own (not cells).
    CKnownCodes& KnownCodesOf(CFaceUse& use, bool cells, double advance) {
        if (!cells) {
            if (use.ownCodes == SIZE_MAX)
                use.ownCodes = KnownCodes(use.font, -1.0);
            return m_known[use.ownCodes];
        }
        for (const CFaceUse::CCellCodes& kept : use.cellCodes) {
            if (kept.advance == advance && kept.index != SIZE_MAX)
                return m_known[kept.index];
        }
        return CellCodesOf(use, advance);
    }
    CKnownCodes& CellCodesOf(CFaceUse& use, double advance);
    // The code of a glyph for a character other than the one its slot holds, if any.
    static const CKnownCode& OtherCodeOf(CFont* font, const CSheetCode& glyph, CKnownCodes& known);
    // The width of the glyph's code for its character, learned before.
    static double WidthOf(const CSheetCode& glyph, const CKnownCodes& known);
    static CLearned Learn(CFont* font, const CSheetCode& glyph, CKnownCodes& known);
    void DrawMissingGlyphs(const CSheet& sheet, const CSheetItem& item);
    // The form that draws the sheet's outline, asked of the document once per sheet.
    const std::string& FormOf(const CSheet& sheet, int outline);
    std::string FormOfSteps(const std::vector<COutlineStep>& steps);
    // Whether the face and colour of the run before are this run's: it then sets nothing.
    bool FontIsSet(uint32_t face, COLORREF colour) const {
        return m_graphics.face == face && m_graphics.faceColour == colour &&
               m_graphics.fill == colour;
    }
    void SetFont(const CSheet& sheet, uint32_t face, CFont* font, COLORREF colour) {
        if (!FontIsSet(face, colour))
            SwitchFont(sheet, face, font, colour);
    }
    void SwitchFont(const CSheet& sheet, uint32_t face, CFont* font, COLORREF colour);
    std::string_view SwitchFontText(const CSheet& sheet, uint32_t face, CFont* font,
                                    COLORREF colour);
    void AppendScale(std::string& out, double scale);
    void AppendRise(std::string& out, long long rise);
    void AppendSelection(std::string& out, const CFont* font, double size);
    const std::string& NumberText(double value, int decimals);
    struct CFaceUse {
        bool known = false;
        CFont* font = nullptr;
        double size = 0;
        double scale = 100;     // horizontal scaling, percent
        long long rise = 0;     // thousandths of a device unit
        double toDevice = 0;    // a thousandth of the em in device units, across
        double shear = 0;       // the slant the text matrix gives the face
        bool placeable = false; // embedded, and with a width to place glyphs by
        // What SetFont wrote last to come to this face's scaling, rise and font from the
        // state before, and that state: a line that goes from face to face and back
        // writes the same few operators each time.
        bool switchKnown = false;
        double switchScale = 0;
        long long switchRise = 0;
        const CFont* switchFont = nullptr;
        double switchSize = 0;
        std::string switchText;
        // In m_known: the face's codes as wide as its glyphs, and those of the cells of
        // its stretches of the last few advances (a line's letters, its wide characters,
        // the characters a cluster copies out as).
        size_t ownCodes = SIZE_MAX;
        struct CCellCodes {
            double advance = 0;
            size_t index = SIZE_MAX;
        };
        std::array<CCellCodes, 4> cellCodes{};
        size_t nextCellCodes = 0;
    };
    CFaceUse& UseOf(const CSheet& sheet, uint32_t face) {
        CFaceUse& use = m_faceUses[face];
        if (!use.known)
            Know(sheet, face, use);
        return use;
    }
    void Know(const CSheet& sheet, uint32_t face, CFaceUse& use);
    void BeginText();
    void EndText();
    void SetFill(COLORREF colour);
    void SetStroke(COLORREF colour);
    void AppendRect(double left, double top, double right, double bottom);

    double m_top;
    CFontSource* m_fonts;
    std::string* m_content = nullptr;
    CGraphics m_graphics;
    bool m_inText = false;
    long long m_lineX = 0; // where the text line starts, thousandths of a device unit
    long long m_lineY = 0; // up from the bottom of the sheet
    double m_textShear = 0;
    bool m_clipOpen = false; // the stream is inside the clip's q ... Q
    CGraphics m_graphicsOutsideClip;
    std::string m_run;    // a run's glyphs, reused
    std::string m_placed; // the strings of runs placed as a whole or in stretches, reused
    // ShowPlaced: the strings of a run's faces in m_placed, where each lies.
    struct CPiece {
        uint32_t face;
        CFont* font;
        size_t start; // its opening parenthesis
        size_t end;   // past its closing one
    };
    std::vector<CPiece> m_pieces;
    struct CNumberText {
        double value;
        int decimals;
        std::string text;
    };
    std::vector<CNumberText> m_numbers;
    std::vector<CFaceUse> m_faceUses; // by face of the sheet
    std::vector<std::string> m_forms; // by outline of the sheet; unset until first drawn
    std::vector<bool> m_formKnown;
    std::string m_path; // an outline's path, reused
    // The forms of the document's outlines, by OutlineHash of their steps.
    struct CKnownForm {
        std::vector<COutlineStep> steps;
        std::string name;
    };
    std::unordered_map<size_t, std::vector<CKnownForm>> m_knownForms;
    // The same forms by where the outlines came from, which a sheet tells without its
    // steps hashed and compared.
    struct COriginHash {
        size_t operator()(const CSheetOutlineOrigin& origin) const {
            return std::hash<const void*>()(origin.given) ^
                   std::hash<uint64_t>()(origin.fontsDestroyed);
        }
    };
    std::unordered_map<CSheetOutlineOrigin, std::string, COriginHash> m_formsByOrigin;
    std::vector<CKnownCodes> m_known;
};

} // namespace pdf
