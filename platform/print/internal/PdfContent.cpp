#include "platform/print/internal/PdfContent.h"

#include "platform/print/internal/PdfFont.h"
#include "platform/print/internal/PdfOutput.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

namespace pdf {

namespace {

// Positions in thousandths of a device unit, exact enough for any reader.
constexpr int POSITION_DECIMALS = 3;
constexpr double MILLI = 1000.0;
// A pen that has drifted this far (device units) from where a reader puts it is brought
// back in the text itself.
constexpr double DRIFT_LIMIT = 0.0005;
// FreeType's synthetic bold widens a glyph by a 24th of its em, half on either side; a
// stroke of that width along the outline does the same.
constexpr double EMBOLDEN_PER_EM = 1.0 / 24;

// Each byte as a literal string holds it, itself or a backslash and the byte or letter
// that stands for it: the two bytes in the low half, how many of them count above.
constexpr std::array<uint32_t, 256> ESCAPED = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t b = 0; b < 256; ++b) {
        if (b == '(' || b == ')' || b == '\\')
            table[b] = 2u << 16 | b << 8 | '\\';
        else if (b == '\r')
            table[b] = 2u << 16 | uint32_t('r') << 8 | '\\';
        else
            table[b] = 1u << 16 | b;
    }
    return table;
}();

// At most four bytes for a code: two, each escaped.
constexpr size_t CODE_LIMIT = 4;
// The operator that shows a string, Tj or ' with its line end.
constexpr size_t SHOW_LIMIT = 3;
// Room for the operators that change the face between two strings of a line: scaling,
// rise and font, as a fallback face has them.
constexpr size_t SWITCH_ROOM = 48;

// Writes a glyph's two-byte code, escaped, at out, which has room for CODE_LIMIT bytes;
// returns where the next goes.
inline char* PutCode(uint32_t glyph, char* out) {
    for (const uint32_t escaped : {ESCAPED[(glyph >> 8) & 0xFF], ESCAPED[glyph & 0xFF]}) {
        out[0] = char(escaped & 0xFF);
        out[1] = char((escaped >> 8) & 0xFF);
        out += escaped >> 16;
    }
    return out;
}

// Glyph codes of a run gathered a block at a time before they join the run: a run is
// mostly codes, and adding them one byte at a time cost more than everything else done
// for a glyph.
struct CCodeBlock {
    static constexpr size_t SIZE = 512;
    char bytes[SIZE];
    size_t used = 0;
    void FlushInto(std::string& run) {
        run.append(bytes, used);
        used = 0;
    }
};

void AppendCode(uint32_t glyph, CCodeBlock* block, std::string& run) {
    if (block->used + CODE_LIMIT > CCodeBlock::SIZE)
        block->FlushInto(run);
    block->used = size_t(PutCode(glyph, block->bytes + block->used) - block->bytes);
}

long long Millis(double value) {
    return RoundToInteger(value * MILLI);
}

// The slant of a face's matrix as the text matrix gives it.
double ShearOf(const CSheetFace& face) {
    return face.scaleY > 0 ? -face.shearX / face.scaleY : 0;
}

// A line of the stream made from its end back, as numbers are written, and then added to
// the stream at once.
class CBackLine {
public:
    // The longest text put on a line besides its numbers, each of which may take 32 bytes.
    static constexpr size_t TEXT_LIMIT = 64;

    void Put(std::string_view text) {
        m_start -= text.size();
        std::memcpy(m_start, text.data(), text.size());
    }
    void Put(char c) { *--m_start = c; }
    void PutMillis(long long value) { m_start = PutThousandths(value, m_start); }
    void PutReal(double value, int decimals) { m_start = pdf::PutReal(value, decimals, m_start); }
    void AppendTo(std::string& out) const {
        if (m_start != m_bytes + sizeof m_bytes)
            out.append(m_start, size_t(m_bytes + sizeof m_bytes - m_start));
    }

private:
    char m_bytes[4 * 32 + 2 * TEXT_LIMIT];
    char* m_start = m_bytes + sizeof m_bytes;
};

void AppendColour(std::string& out, COLORREF colour, bool stroke) {
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    if (r == g && g == b) {
        AppendReal(out, r / 255.0, 3);
        out.append(stroke ? " G\n" : " g\n");
        return;
    }
    AppendReal(out, r / 255.0, 3);
    out.push_back(' ');
    AppendReal(out, g / 255.0, 3);
    out.push_back(' ');
    AppendReal(out, b / 255.0, 3);
    out.append(stroke ? " RG\n" : " rg\n");
}

