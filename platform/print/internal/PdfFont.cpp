#include "platform/print/internal/PdfFont.h"

#include "platform/print/internal/PrinterFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace pdf {

namespace {

constexpr int WIDTH_DECIMALS = 5; // widths exact enough that no line drifts
constexpr size_t CMAP_CHUNK = 100; // entries a bfchar block may hold

struct CBlobFree {
    void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
};
struct CFaceFree {
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
};
struct CInputFree {
    void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
using CBlob = std::unique_ptr<hb_blob_t, CBlobFree>;
using CHbFace = std::unique_ptr<hb_face_t, CFaceFree>;

void AppendRef(std::string& out, int number) {
    AppendInt(out, number);
    out.append(" 0 R");
}

void AppendHex(std::string& out, unsigned value, int digits) {
    static const char HEX[] = "0123456789ABCDEF";
    for (int k = digits - 1; k >= 0; --k)
        out.push_back(HEX[(value >> (4 * k)) & 15]);
}

void AppendUtf16(std::string& out, char32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        AppendHex(out, 0xD800 + unsigned(c >> 10), 4);
        AppendHex(out, 0xDC00 + unsigned(c & 0x3FF), 4);
    } else {
        AppendHex(out, unsigned(c), 4);
    }
}

// A subset tag from the glyphs a document uses, so that two different subsets of one face
// do not share a name.
std::string SubsetTag(const std::vector<char32_t>& characters) {
    uint32_t hash = 2166136261u;
    for (size_t glyph = 0; glyph < characters.size(); ++glyph) {
        if (characters[glyph])
            hash = (hash ^ uint32_t(glyph)) * 16777619u;
    }
    std::string tag;
    for (int k = 0; k < 6; ++k, hash /= 26)
        tag.push_back(char('A' + hash % 26));
    return tag + "+";
}

// The face's PostScript name, or a made one when it has none a name can carry.
std::string PostScriptName(FT_Face face) {
    const char* name = FT_Get_Postscript_Name(face);
    std::string plain;
    for (const char* c = name ? name : ""; *c; ++c) {
        if (*c > 0x20 && *c < 0x7F && std::string("()<>[]{}/%#").find(*c) == std::string::npos)
            plain += *c;
    }
    return plain.empty() ? "Font" : plain;
}

bool HasTable(hb_face_t* face, const char* tag) {
    CBlob table(hb_face_reference_table(face, hb_tag_from_string(tag, 4)));
    return hb_blob_get_length(table.get()) > 0;
}

} // namespace

CFont::CFont(CFontFace* face, std::string name)
    : m_face(face), m_name(std::move(name)), m_widthScale(1000.0 / face->UnitsPerEm()) {}

double CFont::FirstUse(uint32_t glyph, char32_t character) {
    if (glyph >= m_characters.size()) {
        const size_t size = std::max<size_t>(size_t(glyph) + 1, m_characters.size() * 2);
        m_characters.resize(size, 0);
        m_widths.resize(size, 0);
    }
    m_characters[glyph] = character ? character : U' ';
    // Rounded as written, so that whoever places glyphs by it places them as a reader.
    const double width = m_face->AdvanceOf(glyph) * m_widthScale;
    m_widths[glyph] = std::round(width * 1e5) / 1e5;
    return m_widths[glyph];
}

