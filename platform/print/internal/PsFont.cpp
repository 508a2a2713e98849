#include "platform/print/internal/PsFont.h"

#include "platform/print/internal/FontProgram.h"
#include "platform/print/internal/PdfOutput.h"
#include "platform/print/internal/PrinterFonts.h"
#include "platform/print/internal/PsEncoding.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace ps {

namespace {

// The longest string of an sfnts array a level 2 interpreter takes is 65535 bytes; each
// ends with a byte of padding.
constexpr size_t SFNTS_PIECE = 65534;
constexpr size_t HEX_LINE = 36; // bytes to a line of hexadecimal

// Codes for characters that are not printable ASCII, in the order they are given out:
// first those a string writes in the fewest characters (\t, \1), last the codes a
// literal string writes as they are, kept for ASCII characters.
const std::vector<uint8_t>& CodeOrder() {
    static const std::vector<uint8_t> order = [] {
        std::vector<uint8_t> codes = {'\t', '\n', '\r', '\b', '\f'};
        for (int c = 1; c < 8; ++c)
            codes.push_back(uint8_t(c));
        codes.push_back(0x0B);
        for (int c = 0x0E; c < 0x20; ++c)
            codes.push_back(uint8_t(c));
        codes.push_back(0x7F);
        for (int c = 0x80; c <= 0xFF; ++c)
            codes.push_back(uint8_t(c));
        for (int c = 0x20; c < 0x7F; ++c)
            codes.push_back(uint8_t(c));
        return codes;
    }();
    return order;
}

uint32_t Read32(const std::string& data, size_t at) {
    if (at + 4 > data.size())
        return 0;
    const auto b = [&](size_t k) { return uint32_t(static_cast<unsigned char>(data[at + k])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

uint16_t Read16(const std::string& data, size_t at) {
    if (at + 2 > data.size())
        return 0;
    return uint16_t(static_cast<unsigned char>(data[at]) << 8 |
                    static_cast<unsigned char>(data[at + 1]));
}

// Where the program may be cut into sfnts strings: at each table, and within the glyph
// table at each glyph, as the format asks; even offsets only.
std::vector<size_t> SfntsBreaks(const std::string& data) {
    std::vector<size_t> breaks;
    const uint16_t tables = Read16(data, 4);
    size_t glyf = 0, glyfLength = 0, loca = 0, locaLength = 0, head = 0;
    for (uint16_t i = 0; i < tables; ++i) {
        const size_t record = 12 + 16 * size_t(i);
        const std::string tag = data.substr(record, 4);
        const size_t offset = Read32(data, record + 8), length = Read32(data, record + 12);
        breaks.push_back(offset);
        if (tag == "glyf")
            glyf = offset, glyfLength = length;
        else if (tag == "loca")
            loca = offset, locaLength = length;
        else if (tag == "head")
            head = offset;
    }
    if (glyf && loca && head) {
        const bool longOffsets = Read16(data, head + 50) != 0;
        const size_t entries = locaLength / (longOffsets ? 4 : 2);
        for (size_t k = 0; k < entries; ++k) {
            const size_t at =
                longOffsets ? Read32(data, loca + 4 * k) : size_t(Read16(data, loca + 2 * k)) * 2;
            if (at < glyfLength)
                breaks.push_back(glyf + at);
        }
    }
    breaks.push_back(data.size());
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::remove_if(breaks.begin(), breaks.end(),
                                [&](size_t at) { return at % 2 || at > data.size(); }),
                 breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    return breaks;
}

// A new line before the current one outgrows what the conventions allow (255).
void BreakLongLine(std::string* out) {
    const size_t start = out->rfind('\n');
    if (out->size() - (start == std::string::npos ? 0 : start) > 200)
        out->push_back('\n');
}

void AppendHexBytes(std::string* out, const std::string& data, size_t from, size_t to) {
    static const char HEX[] = "0123456789ABCDEF";
    for (size_t i = from; i < to; ++i) {
        if ((i - from) % HEX_LINE == 0)
            out->push_back('\n');
        const auto byte = static_cast<unsigned char>(data[i]);
        out->push_back(HEX[byte >> 4]);
        out->push_back(HEX[byte & 15]);
    }
}

// A glyph's outline as path operators in font units.
struct COutlineWriter {
    std::string* out;
    FT_Vector last{};

    void Point(const FT_Vector& p) {
        BreakLongLine(out);
        pdf::AppendInt(*out, p.x);
        out->push_back(' ');
        pdf::AppendInt(*out, p.y);
        out->push_back(' ');
    }
    static int Move(const FT_Vector* to, void* user) {
        auto* self = static_cast<COutlineWriter*>(user);
        self->Point(*to);
        *self->out += "m ";
        self->last = *to;
        return 0;
    }
    static int Line(const FT_Vector* to, void* user) {
        auto* self = static_cast<COutlineWriter*>(user);
        self->Point(*to);
        *self->out += "l ";
        self->last = *to;
        return 0;
    }
    static int Conic(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* self = static_cast<COutlineWriter*>(user);
        const FT_Vector& from = self->last;
        const FT_Vector c1{from.x + 2 * (control->x - from.x) / 3,
                           from.y + 2 * (control->y - from.y) / 3};
        const FT_Vector c2{to->x + 2 * (control->x - to->x) / 3,
                           to->y + 2 * (control->y - to->y) / 3};
        return Cubic(&c1, &c2, to, user);
    }
    static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* self = static_cast<COutlineWriter*>(user);
        self->Point(*c1);
        self->Point(*c2);
        self->Point(*to);
        *self->out += "c ";
        self->last = *to;
        return 0;
    }
};

} // namespace

CFont::CFont(CFontFace* face, int number)
    : m_face(face), m_number(number), m_unitsPerEm(face->UnitsPerEm()) {}

CFont::CCode CFont::FirstUse(uint32_t glyph, char32_t character) {
    if (glyph >= m_codes.size()) {
        const size_t size = std::max<size_t>(size_t(glyph) + 1, m_codes.size() * 2);
        m_codes.resize(size, -1);
        m_characters.resize(size, 0);
        m_namedAfter.resize(size, 0);
        m_advances.resize(size, 0);
    }
    m_characters[glyph] = character;
    m_namedAfter[glyph] = m_named.emplace(character, glyph).first->second;
    m_advances[glyph] = m_unitsPerEm > 0 ? m_face->AdvanceOf(glyph) / m_unitsPerEm : 0;
    m_used.push_back(glyph);
    auto give = [&](size_t instance, uint8_t code) {
        m_instances[instance][code] = glyph;
        m_codes[glyph] = int32_t(instance << 8 | code);
        return CCode{uint16_t(instance), code};
    };
    if (m_instances.empty()) {
        m_instances.emplace_back();
        m_instances.back().fill(-1);
        m_instances.back()[0] = 0; // .notdef
        m_cursor.push_back(0);
    }
    // Printable ASCII keeps its own code where it is free, so that a line of it is written
    // as it reads.
    if (character >= 0x20 && character < 0x7F) {
        for (size_t instance = 0; instance < m_instances.size(); ++instance) {
            if (m_instances[instance][character] < 0)
                return give(instance, uint8_t(character));
        }
    }
    const std::vector<uint8_t>& order = CodeOrder();
    for (;;) {
        const size_t instance = m_instances.size() - 1;
        for (size_t& at = m_cursor[instance]; at < order.size(); ++at) {
            if (m_instances[instance][order[at]] < 0)
                return give(instance, order[at]);
        }
        m_instances.emplace_back();
        m_instances.back().fill(-1);
        m_instances.back()[0] = 0;
        m_cursor.push_back(0);
    }
}

std::string CFont::InstanceName(int instance) const {
    std::string name = "QF";
    pdf::AppendInt(name, m_number);
    name += '_';
    pdf::AppendInt(name, instance);
    return name;
}

// The glyph's name says its character, as glyph names do ("uni00E9"), which is how a
// reader of the PostScript (ghostscript's text extraction, for one) finds the text. A
// further glyph first drawn for the same character has the glyph number after a full
// stop, which keeps every name unique.
std::string CFont::GlyphName(uint32_t glyph) const {
    if (glyph == 0)
        return ".notdef";
    static const char HEX[] = "0123456789ABCDEF";
    const char32_t c = glyph < m_characters.size() ? m_characters[glyph] : 0;
    std::string name;
    if (c > 0x20 && c < 0x10000 && !(c >= 0xD800 && c < 0xE000)) {
        name = "uni";
        for (int k = 3; k >= 0; --k)
            name.push_back(HEX[(c >> (4 * k)) & 15]);
    } else if (c >= 0x10000 && c <= 0x10FFFF) {
        name = "u";
        for (int k = 5; k >= 0; --k)
            name.push_back(HEX[(c >> (4 * k)) & 15]);
    } else {
        name = "g";
    }
    if (name == "g" || m_namedAfter[glyph] != glyph) {
        if (name != "g")
            name += ".g";
        pdf::AppendInt(name, glyph);
    }
    return name;
}

// The instance's encoding as the prologue's QE makes it from pairs of code and name.
void CFont::AppendEncoding(std::string* out, int instance) const {
    *out += '[';
    const std::array<int64_t, 256>& codes = m_instances[size_t(instance)];
    for (int code = 1; code < 256; ++code) {
        if (codes[size_t(code)] < 0)
            continue;
        BreakLongLine(out);
        pdf::AppendInt(*out, code);
        *out += '/';
        *out += GlyphName(uint32_t(codes[size_t(code)]));
        *out += ' ';
    }
    *out += "]QE";
}

// The font's program goes in compressed: as text, a Type 3 font's paths and a Type 42
// font's hexadecimal strings are twice to four times what the document's other fonts
// take.
bool CFont::Write(std::string* out) const {
    if (m_instances.empty())
        return true;
    std::string program;
    if (HasTrueTypeOutlines(*m_face)) {
        CFontProgram subset;
        if (!MakeFontProgram(m_face->File(), m_face->Index(), m_used, CSubsetOptions{}, &subset) ||
            !subset.trueType || !WriteType42(&program, subset))
            return false;
    } else if (!FT_IS_SCALABLE(m_face->Handle()) || !WriteType3(&program)) {
        return false;
    }
    *out += "%%BeginResource: font " + InstanceName(0) + "\n";
    AppendCompressed(*out, program);
    *out += "%%EndResource\n";
    WriteInstances(out);
    return true;
}

// The first instance is the font as defined; the others copy it with their own encoding.
void CFont::WriteInstances(std::string* out) const {
    for (size_t instance = 1; instance < m_instances.size(); ++instance) {
        *out += '/';
        *out += InstanceName(int(instance));
        *out += " /";
        *out += InstanceName(0);
        *out += ' ';
        AppendEncoding(out, int(instance));
        *out += " QR\n";
    }
}

// The glyphs are the subset's, numbered anew: the CharStrings give each name its number
// there.
bool CFont::WriteType42(std::string* out, const CFontProgram& subset) const {
    const std::string& program = subset.data;
    const FT_Face ft = m_face->Handle();
    const double scale = m_unitsPerEm > 0 ? 1.0 / m_unitsPerEm : 0;
    const std::string name = InstanceName(0);
    *out += "12 dict begin\n/FontName/" + name +
            " def\n/FontType 42 def\n/PaintType 0 def\n/FontMatrix[1 0 0 1 0 0]def\n/FontBBox[";
    for (const long v :
         {long(ft->bbox.xMin), long(ft->bbox.yMin), long(ft->bbox.xMax), long(ft->bbox.yMax)}) {
        pdf::AppendReal(*out, double(v) * scale, 4);
        out->push_back(' ');
    }
    *out += "]def\n/Encoding ";
    AppendEncoding(out, 0);
    *out += " def\n/CharStrings ";
    pdf::AppendInt(*out, long(m_used.size()) + 1);
    *out += " dict dup begin\n/.notdef 0 def\n";
    for (uint32_t glyph : m_used) {
        if (glyph == 0)
            continue;
        *out += '/';
        *out += GlyphName(glyph);
        out->push_back(' ');
        pdf::AppendInt(*out, subset.GlyphOf(glyph));
        *out += " def\n";
    }
    *out += "end def\n/sfnts[";
    const std::vector<size_t> breaks = SfntsBreaks(program);
    size_t start = 0, last = 0;
    auto piece = [&](size_t end) {
        *out += '<';
        AppendHexBytes(out, program, start, end);
        *out += "00>\n";
        start = end;
    };
    for (size_t at : breaks) {
        if (at - start > SFNTS_PIECE) {
            if (last == start)
                return false; // a table or glyph too long to be one string
            piece(last);
        }
        last = at;
    }
    if (start < program.size())
        piece(program.size());
    *out += "]def\nFontName currentdict end definefont pop\n";
    return true;
}

bool CFont::WriteType3(std::string* out) const {
    const FT_Face ft = m_face->Handle();
    const std::string name = InstanceName(0);
    *out += "10 dict begin\n/FontName/" + name + " def\n/FontType 3 def\n/FontMatrix[";
    const double em = m_unitsPerEm > 0 ? 1.0 / m_unitsPerEm : 0.001;
    pdf::AppendReal(*out, em, 7);
    *out += " 0 0 ";
    pdf::AppendReal(*out, em, 7);
    *out += " 0 0]def\n/FontBBox[";
    for (const long v :
         {long(ft->bbox.xMin), long(ft->bbox.yMin), long(ft->bbox.xMax), long(ft->bbox.yMax)}) {
        pdf::AppendInt(*out, v);
        out->push_back(' ');
    }
    *out += "]def\n/Encoding ";
    AppendEncoding(out, 0);
    *out += " def\n/CharProcs ";
    pdf::AppendInt(*out, long(m_used.size()) + 1);
    *out += " dict dup begin\n";
    FT_Outline_Funcs funcs{};
    funcs.move_to = &COutlineWriter::Move;
    funcs.line_to = &COutlineWriter::Line;
    funcs.conic_to = &COutlineWriter::Conic;
    funcs.cubic_to = &COutlineWriter::Cubic;
    std::vector<uint32_t> glyphs = m_used;
    if (std::find(glyphs.begin(), glyphs.end(), 0u) == glyphs.end())
        glyphs.insert(glyphs.begin(), 0u);
    for (uint32_t glyph : glyphs) {
        *out += '/';
        *out += GlyphName(glyph);
        *out += '{';
        pdf::AppendInt(*out, std::lround(m_face->AdvanceOf(glyph)));
        *out += " 0 ";
        if (FT_Load_Glyph(ft, FT_UInt(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0 ||
            ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            *out += "setcharwidth}def\n";
            continue;
        }
        FT_BBox box{};
        FT_Outline_Get_CBox(&ft->glyph->outline, &box);
        for (const long v : {long(box.xMin), long(box.yMin), long(box.xMax), long(box.yMax)}) {
            pdf::AppendInt(*out, v);
            out->push_back(' ');
        }
        *out += "setcachedevice\n";
        COutlineWriter writer{out, {}};
        FT_Outline_Decompose(&ft->glyph->outline, &funcs, &writer);
        *out +=
            (ft->glyph->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) ? "eofill}def\n" : "fill}def\n";
    }
    *out += "end def\n"
            "/BuildGlyph{exch/CharProcs get exch 2 copy known not{pop/.notdef}if get exec}bind "
            "def\n/BuildChar{1 index/Encoding get exch get 1 index/BuildGlyph get exec}bind "
            "def\nFontName currentdict end definefont pop\n";
    return true;
}

} // namespace ps