// The outline as a filled path, its pen position at (x, y) in device units from the
// sheet's bottom left.
void AppendPath(const std::vector<COutlineStep>& outline, double x, double y, std::string& out) {
    if (outline.empty())
        return;
    auto point = [&](double px, double py) {
        AppendReal(out, x + px, POSITION_DECIMALS);
        out += ' ';
        AppendReal(out, y - py, POSITION_DECIMALS);
        out += ' ';
    };
    for (const COutlineStep& step : outline) {
        if (step.kind == COutlineStep::Kind::Move && &step != &outline.front())
            out += "h ";
        const int points = step.kind == COutlineStep::Kind::Cubic ? 3 : 1;
        for (int i = 0; i < points; ++i)
            point(step.x[i], step.y[i]);
        out += step.kind == COutlineStep::Kind::Move   ? "m\n"
               : step.kind == COutlineStep::Kind::Line ? "l\n"
                                                       : "c\n";
    }
    out += "h f\n";
}

} // namespace

void CContent::Write(const CSheet& sheet, std::string* out) {
    m_content = out;
    m_content->clear();
    m_graphics = CGraphics{};
    m_inText = false;
    m_textShear = 0;
    m_clipOpen = false;
    m_formKnown.assign(sheet.outlines.size(), false);
    m_faceUses.assign(sheet.faces.size(), CFaceUse{});
    m_forms.resize(sheet.outlines.size());
    for (const CSheetItem& item : sheet.items) {
        switch (item.kind) {
        case CSheetItem::Kind::Clip:
            WriteClip(item);
            break;
        case CSheetItem::Kind::Fill:
            WriteFill(item);
            break;
        case CSheetItem::Kind::Text:
            WriteText(sheet, item);
            break;
        }
    }
    EndText();
    if (m_clipOpen)
        *m_content += "Q\n";
    m_content = nullptr;
}

// The clip as the stream's: one q ... Q around what it holds.
void CContent::WriteClip(const CSheetItem& item) {
    EndText();
    if (m_clipOpen) {
        *m_content += "Q\n";
        m_graphics = m_graphicsOutsideClip;
        m_clipOpen = false;
    }
    if (item.hasRect) {
        *m_content += "q ";
        AppendRect(item.rect.left, item.rect.top, item.rect.right, item.rect.bottom);
        *m_content += " W n\n";
        m_graphicsOutsideClip = m_graphics;
        m_clipOpen = true;
    }
}

void CContent::WriteFill(const CSheetItem& item) {
    EndText();
    SetFill(item.colour);
    AppendRect(item.rect.left, item.rect.top, item.rect.right, item.rect.bottom);
    *m_content += " f\n";
}

void CContent::WriteText(const CSheet& sheet, const CSheetItem& item) {
    if (!item.hasRect) {
        DrawText(sheet, item);
        return;
    }
    EndText();
    *m_content += "q ";
    AppendRect(item.rect.left, item.rect.top, item.rect.right, item.rect.bottom);
    *m_content += " W n\n";
    const CGraphics outside = m_graphics;
    DrawText(sheet, item);
    EndText();
    *m_content += "Q\n";
    m_graphics = outside;
}

// The run's paper white, glyphs and outlines.
void CContent::DrawText(const CSheet& sheet, const CSheetItem& item) {
    if (item.paper) {
        EndText();
        SetFill(RGB(255, 255, 255));
        AppendRect(item.paperBox.left, item.paperBox.top, item.paperBox.right,
                   item.paperBox.bottom);
        *m_content += " f\n";
    }
    ShowGlyphs(sheet, item);
    if (item.outlinedCount > 0 || (item.missingCount > 0 && item.outline >= 0))
        DrawMissingGlyphs(sheet, item);
}

// The font a face draws in: size and horizontal scaling from its matrix, and a synthetic
// bold as a stroke along the outline.
void CContent::SwitchFont(const CSheet& sheet, uint32_t face, CFont* font, COLORREF colour) {
    *m_content += SwitchFontText(sheet, face, font, colour);
}