bool CFont::Write(COutput& out, int number) const {
    CDeflater& deflater = out.Deflater();
    // The subset: the glyphs drawn (and the missing glyph), at their own numbers, so that
    // the CIDs written while drawing stay valid; without hinting, which a PDF reader does
    // not need, and without the layout tables.
    CBlob blob(hb_blob_create_from_file_or_fail(m_face->File().c_str()));
    if (!blob)
        return false;
    CHbFace face(hb_face_create(blob.get(), unsigned(m_face->Index())));
    std::unique_ptr<hb_subset_input_t, CInputFree> input(hb_subset_input_create_or_fail());
    if (!face || !input)
        return false;
    hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
    hb_set_add(glyphs, 0);
    for (size_t glyph = 0; glyph < m_characters.size(); ++glyph) {
        if (m_characters[glyph])
            hb_set_add(glyphs, hb_codepoint_t(glyph));
    }
    hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    // A reader needs the outlines and metrics; the names, glyph names, rasterizer hints and
    // layout tables it does not use.
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "DSIG", "name",
                            "post", "gasp", "hdmx", "LTSH", "VDMX", "PCLT"})
        hb_set_add(dropped, hb_tag_from_string(tag, 4));
    CHbFace subset(hb_subset_or_fail(face.get(), input.get()));
    if (!subset)
        return false;
    const bool trueType = HasTable(subset.get(), "glyf");
    if (!trueType && !HasTable(subset.get(), "CFF "))
        return false;
    CBlob program(hb_face_reference_blob(subset.get()));
    unsigned programLength = 0;
    const char* programData = hb_blob_get_data(program.get(), &programLength);
    if (!programData || programLength == 0)
        return false;

    FT_Face ft = m_face->Handle();
    const std::string baseName = SubsetTag(m_characters) + PostScriptName(ft);
    const int cidFont = out.Reserve();
    const int descriptor = out.Reserve();
    const int file = out.Reserve();
    const int toUnicode = out.Reserve();

    std::string text;
    // The composite font.
    text = "<</Type/Font/Subtype/Type0/BaseFont";
    AppendName(text, baseName);
    text += "/Encoding/Identity-H/DescendantFonts[";
    AppendRef(text, cidFont);
    text += "]/ToUnicode ";
    AppendRef(text, toUnicode);
    text += ">>";
    out.WriteObject(number, text);

    // The CID font with its widths, in ranges of CIDs of one width: the CIDs between the
    // glyphs used stand for nothing, so a monospaced face needs one range. (Readers take
    // the default width as a whole number only, so it is left to them.)
    text = trueType ? "<</Type/Font/Subtype/CIDFontType2/BaseFont"
                    : "<</Type/Font/Subtype/CIDFontType0/BaseFont";
    AppendName(text, baseName);
    text += "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
    AppendRef(text, descriptor);
    text += "/W[";
    size_t first = 0, last = 0;
    bool open = false;
    auto closeRange = [&] {
        if (!open)
            return;
        AppendInt(text, long(first));
        text += ' ';
        AppendInt(text, long(last));
        text += ' ';
        AppendReal(text, m_widths[first], WIDTH_DECIMALS);
        text += ' ';
        open = false;
    };
    for (size_t glyph = 0; glyph < m_characters.size(); ++glyph) {
        if (!m_characters[glyph])
            continue;
        if (open && m_widths[glyph] != m_widths[first])
            closeRange();
        if (!open) {
            first = glyph;
            open = true;
        }
        last = glyph;
    }
    closeRange();
    if (text.back() == ' ')
        text.pop_back();
    text += ']';
    if (trueType)
        text += "/CIDToGIDMap/Identity";
    text += ">>";
    out.WriteObject(cidFont, text);

    // The descriptor, from the face's own tables.
    const double scale = 1000.0 / m_face->UnitsPerEm();
    auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
    const bool fixedPitch = FT_IS_FIXED_WIDTH(ft);
    const bool italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    int flags = 32; // nonsymbolic
    if (fixedPitch)
        flags |= 1;
    if (italic)
        flags |= 64;
    const double capHeight = os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->sCapHeight
                                 ? os2->sCapHeight
                                 : ft->ascender;
    text = "<</Type/FontDescriptor/FontName";
    AppendName(text, baseName);
    text += "/Flags ";
    AppendInt(text, flags);
    text += "/FontBBox[";
    AppendInt(text, std::lround(ft->bbox.xMin * scale));
    text += ' ';
    AppendInt(text, std::lround(ft->bbox.yMin * scale));
    text += ' ';
    AppendInt(text, std::lround(ft->bbox.xMax * scale));
    text += ' ';
    AppendInt(text, std::lround(ft->bbox.yMax * scale));
    text += "]/ItalicAngle ";
    AppendReal(text, post ? post->italicAngle / 65536.0 : 0.0, 2);
    text += "/Ascent ";
    AppendInt(text, std::lround(ft->ascender * scale));
    text += "/Descent ";
    AppendInt(text, std::lround(ft->descender * scale));
    text += "/CapHeight ";
    AppendInt(text, std::lround(capHeight * scale));
    text += "/StemV 80";
    text += trueType ? "/FontFile2 " : "/FontFile3 ";
    AppendRef(text, file);
    text += ">>";
    out.WriteObject(descriptor, text);

    // The font program, and the map from CIDs to the characters they show.
    std::string compressed;
    if (!deflater.Compress(std::string_view(programData, programLength), &compressed))
        return false;
    text = trueType ? "/Filter/FlateDecode/Length1 " : "/Subtype/OpenType/Filter/FlateDecode";
    if (trueType)
        AppendInt(text, programLength);
    out.WriteStream(file, text, compressed);

    std::string cmap = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                       "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    std::vector<uint32_t> used;
    for (size_t glyph = 0; glyph < m_characters.size(); ++glyph) {
        if (m_characters[glyph])
            used.push_back(uint32_t(glyph));
    }
    // Runs of glyphs that stand for consecutive characters (as letters and digits do in
    // most faces) are one range each; a range stays within one last byte on both sides.
    struct CRange {
        uint32_t glyph;
        uint32_t count;
    };
    std::vector<CRange> ranges;
    for (uint32_t glyph : used) {
        if (!ranges.empty()) {
            CRange& last = ranges.back();
            const uint32_t next = last.glyph + last.count;
            const char32_t first = m_characters[last.glyph];
            const char32_t c = m_characters[glyph];
            if (glyph == next && c == first + last.count && c < 0x10000 &&
                (glyph >> 8) == (last.glyph >> 8) && (c >> 8) == (first >> 8)) {
                ++last.count;
                continue;
            }
        }
        ranges.push_back({glyph, 1});
    }
    auto appendBlock = [&](bool wide) {
        std::vector<const CRange*> block;
        for (const CRange& range : ranges) {
            if ((range.count > 1) == wide)
                block.push_back(&range);
        }
        for (size_t start = 0; start < block.size(); start += CMAP_CHUNK) {
            const size_t end = std::min(block.size(), start + CMAP_CHUNK);
            AppendInt(cmap, long(end - start));
            cmap += wide ? " beginbfrange\n" : " beginbfchar\n";
            for (size_t k = start; k < end; ++k) {
                cmap += '<';
                AppendHex(cmap, block[k]->glyph, 4);
                if (wide) {
                    cmap += "><";
                    AppendHex(cmap, block[k]->glyph + block[k]->count - 1, 4);
                }
                cmap += "><";
                AppendUtf16(cmap, m_characters[block[k]->glyph]);
                cmap += ">\n";
            }
            cmap += wide ? "endbfrange\n" : "endbfchar\n";
        }
    };
    appendBlock(false);
    appendBlock(true);
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    if (!deflater.Compress(cmap, &compressed))
        return false;
    out.WriteStream(toUnicode, "/Filter/FlateDecode", compressed);
    return true;
}

} // namespace pdf
