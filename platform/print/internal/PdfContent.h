// The content stream of one sheet of a PDF document, from its recorded sheet: device
// units from the sheet's bottom left (the document's prologue sets them up), text in the
// document's fonts, and what the stream has set kept so that nothing is set twice.
#pragma once

#include "platform/print/internal/PageModel.h"

#include <cstdint>
#include <string>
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
    };

    // What a glyph of a font is written as, known once the document has used it for a
    // character: its code's bytes as a literal string holds them, and its width.
    struct CKnownCode {
        char32_t character = 0; // 0: not yet used
        uint8_t length = 0;
        uint32_t bytes = 0; // the first in the lowest
        double width = 0;
    };
    struct CKnownCodes {
        const CFont* font;
        double wanted;                 // the width asked of the font for each (CFont::Use)
        std::vector<CKnownCode> codes; // by glyph
        double width;                  // of the first learned
        bool sameWidth;                // every one learned is as wide as the first
        size_t learned = 0;
    };

    void WriteClip(const CSheetItem& item);
    void WriteFill(const CSheetItem& item);
    void WriteText(const CSheet& sheet, const CSheetItem& item);
    void ShowGlyphs(const CSheet& sheet, const CSheetItem& item);
    bool ShowPlaced(const CSheet& sheet, const CSheetItem& item, const CSheetStretch* stretches,
                    uint32_t count, bool cells);
    bool StartLine(double x, double shear, long long y);
    CKnownCodes& KnownCodes(const CFont* font, double wanted);
    static void Learn(CFont* font, const CSheetCode& glyph, CKnownCodes& known);
    void DrawMissingGlyphs(const CSheet& sheet, const CSheetItem& item);
    // The form that draws the sheet's outline, asked of the document once per sheet.
    const std::string& FormOf(const CSheet& sheet, int outline);
    void SetFont(const CSheet& sheet, uint32_t face, CFont* font, COLORREF colour);
    void AppendScale(std::string& out, double scale);
    void AppendRise(std::string& out, long long rise);
    void AppendSelection(std::string& out, const CFont* font, double size);
    const std::string& NumberText(double value, int decimals);
    struct CFaceUse {
        bool known = false;
        CFont* font = nullptr;
        double size = 0;
        double scale = 100;    // horizontal scaling, percent
        long long rise = 0;    // thousandths of a device unit
        std::string selection; // scaling, rise and font set together
    };
    CFaceUse& UseOf(const CSheet& sheet, uint32_t face);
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
    std::string m_run; // a run's glyphs, reused
    // ShowPlaced: the strings of a run's faces, each ending in m_run where it says.
    struct CPiece {
        uint32_t face;
        CFont* font;
        size_t end;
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
    std::vector<CKnownCodes> m_known;
};

} // namespace pdf