// What SwitchFont writes: the colour and rendering into the stream, and the operators of
// the text state returned, for the caller to write next.
std::string_view CContent::SwitchFontText(const CSheet& sheet, uint32_t faceIndex, CFont* font,
                                          COLORREF colour) {
    std::string& content = *m_content;
    const CSheetFace& face = sheet.faces[faceIndex];
    CFaceUse& use = UseOf(sheet, faceIndex);
    SetFill(colour);
    const int render = face.syntheticBold ? 2 : 0;
    if (render == 2) {
        SetStroke(colour);
        const double width = face.scaleY * EMBOLDEN_PER_EM;
        if (m_graphics.lineWidth != width) {
            AppendReal(content, width, POSITION_DECIMALS);
            content += " w\n";
            m_graphics.lineWidth = width;
        }
    }
    if (m_graphics.render != render) {
        content += render == 2 ? "2 Tr\n" : "0 Tr\n";
        m_graphics.render = render;
    }
    if (!use.switchKnown || use.switchScale != m_graphics.scale ||
        use.switchRise != m_graphics.rise || use.switchFont != m_graphics.font ||
        use.switchSize != m_graphics.size) {
        use.switchKnown = true;
        use.switchScale = m_graphics.scale;
        use.switchRise = m_graphics.rise;
        use.switchFont = m_graphics.font;
        use.switchSize = m_graphics.size;
        use.switchText.clear();
        if (std::abs(m_graphics.scale - use.scale) > 1e-9)
            AppendScale(use.switchText, use.scale);
        if (m_graphics.rise != use.rise)
            AppendRise(use.switchText, use.rise);
        if (m_graphics.font != font || m_graphics.size != use.size)
            AppendSelection(use.switchText, font, use.size);
    }
    if (std::abs(m_graphics.scale - use.scale) > 1e-9)
        m_graphics.scale = use.scale;
    m_graphics.rise = use.rise;
    m_graphics.font = font;
    m_graphics.size = use.size;
    m_graphics.face = faceIndex;
    m_graphics.faceColour = colour;
    return use.switchText;
}

void CContent::AppendScale(std::string& out, double scale) {
    out += NumberText(scale, 4);
    out += " Tz\n";
}

// A fallback face laid lower or higher in the cell than the font's own.
void CContent::AppendRise(std::string& out, long long rise) {
    out += NumberText(double(rise) / MILLI, POSITION_DECIMALS);
    out += " Ts\n";
}

void CContent::AppendSelection(std::string& out, const CFont* font, double size) {
    out += '/';
    out += font->Name();
    out += ' ';
    out += NumberText(size, 4);
    out += " Tf\n";
}

// Where the line of a run starts, from the line before in the text object: a line that
// continues the column of the one before (the same left edge, the same step down) needs
// no operator of its own, and true is returned for it to be shown with one that moves
// to the next line.
bool CContent::StartLine(double x, double shear, long long y) {
    const long long px = Millis(x);
    bool nextLine = false;
    CBackLine line;
    if (shear != 0 || m_textShear != 0) {
        line.Put(" Tm\n");
        line.PutMillis(y);
        line.Put(' ');
        line.PutMillis(px);
        line.Put(" 1 ");
        line.PutReal(shear, 6);
        line.Put("1 0 ");
        m_textShear = shear;
    } else {
        const long long dx = px - m_lineX, dy = y - m_lineY;
        if (dx == 0 && dy != 0 && -dy == m_graphics.leading) {
            nextLine = true;
        } else if (dx == 0 && dy != 0) {
            line.Put(" TD\n");
            line.PutMillis(dy);
            line.Put("0 ");
            m_graphics.leading = -dy;
        } else {
            line.Put(" Td\n");
            line.PutMillis(dy);
            line.Put(' ');
            line.PutMillis(dx);
        }
    }
    line.AppendTo(*m_content);
    m_lineX = px;
    m_lineY = y;
    return nextLine;
}

