#include "platform/print/internal/PdfFont.h"

#include "platform/print/internal/PdfSubsetsAside.h"
#include "platform/print/internal/PrinterFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace pdf {

namespace {

constexpr int WIDTH_DECIMALS = 5;        // widths exact enough that no line drifts
constexpr size_t CMAP_CHUNK = 100;       // entries a bfchar block may hold
constexpr char32_t SEVERAL = 0xFFFFFFFF; // a glyph's own code copies out as several characters
constexpr uint32_t LAST_CODE = 0xFFFF;   // two-byte codes
// A ToUnicode entry holds at most 512 bytes of UTF-16; a cluster longer than this copies
// out as its first characters.
constexpr size_t MAX_TEXT = 100;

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

// A subset tag from the codes a document uses, so that two different subsets of one face
// do not share a name.
template <typename Used> std::string SubsetTag(const Used& used) {
    uint32_t hash = 2166136261u;
    for (const auto& entry : used)
        hash = (hash ^ (entry.first * 65599u + entry.second.glyph)) * 16777619u;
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

} // namespace

CFont::CFont(CFontFace* face, std::string name)
    : m_face(face), m_name(std::move(name)), m_widthScale(1000.0 / face->UnitsPerEm()) {
    FT_Face ft = face->Handle();
    FT_ULong length = 0;
    FT_Bool cidKeyed = 0;
    if (FT_Load_Sfnt_Table(ft, TTAG_glyf, 0, nullptr, &length) == 0 && length > 0)
        m_kind = Kind::TrueType;
    else if (FT_Get_CID_Is_Internally_CID_Keyed(ft, &cidKeyed) == 0 && cidKeyed)
        m_kind = Kind::CidKeyedCff;
    else
        m_kind = Kind::Cff;
    // Only a TrueType face can send several codes to one glyph (through its CIDToGIDMap).
    if (m_kind == Kind::TrueType && ft->num_glyphs > 0 && uint32_t(ft->num_glyphs) <= LAST_CODE)
        m_nextExtra = uint32_t(ft->num_glyphs);
}

CFont::CCode CFont::Add(uint32_t glyph, std::u32string_view text, double width) {
    std::u32string copied(text.substr(0, MAX_TEXT));
    if (copied.empty())
        copied.push_back(U' ');
    for (char32_t& c : copied) {
        if (c == 0)
            c = U' ';
    }
    if (glyph >= m_characters.size()) {
        const size_t size = std::max<size_t>(size_t(glyph) + 1, m_characters.size() * 2);
        m_characters.resize(size, 0);
        m_ownCodes.resize(size, 0);
        m_widths.resize(size, 0);
    }
    // Rounded as written, so that whoever places glyphs by it places them as a reader.
    auto rounded = [](double value) { return std::round(value * 1e5) / 1e5; };
    if (!m_characters[glyph]) {
        // The glyph's first use: its own code copies out as this text.
        uint32_t code = glyph;
        FT_UInt cid = 0;
        if (m_kind == Kind::CidKeyedCff &&
            FT_Get_CID_From_Glyph_Index(m_face->Handle(), glyph, &cid) == 0)
            code = cid;
        m_characters[glyph] = copied.size() == 1 ? copied[0] : SEVERAL;
        m_ownCodes[glyph] = code;
        ++m_glyphCount;
        const double own = rounded(m_face->AdvanceOf(glyph) * m_widthScale);
        // The own code takes the width of the first use, unless the face gives no other
        // code: then it keeps the glyph's advance, as every use then has it.
        m_widths[glyph] = width < 0 || std::abs(width - own) < WIDTH_TOLERANCE || m_nextExtra == 0
                              ? own
                              : rounded(width);
        m_used[code] = {glyph, std::move(copied), m_widths[glyph]};
        return {code, m_widths[glyph]};
    }
    const uint32_t own = m_ownCodes[glyph];
    const double wanted = width < 0 ? m_widths[glyph] : rounded(width);
    if (m_used[own].text == copied && std::abs(wanted - m_widths[glyph]) < WIDTH_TOLERANCE)
        return {own, m_widths[glyph]};
    auto key = std::make_tuple(glyph, std::llround(wanted * 1e5), copied);
    auto found = m_extraCodes.find(key);
    if (found != m_extraCodes.end())
        return {found->second, wanted};
    // No code left to give: the glyph copies out as its first text.
    if (m_nextExtra == 0 || m_nextExtra > LAST_CODE)
        return {own, m_widths[glyph]};
    const uint32_t code = m_nextExtra++;
    m_extraCodes.emplace(std::move(key), code);
    m_used[code] = {glyph, std::move(copied), wanted};
    return {code, wanted};
}

// The CID font's widths, in ranges of codes of one width: the codes between the ones used
// stand for nothing, so a monospaced face needs one range. (Readers take the default
// width as a whole number only, so it is left to them.)
std::string CFont::WidthArray() const {
    std::string text = "/W[";
    uint32_t first = 0, last = 0;
    double width = 0;
    bool open = false;
    auto closeRange = [&] {
        if (!open)
            return;
        AppendInt(text, long(first));
        text += ' ';
        AppendInt(text, long(last));
        text += ' ';
        AppendReal(text, width, WIDTH_DECIMALS);
        text += ' ';
        open = false;
    };
    for (const auto& [code, used] : m_used) {
        const double w = used.width;
        if (open && w != width)
            closeRange();
        if (!open) {
            first = code;
            width = w;
            open = true;
        }
        last = code;
    }
    closeRange();
    if (text.back() == ' ')
        text.pop_back();
    text += ']';
    return text;
}

// Every code as a bfchar entry of its own: ghostscript reads bfrange entries of several
// codes wrongly, and a cluster's text is a string no range could give.
std::string CFont::ToUnicodeMap() const {
    std::string cmap = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                       "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    auto entry = m_used.begin();
    while (entry != m_used.end()) {
        size_t count = 0;
        std::string block;
        for (; entry != m_used.end() && count < CMAP_CHUNK; ++entry, ++count) {
            block += '<';
            AppendHex(block, entry->first, 4);
            block += "><";
            for (char32_t c : entry->second.text)
                AppendUtf16(block, c);
            block += ">\n";
        }
        AppendInt(cmap, long(count));
        cmap += " beginbfchar\n";
        cmap += block;
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    return cmap;
}

CSubsetKey CFont::SubsetKey() const {
    std::vector<uint32_t> glyphs{0};
    glyphs.reserve(m_glyphCount + 1);
    for (const auto& entry : m_used)
        glyphs.push_back(entry.second.glyph);
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    return CSubsetKey{m_face->File(), m_face->Index(), m_kind == Kind::Cff, std::move(glyphs)};
}

bool CFont::Write(COutput& out, int number, CSubsetsAside* aside) const {
    CDeflater& deflater = out.Deflater();
    const CSubsetKey key = SubsetKey();
    CSubsetCache& cache = CSubsetCache::Get();
    std::shared_ptr<const CSubsetProgram> subset = cache.Find(key);
    if (!subset) {
        if (aside)
            subset = aside->Take(key);
        if (!subset)
            subset = MakeSubset(key, CidKeyed(), deflater);
        if (!subset)
            return false;
        cache.Keep(key, subset);
    }
    const bool trueType = subset->trueType;
    const bool bareCff = subset->bareCff;

    FT_Face ft = m_face->Handle();
    const std::string baseName = SubsetTag(m_used) + PostScriptName(ft);
    const int cidFont = out.Reserve();
    const int descriptor = out.Reserve();
    const int file = out.Reserve();
    const int toUnicode = out.Reserve();
    const int cidToGid = trueType ? out.Reserve() : 0;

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

    text = trueType ? "<</Type/Font/Subtype/CIDFontType2/BaseFont"
                    : "<</Type/Font/Subtype/CIDFontType0/BaseFont";
    AppendName(text, baseName);
    text += "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
    AppendRef(text, descriptor);
    text += WidthArray();
    if (trueType) {
        text += "/CIDToGIDMap ";
        AppendRef(text, cidToGid);
    }
    text += ">>";
    out.WriteObject(cidFont, text);

    // The descriptor, from the face's own tables.
    const double scale = 1000.0 / m_face->UnitsPerEm();
    auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(ft, FT_SFNT_POST));
    const bool fixedPitch = FT_IS_FIXED_WIDTH(ft);
    const bool italic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    int descriptorFlags = 32; // nonsymbolic
    if (fixedPitch)
        descriptorFlags |= 1;
    if (italic)
        descriptorFlags |= 64;
    const double capHeight = os2 && os2->version != 0xFFFF && os2->version >= 2 && os2->sCapHeight
                                 ? os2->sCapHeight
                                 : ft->ascender;
    text = "<</Type/FontDescriptor/FontName";
    AppendName(text, baseName);
    text += "/Flags ";
    AppendInt(text, descriptorFlags);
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

    // The font program, and the map from codes to the characters they show.
    text = trueType  ? "/Filter/FlateDecode/Length1 "
           : bareCff ? "/Subtype/CIDFontType0C/Filter/FlateDecode"
                     : "/Subtype/OpenType/Filter/FlateDecode";
    if (trueType)
        AppendInt(text, subset->length);
    out.WriteStream(file, text, subset->compressed);

    std::string compressed;
    if (!cache.Compress(deflater, ToUnicodeMap(), &compressed))
        return false;
    out.WriteStream(toUnicode, "/Filter/FlateDecode", compressed);

    if (trueType) {
        // Two bytes per code up to the last one used: the subset's glyph, 0 for the codes
        // that stand for nothing (mostly zeros, which compress to almost nothing).
        const uint32_t lastCode = m_used.empty() ? 0 : m_used.rbegin()->first;
        std::string map(2 * (size_t(lastCode) + 1), '\0');
        for (const auto& [code, used] : m_used) {
            auto mapped = subset->newGlyphs.find(used.glyph);
            if (mapped == subset->newGlyphs.end())
                continue;
            map[2 * code] = char(mapped->second >> 8);
            map[2 * code + 1] = char(mapped->second & 0xFF);
        }
        if (!cache.Compress(deflater, map, &compressed))
            return false;
        out.WriteStream(cidToGid, "/Filter/FlateDecode", compressed);
    }
    return true;
}

} // namespace pdf
