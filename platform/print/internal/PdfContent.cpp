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
    return std::llround(value * MILLI);
}

// The slant of a face's matrix as the text matrix gives it.
double ShearOf(const CSheetFace& face) {
    return face.scaleY > 0 ? -face.shearX / face.scaleY : 0;
}

void AppendMillis(std::string& out, long long value) {
    AppendReal(out, double(value) / MILLI, POSITION_DECIMALS);
}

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
    if (item.hasRect) {
        EndText();
        *m_content += "q ";
        AppendRect(item.rect.left, item.rect.top, item.rect.right, item.rect.bottom);
        *m_content += " W n\n";
    }
    const CGraphics outside = m_graphics;
    if (item.paper) {
        EndText();
        SetFill(RGB(255, 255, 255));
        AppendRect(item.paperBox.left, item.paperBox.top, item.paperBox.right,
                   item.paperBox.bottom);
        *m_content += " f\n";
    }
    ShowGlyphs(sheet, item);
    DrawMissingGlyphs(sheet, item);
    if (item.hasRect) {
        EndText();
        *m_content += "Q\n";
        m_graphics = outside;
    }
}

// The font a face draws in: size and horizontal scaling from its matrix, and a synthetic
// bold as a stroke along the outline.
void CContent::SetFont(const CSheet& sheet, uint32_t faceIndex, CFont* font, COLORREF colour) {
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
    const bool scales = std::abs(m_graphics.scale - use.scale) > 1e-9;
    const bool rises = m_graphics.rise != use.rise;
    const bool selects = m_graphics.font != font || m_graphics.size != use.size;
    if (scales && rises && selects) {
        // A change to a face that differs in all three, as between a font's own face and
        // a fallback: the face's operators, written out once a sheet.
        if (use.selection.empty()) {
            AppendScale(use.selection, use.scale);
            AppendRise(use.selection, use.rise);
            AppendSelection(use.selection, font, use.size);
        }
        content += use.selection;
    } else {
        if (scales)
            AppendScale(content, use.scale);
        if (rises)
            AppendRise(content, use.rise);
        if (selects)
            AppendSelection(content, font, use.size);
    }
    m_graphics.scale = scales ? use.scale : m_graphics.scale;
    m_graphics.rise = use.rise;
    m_graphics.font = font;
    m_graphics.size = use.size;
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
    std::string& content = *m_content;
    const long long px = Millis(x);
    bool nextLine = false;
    if (shear != 0 || m_textShear != 0) {
        content += "1 0 ";
        AppendReal(content, shear, 6);
        content += " 1 ";
        AppendMillis(content, px);
        content += ' ';
        AppendMillis(content, y);
        content += " Tm\n";
        m_textShear = shear;
    } else {
        const long long dx = px - m_lineX, dy = y - m_lineY;
        if (dx == 0 && dy != 0 && -dy == m_graphics.leading) {
            nextLine = true;
        } else if (dx == 0 && dy != 0) {
            content += "0 ";
            AppendMillis(content, dy);
            content += " TD\n";
            m_graphics.leading = -dy;
        } else {
            AppendMillis(content, dx);
            content += ' ';
            AppendMillis(content, dy);
            content += " Td\n";
        }
    }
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
            const CSheetFace& face = sheet.faces[glyph.face];
            CFont* next = UseOf(sheet, glyph.face).font;
            if (!next)
                return; // a face that cannot be embedded: its glyph is left out
            finishSegment();
            faceIndex = glyph.face;
            font = next;
            SetFont(sheet, glyph.face, font, item.colour);
            toDevice = face.scaleX / MILLI;
            const double shear = ShearOf(face);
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
    m_run.resize(2 * size_t(count) + size_t(item.glyphCount) * CODE_LIMIT);
    // Locals, since the bytes written may alias anything the loops would read.
    char* const begin = m_run.data();
    char* out = begin;
    m_pieces.clear();
    double pen = double(Millis(stretches[0].x)) / MILLI;
    double shear = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const CSheetStretch& stretch = stretches[k];
        const CSheetFace& face = sheet.faces[stretch.face];
        CFont* font = UseOf(sheet, stretch.face).font;
        const double toDevice = face.scaleX / MILLI;
        if (!font || toDevice <= 0 || stretch.count == 0)
            return false;
        if (k == 0)
            shear = ShearOf(face);
        else if (ShearOf(face) != shear)
            return false;
        // A stretch in the face of the one before goes on in its string, as the glyphs
        // would one by one.
        if (m_pieces.empty() || m_pieces.back().face != stretch.face) {
            if (!m_pieces.empty()) {
                *out++ = ')';
                m_pieces.back().end = size_t(out - begin);
            }
            *out++ = '(';
            m_pieces.push_back({stretch.face, font, 0});
        }
        CKnownCodes& known = KnownCodes(font, cells ? stretch.advance / toDevice : -1.0);
        const CKnownCode* codes = known.codes.data();
        size_t knownCount = known.codes.size();
        const uint32_t glyphCount = stretch.count;
        for (uint32_t i = 0; i < glyphCount; ++i) {
            const CSheetCode glyph = glyphs[i];
            if (glyph.glyph >= knownCount || codes[glyph.glyph].character != glyph.character) {
                Learn(font, glyph, known);
                codes = known.codes.data();
                knownCount = known.codes.size();
            }
            const CKnownCode& code = codes[glyph.glyph];
            std::memcpy(out, &code.bytes, CODE_LIMIT);
            out += code.length;
        }
        const double width = codes[glyphs[0].glyph].width;
        for (uint32_t i = 1; !known.sameWidth && i < stretch.count; ++i) {
            if (codes[glyphs[i].glyph].width != width)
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
    size_t from = 0;
    for (const CPiece& piece : m_pieces) {
        SetFont(sheet, piece.face, piece.font, item.colour);
        if (from == 0)
            nextLine = StartLine(stretches[0].x, shear, Millis(m_top - item.baseline));
        content.append(begin + from, piece.end - from);
        content += nextLine ? "'\n" : "Tj\n";
        nextLine = false;
        from = piece.end;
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
CContent::CFaceUse& CContent::UseOf(const CSheet& sheet, uint32_t face) {
    CFaceUse& use = m_faceUses[face];
    if (!use.known) {
        const CSheetFace& sheetFace = sheet.faces[face];
        use.known = true;
        use.font = m_fonts->FontFor(sheetFace);
        use.size = sheetFace.scaleY;
        use.scale = use.size > 0 ? sheetFace.scaleX / use.size * 100 : 100;
        use.rise = Millis(-sheetFace.baselineShift);
    }
    return use;
}

void CContent::ForgetFonts() {
    m_known.clear();
    m_knownForms.clear();
}

CContent::CKnownCodes& CContent::KnownCodes(const CFont* font, double wanted) {
    for (CKnownCodes& known : m_known) {
        if (known.font == font && known.wanted == wanted)
            return known;
    }
    m_known.push_back({font, wanted, {}, 0, true});
    return m_known.back();
}

// The code of a glyph for the character, as the font gives it for the width the codes
// are known for, kept for the glyph.
void CContent::Learn(CFont* font, const CSheetCode& glyph, CKnownCodes& known) {
    const CFont::CCode code =
        font->Use(glyph.glyph, std::u32string_view(&glyph.character, 1), known.wanted);
    std::vector<CKnownCode>& codes = known.codes;
    if (glyph.glyph >= codes.size())
        codes.resize(std::max<size_t>(size_t(glyph.glyph) + 1, codes.size() * 2));
    CKnownCode& kept = codes[glyph.glyph];
    kept.character = glyph.character;
    kept.width = code.width;
    char bytes[CODE_LIMIT] = {};
    kept.length = uint8_t(PutCode(code.code, bytes) - bytes);
    std::memcpy(&kept.bytes, bytes, CODE_LIMIT);
    if (known.learned == 0)
        known.width = code.width;
    else if (code.width != known.width)
        known.sameWidth = false;
    ++known.learned;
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
        content += "q 1 0 0 1 ";
        AppendReal(content, x, POSITION_DECIMALS);
        content += ' ';
        AppendReal(content, m_top - y, POSITION_DECIMALS);
        content += " cm /";
        content += form;
        content += " Do Q\n";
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
    const std::vector<COutlineStep>& steps = sheet.outlines[index];
    m_forms[index].clear();
    if (steps.empty())
        return m_forms[index];
    // A sheet keeps a copy of each outline it draws; an outline an earlier sheet drew has
    // its form already, without its path written out again to find it.
    std::vector<CKnownForm>& known = m_knownForms[OutlineHash(steps)];
    for (const CKnownForm& form : known) {
        if (IsSameOutline(form.steps, steps))
            return m_forms[index] = form.name;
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
    m_forms[index] = m_fonts->FormFor(m_path, std::floor(left) - 1, std::floor(bottom) - 1,
                                      std::ceil(right) + 1, std::ceil(top) + 1);
    known.push_back({steps, m_forms[index]});
    return m_forms[index];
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