// The run's glyphs, in the text object with the lines around it: a line that continues
// the column of the one before is one operator and its glyphs. Where a reader would put a
// glyph elsewhere than the run says (its advance is not its width, or it sits over the
// glyph before), the difference is set right before it.
void CContent::ShowGlyphs(const CSheet& sheet, const CSheetItem& item) {
    if (item.glyphCount == 0)
        return;
    BeginText();
    if (item.advance > 0) {
        const CSheetStretch whole{item.face, item.glyphCount, item.x, item.advance};
        if (ShowPlaced(sheet, item, &whole, 1, false))
            return;
    } else if (item.stretchCount > 0 &&
               ShowPlaced(sheet, item, sheet.stretches.data() + item.firstStretch,
                          item.stretchCount, true)) {
        return;
    }
    std::string& content = *m_content;
    const long long py = Millis(m_top - item.baseline);
    bool nextLine = false;
    bool positioned = false; // the line's start has been set
    double pen = 0;          // where a reader has the pen, device units
    uint32_t faceIndex = UINT32_MAX;
    CFont* font = nullptr;
    double toDevice = 0; // a thousandth of the em in device units, across
    bool array = false;
    bool open = false;
    CCodeBlock codes;
    auto finishSegment = [&] {
        if (!open)
            return;
        codes.FlushInto(m_run);
        m_run += ')';
        if (array) {
            content += nextLine ? "T*[" : "[";
            content += m_run;
            content += "]TJ\n";
        } else {
            content += m_run;
            content += nextLine ? "'\n" : "Tj\n";
        }
        nextLine = false;
        array = false;
        open = false;
    };
    sheet.ForEachGlyph(item, [&](const CSheetGlyph& glyph) {
        if (glyph.face != faceIndex) {
            const CFaceUse& use = UseOf(sheet, glyph.face);
            if (!use.font)
                return; // a face that cannot be embedded: its glyph is left out
            finishSegment();
            faceIndex = glyph.face;
            font = use.font;
            SetFont(sheet, glyph.face, font, item.colour);
            toDevice = use.toDevice;
            const double shear = use.shear;
            if (!positioned || shear != m_textShear) {
                nextLine = StartLine(positioned ? pen : glyph.x, shear, py);
                pen = double(m_lineX) / MILLI;
                positioned = true;
            }
        }
        if (!open) {
            codes.FlushInto(m_run);
            m_run.clear();
            m_run.push_back('(');
            open = true;
        }
        const double drift = glyph.x - pen;
        if (std::abs(drift) > DRIFT_LIMIT && toDevice > 0) {
            const double adjust = std::round(-drift / toDevice * MILLI) / MILLI;
            if (adjust != 0) {
                codes.FlushInto(m_run);
                m_run += ')';
                AppendReal(m_run, adjust, POSITION_DECIMALS);
                m_run += '(';
                pen -= adjust * toDevice;
                array = true;
            }
        }
        const pdf::CFont::CCode code =
            font->Use(glyph.glyph, std::u32string_view(&glyph.character, 1),
                      glyph.width < 0 || toDevice <= 0 ? -1.0 : glyph.width / toDevice);
        pen += code.width * toDevice;
        AppendCode(code.code, &codes, m_run);
    });
    codes.FlushInto(m_run);
    finishSegment();
}

// Stretches placed as a whole, the glyphs of each face one string of their codes: where
// the reader's pen keeps to the stretches' columns to the last glyph, which holds for a
// monospaced face and for the cells of a line in several faces, this is what ShowGlyphs
// makes of them glyph by glyph, without the work. cells: a reader's pen goes on by a
// stretch's advance, else by each glyph's own. False, with nothing written, where a
// stretch needs more than that (a glyph of another width, a pen that strays, a face that
// cannot be embedded or that slants otherwise than the first).
bool CContent::ShowPlaced(const CSheet& sheet, const CSheetItem& item,
                          const CSheetStretch* stretches, uint32_t count, bool cells) {
    // The reader's pen starts where the line does and goes on a width a glyph; a stretch
    // puts each glyph its advance on. Both drift apart evenly, so the first and the last
    // glyph of a stretch show the most, with a hair to spare for the sums a glyph at a time.
    constexpr double SPARE = 1e-9;
    auto strays = [](double drift) { return std::abs(drift) > DRIFT_LIMIT - SPARE; };
    const CSheetCode* glyphs = sheet.codes.data() + item.firstGlyph;
    // Each piece its parentheses and room for the operator that shows it. Only grown: what
    // it grows by is cleared first, each time.
    const size_t room =
        (2 + SHOW_LIMIT + SWITCH_ROOM) * size_t(count) + size_t(item.glyphCount) * CODE_LIMIT;
    if (m_placed.size() < room)
        m_placed.resize(room);
    // Locals, since the bytes written may alias anything the loops would read.
    char* const begin = m_placed.data();
    char* out = begin;
    m_pieces.clear();
    double pen = double(Millis(stretches[0].x)) / MILLI;
    double shear = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const CSheetStretch& stretch = stretches[k];
        CFaceUse& use = UseOf(sheet, stretch.face);
        if (!use.placeable || stretch.count == 0)
            return false;
        CFont* const font = use.font;
        const double toDevice = use.toDevice;
        if (k == 0)
            shear = use.shear;
        else if (use.shear != shear)
            return false;
        // A stretch in the face of the one before goes on in its string, as the glyphs
        // would one by one.
        if (m_pieces.empty() || m_pieces.back().face != stretch.face) {
            if (!m_pieces.empty()) {
                *out++ = ')';
                m_pieces.back().end = size_t(out - begin);
                out += SHOW_LIMIT + SWITCH_ROOM;
            }
            m_pieces.push_back({stretch.face, font, size_t(out - begin), 0});
            *out++ = '(';
        }
        CKnownCodes& known = KnownCodesOf(use, cells, stretch.advance);
        const CKnownCode* codes = known.codes.data();
        size_t knownCount = known.codes.size();
        const uint32_t glyphCount = stretch.count;
        for (uint32_t i = 0; i < glyphCount; ++i) {
            // Read where it lies: a copy would be kept on the stack for the call below.
            const CSheetCode& glyph = glyphs[i];
            const CKnownCode* code = codes + glyph.glyph;
            if (glyph.glyph >= knownCount || code->character != glyph.character) {
                code = &OtherCodeOf(font, glyph, known);
                codes = known.codes.data();
                knownCount = known.codes.size();
            }
            std::memcpy(out, &code->bytes, CODE_LIMIT);
            out += code->length;
        }
        // Codes all as wide as the first learned are as wide as this stretch's first.
        const double width = known.sameWidth ? known.width : WidthOf(glyphs[0], known);
        for (uint32_t i = 1; !known.sameWidth && i < stretch.count; ++i) {
            if (WidthOf(glyphs[i], known) != width)
                return false;
        }
        const double start = stretch.x - pen;
        const double end = start + double(stretch.count - 1) * (stretch.advance - width * toDevice);
        if (strays(start) || strays(end))
            return false;
        pen += double(stretch.count) * width * toDevice;
        glyphs += stretch.count;
    }
    *out++ = ')';
    m_pieces.back().end = size_t(out - begin);
    std::string& content = *m_content;
    bool nextLine = false;
    for (const CPiece& piece : m_pieces) {
        size_t from = piece.start;
        if (from == 0) {
            SetFont(sheet, piece.face, piece.font, item.colour);
            nextLine = StartLine(stretches[0].x, shear, Millis(m_top - item.baseline));
        } else if (!FontIsSet(piece.face, item.colour)) {
            // The operators that change the face go in the room before the piece.
            const std::string_view change =
                SwitchFontText(sheet, piece.face, piece.font, item.colour);
            if (change.size() <= SWITCH_ROOM) {
                from -= change.size();
                std::memcpy(begin + from, change.data(), change.size());
            } else {
                content += change;
            }
        }
        // The operator that shows the piece goes in the room after it.
        static constexpr char SHOW[2][SHOW_LIMIT + 1] = {"Tj\n", "'\n"};
        std::memcpy(begin + piece.end, SHOW[nextLine], SHOW_LIMIT);
        content.append(begin + from, piece.end - from + (nextLine ? 2 : 3));
        nextLine = false;
    }
    return true;
}

// The text AppendReal gives the number, for the few numbers a stream gives again and
// again (the scaling, size and rise of a sheet's faces, set anew at each change of face).
const std::string& CContent::NumberText(double value, int decimals) {
    for (const CNumberText& known : m_numbers) {
        if (known.value == value && known.decimals == decimals)
            return known.text;
    }
    constexpr size_t KEPT = 16;
    if (m_numbers.size() == KEPT)
        m_numbers.erase(m_numbers.begin());
    CNumberText made{value, decimals, {}};
    AppendReal(made.text, value, decimals);
    m_numbers.push_back(std::move(made));
    return m_numbers.back().text;
}

// What the sheet's face is drawn with: the document's font, asked of the document once a
// sheet, and the text state it sets.
void CContent::Know(const CSheet& sheet, uint32_t face, CFaceUse& use) {
    const CSheetFace& sheetFace = sheet.faces[face];
    use.known = true;
    use.font = m_fonts->FontFor(sheetFace);
    use.size = sheetFace.scaleY;
    use.scale = use.size > 0 ? sheetFace.scaleX / use.size * 100 : 100;
    use.rise = Millis(-sheetFace.baselineShift);
    use.toDevice = sheetFace.scaleX / MILLI;
    use.shear = ShearOf(sheetFace);
    use.placeable = use.font && use.toDevice > 0;
}

void CContent::ForgetFonts() {
    m_known.clear();
    m_knownForms.clear();
    m_formsByOrigin.clear();
}

// Where in m_known the codes of the font for glyphs of this width are.
size_t CContent::KnownCodes(const CFont* font, double wanted) {
    for (size_t i = 0; i < m_known.size(); ++i) {
        if (m_known[i].font == font && m_known[i].wanted == wanted)
            return i;
    }
    m_known.push_back({font, wanted, {}, {}, {}, 0, true});
    return m_known.size() - 1;
}

// The codes of the face for stretches of this advance, found and kept with the face in
// place of the ones used longest ago.
CContent::CKnownCodes& CContent::CellCodesOf(CFaceUse& use, double advance) {
    CFaceUse::CCellCodes& kept = use.cellCodes[use.nextCellCodes];
    use.nextCellCodes = (use.nextCellCodes + 1) % use.cellCodes.size();
    kept.advance = advance;
    kept.index = KnownCodes(use.font, advance / use.toDevice);
    return m_known[kept.index];
}

// The code of a glyph for a character other than the one its slot holds: kept aside once
// the slot is taken, else learned into the slot.
const CContent::CKnownCode& CContent::OtherCodeOf(CFont* font, const CSheetCode& glyph,
                                                  CKnownCodes& known) {
    std::vector<CKnownCode>& codes = known.codes;
    if (glyph.glyph < codes.size() && codes[glyph.glyph].character != 0) {
        const uint64_t key = uint64_t(glyph.glyph) << 32 | glyph.character;
        auto found = known.others.find(key);
        if (found == known.others.end())
            found = known.others.emplace(key, Learn(font, glyph, known)).first;
        return found->second.code;
    }
    if (glyph.glyph >= codes.size()) {
        codes.resize(std::max<size_t>(size_t(glyph.glyph) + 1, codes.size() * 2));
        known.widths.resize(codes.size());
    }
    const CLearned learned = Learn(font, glyph, known);
    known.widths[glyph.glyph] = learned.width;
    return codes[glyph.glyph] = learned.code;
}

double CContent::WidthOf(const CSheetCode& glyph, const CKnownCodes& known) {
    if (glyph.glyph < known.codes.size() && known.codes[glyph.glyph].character == glyph.character)
        return known.widths[glyph.glyph];
    return known.others.at(uint64_t(glyph.glyph) << 32 | glyph.character).width;
}

// The code of a glyph for the character, as the font gives it for the width the codes
// are known for.
CContent::CLearned CContent::Learn(CFont* font, const CSheetCode& glyph, CKnownCodes& known) {
    const CFont::CCode code =
        font->Use(glyph.glyph, std::u32string_view(&glyph.character, 1), known.wanted);
    CLearned learned{{}, code.width};
    CKnownCode& kept = learned.code;
    kept.character = glyph.character;
    char bytes[CODE_LIMIT] = {};
    kept.length = uint8_t(PutCode(code.code, bytes) - bytes);
    std::memcpy(&kept.bytes, bytes, CODE_LIMIT);
    if (known.learned == 0)
        known.width = code.width;
    else if (code.width != known.width)
        known.sameWidth = false;
    ++known.learned;
    return learned;
}

// The missing-glyph boxes as paths, which every reader shows (readers commonly leave
// glyph 0 out), and the glyphs of a cluster drawn as outlines. Each outline is a form of
// the document, drawn where it occurs: a text where one accented letter recurs would
// otherwise hold its path once per occurrence.
void CContent::DrawMissingGlyphs(const CSheet& sheet, const CSheetItem& item) {
    const bool boxes = item.missingCount > 0 && item.outline >= 0;
    if (!boxes && item.outlinedCount == 0)
        return;
    std::string& content = *m_content;
    EndText();
    SetFill(item.colour);
    auto draw = [&](int outline, double x, double y) {
        const std::string& form = FormOf(sheet, outline);
        if (form.empty()) {
            AppendPath(sheet.outlines[size_t(outline)], x, m_top - y, content);
            return;
        }
        if (form.size() > CBackLine::TEXT_LIMIT) {
            content += "q 1 0 0 1 ";
            AppendReal(content, x, POSITION_DECIMALS);
            content += ' ';
            AppendReal(content, m_top - y, POSITION_DECIMALS);
            content += " cm /" + form + " Do Q\n";
            return;
        }
        CBackLine line;
        line.Put(" Do Q\n");
        line.Put(form);
        line.Put(" cm /");
        line.PutReal(m_top - y, POSITION_DECIMALS);
        line.Put(' ');
        line.PutReal(x, POSITION_DECIMALS);
        line.Put("q 1 0 0 1 ");
        line.AppendTo(content);
    };
    sheet.ForEachOutlineDrawn(item, boxes, draw);
}

const std::string& CContent::FormOf(const CSheet& sheet, int outline) {
    const size_t index = size_t(outline);
    if (m_formKnown.size() < sheet.outlines.size()) {
        m_formKnown.resize(sheet.outlines.size(), false);
        m_forms.resize(sheet.outlines.size());
    }
    if (m_formKnown[index])
        return m_forms[index];
    m_formKnown[index] = true;
    if (index >= sheet.outlineOrigins.size())
        return m_forms[index] = FormOfSteps(sheet.outlines[index]);
    const CSheetOutlineOrigin& origin = sheet.outlineOrigins[index];
    auto found = m_formsByOrigin.find(origin);
    if (found == m_formsByOrigin.end())
        found = m_formsByOrigin.emplace(origin, FormOfSteps(sheet.outlines[index])).first;
    return m_forms[index] = found->second;
}

// The document's form of the outline, made on its first use in the document; empty for
// an outline with no steps.
std::string CContent::FormOfSteps(const std::vector<COutlineStep>& steps) {
    if (steps.empty())
        return {};
    // A sheet keeps a copy of each outline it draws; an outline an earlier sheet drew has
    // its form already, without its path written out again to find it.
    std::vector<CKnownForm>& known = m_knownForms[OutlineHash(steps)];
    for (const CKnownForm& form : known) {
        if (IsSameOutline(form.steps, steps))
            return form.name;
    }
    m_path.clear();
    AppendPath(steps, 0, 0, m_path);
    // The control points hold the curves, so their extent holds the path; a unit around
    // it keeps rounding and anti-aliasing inside.
    double left = steps[0].x[0], right = left, bottom = -steps[0].y[0], top = bottom;
    for (const COutlineStep& step : steps) {
        const int points = step.kind == COutlineStep::Kind::Cubic ? 3 : 1;
        for (int i = 0; i < points; ++i) {
            left = std::min(left, step.x[i]);
            right = std::max(right, step.x[i]);
            bottom = std::min(bottom, -step.y[i]);
            top = std::max(top, -step.y[i]);
        }
    }
    std::string name = m_fonts->FormFor(m_path, std::floor(left) - 1, std::floor(bottom) - 1,
                                        std::ceil(right) + 1, std::ceil(top) + 1);
    known.push_back({steps, name});
    return name;
}

void CContent::BeginText() {
    if (m_inText)
        return;
    *m_content += "BT\n";
    m_inText = true;
    m_lineX = 0;
    m_lineY = 0;
    m_textShear = 0;
}

void CContent::EndText() {
    if (!m_inText)
        return;
    *m_content += "ET\n";
    m_inText = false;
}

void CContent::SetFill(COLORREF colour) {
    if (m_graphics.fill == colour)
        return;
    AppendColour(*m_content, colour, false);
    m_graphics.fill = colour;
}

void CContent::SetStroke(COLORREF colour) {
    if (m_graphics.stroke == colour)
        return;
    AppendColour(*m_content, colour, true);
    m_graphics.stroke = colour;
}

void CContent::AppendRect(double left, double top, double right, double bottom) {
    std::string& content = *m_content;
    AppendReal(content, left, POSITION_DECIMALS);
    content += ' ';
    AppendReal(content, m_top - bottom, POSITION_DECIMALS);
    content += ' ';
    AppendReal(content, right - left, POSITION_DECIMALS);
    content += ' ';
    AppendReal(content, bottom - top, POSITION_DECIMALS);
    content += " re";
}

} // namespace pdf
