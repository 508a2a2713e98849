#include "platform/print/internal/TextShaping.h"

#include "platform/core/Unicode.h"
#include "platform/print/internal/PageModel.h"
#include "platform/print/internal/PrinterContext.h"
#include "platform/print/internal/PrinterFonts.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace {

// A cluster copies out as at most this many characters; marks beyond start a cluster of
// their own.
constexpr size_t MAX_CLUSTER = 32;

// Characters whose display order the bidirectional algorithm may change: the right-to-left
// scripts and the explicit direction controls. A line without any is left to right as it
// stands, and is not looked at further.
bool MayReorder(char32_t c) {
    return (c >= 0x0590 && c < 0x0900) || (c >= 0xFB1D && c < 0xFE00) ||
           (c >= 0xFE70 && c < 0xFF00) || (c >= 0x10800 && c < 0x11000) ||
           (c >= 0x1E800 && c < 0x1F000) || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// Scripts whose letters change form or combine with their neighbours: Arabic and its
// relatives, the Indic scripts, Thai and Lao, Tibetan, Myanmar, Khmer, Mongolian.
bool NeedsShaping(char32_t c) {
    return (c >= 0x0600 && c < 0x10A0) || (c >= 0x1780 && c < 0x18B0) ||
           (c >= 0xA8E0 && c < 0xA900) || (c >= 0xFB50 && c < 0xFE00) ||
           (c >= 0xFE70 && c < 0xFF00);
}

// Characters that belong to the character before them: combining marks, joiners and
// variation selectors, which take no column.
bool Continues(char32_t c) {
    return c >= 0x0300 && CharColumns(c) == 0;
}

struct CHbBufferFree {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

// Characters that HarfBuzz shapes alike wherever they stand, whatever their neighbours:
// the letters of the alphabets it shapes without joining (Latin, Greek, Cyrillic,
// Armenian) and the combining marks' own blocks.
bool ShapedAlikeAnywhere(char32_t c) {
    return c < 0x0590 || (c >= 0x1AB0 && c < 0x1B00) || (c >= 0x1DC0 && c < 0x2000) ||
           (c >= 0x20D0 && c < 0x2100) || (c >= 0xFE20 && c < 0xFE30);
}

// A letter with its marks recurs all through a file: the shaped runs of such characters
// are kept, a few, by their face and text, so that each is shaped once.
constexpr size_t KEPT_RUNS = 64;
constexpr size_t KEPT_CHARACTERS = 8;
constexpr size_t KEPT_GLYPHS = 16;

struct CKeptRun {
    hb_font_t* font = nullptr; // faces stay open for the life of the process
    size_t length = 0;
    std::array<char32_t, KEPT_CHARACTERS> text{};
    unsigned count = 0;
    std::array<hb_glyph_info_t, KEPT_GLYPHS> info{}; // cluster values from the run's start
    std::array<hb_glyph_position_t, KEPT_GLYPHS> position{};
};

// The glyphs HarfBuzz makes of a run, their cluster values counted from the line's start.
struct CRunGlyphs {
    const hb_glyph_info_t* info = nullptr;
    const hb_glyph_position_t* position = nullptr;
    unsigned count = 0;
};

// Characters first to end - 1 of a line.
struct CCharacterRun {
    size_t first;
    size_t end;
};

// A stretch from the character first on, of the choice's kind, after glyphsBefore glyphs of
// the line; its count is left to whoever finds its end.
CPlainStretch StretchFrom(size_t first, const CGlyphChoice& choice, double pen,
                          size_t glyphsBefore) {
    const auto glyphs = uint32_t(glyphsBefore);
    return CPlainStretch{uint32_t(first), 0,     choice.face, pen, choice.advance, choice.offset,
                         choice.missing,  glyphs};
}

// What one pass over a line's characters finds of it.
struct CLinePass {
    double width;
    CInkBox ink;
    uint8_t common; // the TRAIT_ bits every character has
    uint8_t any;    // those any has
};

// One pass chooses each character's glyph, writes its code, and finds the line's width, its
// ink, what its characters need of the layout and its stretches (their counts left to the
// caller). What the characters are to the layout changes only with their pass kind, and so
// does the stretch; a character not chosen yet has a pass kind of its own. The pen and the
// ink go in pairs, the second of each negated (CGlyphChoice::inkAcross): the sums are the
// same as one at a time, and the least of the negated values is the greatest of the others.
CLinePass PassOver(CPrinterFont& font, const wchar_t* text, size_t length, CSheetCode* codes,
                   std::vector<CPlainStretch>& stretches, std::vector<CCharacterRun>& notAlone) {
    CDoublePair pen{0, -0.0};
    CDoublePair across{HUGE_VAL, HUGE_VAL}, down{HUGE_VAL, HUGE_VAL};
    uint8_t common = 0xFF, any = 0;
    uint32_t kind = 0; // of the stretch being found
    const CGlyphChoice* choice = length ? font.FindChoice(char32_t(text[0])) : nullptr;
    for (size_t i = 0; i < length;) {
        // A character of another pass kind than the one before.
        if (choice->passKind == CGlyphChoice::PASS_UNCHOSEN)
            choice = &font.GlyphFor(char32_t(text[i]));
        const uint32_t pass = choice->passKind;
        common &= choice->traits;
        any |= choice->traits;
        const bool alone = choice->traits & TRAIT_ALONE;
        if (!alone)
            notAlone.push_back({i, i});
        if (choice->stretchKind != kind) {
            kind = choice->stretchKind;
            stretches.push_back(StretchFrom(i, *choice, pen[0], 0));
        }
        // It and the characters of its pass kind after it.
        for (;;) {
            codes[i] = {choice->code.glyph, choice->code.character}; // one move of eight bytes
            const CDoublePair placed = pen + choice->inkAcross;
            across = across < placed ? across : placed;
            down = down < choice->inkDown ? down : choice->inkDown;
            pen += choice->step;
            if (++i == length)
                break;
            choice = font.FindChoice(char32_t(text[i]));
            if (choice->passKind != pass) [[unlikely]]
                break;
        }
        if (!alone)
            notAlone.back().end = i;
    }
    return {pen[0], {across[0], down[0], -across[1], -down[1]}, common, any};
}

} // namespace

bool StandsAlone(char32_t c) {
    return c < 0x0300 || (!MayReorder(c) && !NeedsShaping(c) && !Continues(c));
}

uint8_t ShapingTraits(char32_t c) {
    if (c < 0x0300)
        return TRAIT_ALONE;
    uint8_t traits = 0;
    if (MayReorder(c))
        traits |= TRAIT_REORDERS;
    if (NeedsShaping(c))
        traits |= TRAIT_SHAPES;
    if (Continues(c))
        traits |= TRAIT_CONTINUES;
    return traits ? traits : TRAIT_ALONE;
}

struct CLineShaper::CCluster {
    size_t first; // its characters in m_line
    size_t count;
    double advance;          // the cells it takes
    double x;                // where those cells begin, from the line's left end
    uint8_t level;           // bidirectional embedding level: odd is right to left
    bool complex;            // shaped by HarfBuzz
    const CScaledFace* face; // of its first character
};

struct CLineShaper::CBuffers {
    std::unique_ptr<hb_buffer_t, CHbBufferFree> buffer{hb_buffer_create()};
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> levels;
    std::vector<size_t> clusterOf;
    std::vector<uint32_t> values;
    std::array<CKeptRun, KEPT_RUNS> kept;
    std::array<hb_glyph_info_t, KEPT_GLYPHS> found;
    std::vector<CSheetCode> codes;       // when whoever shapes gives none
    std::vector<CCharacterRun> notAlone; // the line's runs of characters that do not stand alone
    std::vector<CShapedGlyph> clusters;
    std::u32string clusterText;

    CRunGlyphs Shape(hb_font_t* font, const std::u32string& line, size_t start, size_t end,
                     bool rightToLeft);
};

// Characters start to end of the line shaped in that direction.
CRunGlyphs CLineShaper::CBuffers::Shape(hb_font_t* font, const std::u32string& line, size_t start,
                                        size_t end, bool rightToLeft) {
    const char32_t* text = line.data() + start;
    const size_t length = end - start;
    CKeptRun* run = nullptr;
    if (!rightToLeft && length <= KEPT_CHARACTERS &&
        std::all_of(text, text + length, ShapedAlikeAnywhere)) {
        size_t hash = size_t(reinterpret_cast<uintptr_t>(font));
        for (size_t i = 0; i < length; ++i)
            hash = (hash ^ text[i]) * 0x100000001B3ull;
        run = &kept[(hash >> 16) % KEPT_RUNS];
        if (run->font == font && run->length == length &&
            std::equal(text, text + length, run->text.begin())) {
            for (unsigned g = 0; g < run->count; ++g) {
                found[g] = run->info[g];
                found[g].cluster += uint32_t(start);
            }
            return {found.data(), run->position.data(), run->count};
        }
    }
    hb_buffer_t* shaped = buffer.get();
    hb_buffer_clear_contents(shaped);
    // The whole line as context, so that a letter at the run's edge joins as it should.
    hb_buffer_add_utf32(shaped, reinterpret_cast<const uint32_t*>(line.data()), int(line.size()),
                        unsigned(start), int(length));
    hb_buffer_set_direction(shaped, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(shaped);
    hb_shape(font, shaped, nullptr, 0);
    CRunGlyphs glyphs;
    glyphs.info = hb_buffer_get_glyph_infos(shaped, &glyphs.count);
    glyphs.position = hb_buffer_get_glyph_positions(shaped, &glyphs.count);
    if (run && glyphs.count <= KEPT_GLYPHS) {
        run->font = font;
        run->length = length;
        std::copy(text, text + length, run->text.begin());
        run->count = glyphs.count;
        for (unsigned g = 0; g < glyphs.count; ++g) {
            run->info[g] = glyphs.info[g];
            run->info[g].cluster -= uint32_t(start);
            run->position[g] = glyphs.position[g];
        }
    }
    return glyphs;
}

CLineShaper::CLineShaper() : m_buffers(std::make_unique<CBuffers>()) {}
CLineShaper::~CLineShaper() = default;

double CLineShaper::Shape(CPrinterFont& font, const wchar_t* text, size_t length) {
    const double width = ShapeUnlessPlain(font, text, length);
    if (!m_stretches.empty())
        PlaceStretches(m_buffers->codes.data());
    return width;
}

double CLineShaper::ShapeUnlessPlain(CPrinterFont& font, const wchar_t* text, size_t length,
                                     CSheetCode* codes) {
    m_glyphs.clear();
    m_stretches.clear();
    m_order.clear();
    m_text.clear();
    if (!codes) {
        m_buffers->codes.resize(length);
        codes = m_buffers->codes.data();
    }
    m_buffers->notAlone.clear();
    const CLinePass pass = PassOver(font, text, length, codes, m_stretches, m_buffers->notAlone);
    m_ink = pass.ink;
    const uint8_t common = pass.common, any = pass.any;
    const double pen = pass.width;
    m_commonTraits = common;
    m_plain = common & TRAIT_ALONE; // every character a glyph of its own, left to right
    if (m_plain) {
        for (size_t k = 0; k < m_stretches.size(); ++k) {
            const size_t end = k + 1 < m_stretches.size() ? m_stretches[k + 1].first : length;
            m_stretches[k].count = uint32_t(end - m_stretches[k].first);
        }
        return pen;
    }
    m_stretches.clear();
    // The characters as they are: a wide character is four bytes, as a char32_t is.
    static_assert(sizeof(wchar_t) == sizeof(char32_t));
    m_line.resize(length);
    std::memcpy(m_line.data(), text, length * sizeof(char32_t));
    m_choices.resize(length);
    for (size_t i = 0; i < length; ++i)
        m_choices[i] = &font.GlyphFor(char32_t(text[i]));
    if (any & TRAIT_REORDERS)
        PlaceInDisplayOrder(font);
    else
        PlaceLeftToRight(font);
    return pen;
}

// A stretch from the character first on, after the glyphs placed so far.
void CLineShaper::StartStretch(size_t first, const CGlyphChoice& choice, double pen) {
    m_stretches.push_back(StretchFrom(first, choice, pen, m_glyphs.size()));
}

// The cluster that begins with character first: it and the characters that belong to it,
// on cells from x on.
CLineShaper::CCluster CLineShaper::ClusterAt(size_t first, double x) const {
    const CGlyphChoice& head = *m_choices[first];
    CCluster cluster{first, 1, head.advance, x, 0, bool(head.traits & TRAIT_SHAPES), head.face};
    const size_t n = m_choices.size();
    for (size_t i = first + 1; i < n && cluster.count < MAX_CLUSTER; ++i) {
        const CGlyphChoice& choice = *m_choices[i];
        if (!(choice.traits & TRAIT_CONTINUES))
            break;
        cluster.count += 1;
        cluster.advance += choice.advance;
        cluster.complex = true;
        if (!cluster.face)
            cluster.face = choice.face;
    }
    // A character no face has is drawn as the box, and is not shaped.
    if (!cluster.face || head.missing)
        cluster.complex = false;
    return cluster;
}

// A line without right-to-left text, nothing on it to reorder: the characters that stand
// alone are left in stretches for whoever draws the line, as on a plain line, and only the
// clusters of the others are shaped, a run of them in one face together.
void CLineShaper::PlaceLeftToRight(CPrinterFont& font) {
    m_reordering = false;
    const size_t n = m_line.size();
    const std::vector<CCharacterRun>& notAlone = m_buffers->notAlone;
    size_t run = 0; // the next run of characters that do not stand alone, as the pass found them
    double x = 0;
    uint32_t kind = 0; // of the stretch being found; none after a cluster
    for (size_t i = 0; i < n;) {
        // The characters up to the next run, but for one a mark there belongs to, stand alone:
        // they are placed by whoever draws the line, as on a plain line.
        size_t alone = run < notAlone.size() ? notAlone[run].first : n;
        if (alone > i && alone < n && (m_choices[alone]->traits & TRAIT_CONTINUES))
            --alone;
        for (; i < alone; ++i) {
            const CGlyphChoice& choice = *m_choices[i];
            if (choice.stretchKind != kind) {
                if (kind)
                    m_stretches.back().count = uint32_t(i - m_stretches.back().first);
                kind = choice.stretchKind;
                StartStretch(i, choice, x);
            }
            x += choice.advance;
        }
        if (kind)
            m_stretches.back().count = uint32_t(i - m_stretches.back().first);
        if (i == n)
            break;
        kind = 0; // the stretch ends at the cluster
        const CCluster cluster = ClusterAt(i, x);
        if (!cluster.complex) {
            PlaceSimple(font, cluster);
            x += cluster.advance;
            i += cluster.count;
        } else {
            m_clusters.clear();
            m_clusters.push_back(cluster);
            i += cluster.count;
            x += cluster.advance;
            while (i < n) {
                const CCluster next = ClusterAt(i, x);
                if (!next.complex || next.face != cluster.face)
                    break;
                m_clusters.push_back(next);
                i += next.count;
                x += next.advance;
            }
            PlaceShaped(font, 0, m_clusters.size() - 1);
        }
        while (run < notAlone.size() && notAlone[run].end <= i)
            ++run;
    }
}

// A line with right-to-left text or direction controls: its clusters are put in display
// order by the bidirectional algorithm, and placed there.
void CLineShaper::PlaceInDisplayOrder(CPrinterFont& font) {
    m_reordering = true;
    MakeClusters();
    FindLevels();
    OrderClusters();
    double x = 0;
    for (size_t k : m_visual) {
        m_clusters[k].x = x;
        x += m_clusters[k].advance;
    }
    // Display order, with the shaped runs whole: a run of clusters in one face and one
    // direction is shaped together, so that its letters join.
    for (size_t v = 0; v < m_visual.size();) {
        const CCluster& cluster = m_clusters[m_visual[v]];
        if (!cluster.complex) {
            m_reading = m_visual[v];
            PlaceSimple(font, cluster);
            ++v;
            continue;
        }
        size_t end = v + 1;
        while (end < m_visual.size()) {
            const CCluster& next = m_clusters[m_visual[end]];
            const CCluster& last = m_clusters[m_visual[end - 1]];
            const bool adjacent = cluster.level % 2 ? next.first + next.count == last.first
                                                    : last.first + last.count == next.first;
            if (!next.complex || next.face != cluster.face || next.level != cluster.level ||
                !adjacent)
                break;
            ++end;
        }
        // The run in reading order: from the cluster that comes first.
        const size_t a = m_visual[cluster.level % 2 ? end - 1 : v];
        const size_t b = m_visual[cluster.level % 2 ? v : end - 1];
        PlaceShaped(font, a, b);
        v = end;
    }
    // Right-to-left runs go to the reader in reading order, at their places on the line.
    for (size_t g = 0; g < m_glyphs.size();) {
        if (m_order[g].level == 0) {
            ++g;
            continue;
        }
        size_t end = g;
        while (end < m_glyphs.size() && m_order[end].level > 0)
            ++end;
        m_sorted.clear();
        for (size_t k = g; k < end; ++k)
            m_sorted.push_back(k);
        std::stable_sort(m_sorted.begin(), m_sorted.end(), [&](size_t x, size_t y) {
            return m_order[x].cluster < m_order[y].cluster;
        });
        m_reordered.clear();
        for (size_t k : m_sorted)
            m_reordered.push_back(m_glyphs[k]);
        std::copy(m_reordered.begin(), m_reordered.end(), m_glyphs.begin() + long(g));
        g = end;
    }
}

void CLineShaper::MakeClusters() {
    m_clusters.clear();
    for (size_t i = 0; i < m_line.size(); i += m_clusters.back().count)
        m_clusters.push_back(ClusterAt(i, 0));
}

void CLineShaper::FindLevels() {
    const size_t n = m_line.size();
    m_levels.assign(n, 0);
    CBuffers& b = *m_buffers;
    b.types.resize(n);
    b.brackets.resize(n);
    b.levels.resize(n);
    const auto* chars = reinterpret_cast<const FriBidiChar*>(m_line.data());
    fribidi_get_bidi_types(chars, FriBidiStrIndex(n), b.types.data());
    fribidi_get_bracket_types(chars, FriBidiStrIndex(n), b.types.data(), b.brackets.data());
    // Every line is a paragraph of its own, left to right like the page: the line number
    // stays at the left of its line, and a right-to-left run stands within it.
    FriBidiParType direction = FRIBIDI_PAR_LTR;
    if (fribidi_get_par_embedding_levels_ex(b.types.data(), b.brackets.data(), FriBidiStrIndex(n),
                                            &direction, b.levels.data()) == 0)
        return;
    // Spaces and controls at the end of the line take the paragraph's level.
    for (size_t i = n; i > 0 && FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(b.types[i - 1]); --i)
        b.levels[i - 1] = 0;
    for (size_t i = 0; i < n; ++i)
        m_levels[i] = uint8_t(b.levels[i]);
}

// The clusters in display order: from the highest level down to the lowest odd one, every
// run of clusters at that level or above is turned round.
void CLineShaper::OrderClusters() {
    const size_t n = m_clusters.size();
    m_visual.resize(n);
    uint8_t highest = 0;
    uint8_t lowestOdd = 0xFF;
    for (size_t k = 0; k < n; ++k) {
        m_visual[k] = k;
        CCluster& cluster = m_clusters[k];
        cluster.level = m_levels.empty() ? 0 : m_levels[cluster.first];
        highest = std::max(highest, cluster.level);
        if (cluster.level % 2)
            lowestOdd = std::min(lowestOdd, cluster.level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t k = 0; k < n;) {
            if (m_clusters[m_visual[k]].level < level) {
                ++k;
                continue;
            }
            size_t end = k;
            while (end < n && m_clusters[m_visual[end]].level >= level)
                ++end;
            std::reverse(m_visual.begin() + long(k), m_visual.begin() + long(end));
            k = end;
        }
    }
}

// The stretches placed among the glyphs of the clusters, a glyph per character (its code in
// codes), each on its own cells, as whoever draws the line would place them.
void CLineShaper::PlaceStretches(const CSheetCode* codes) {
    std::vector<CShapedGlyph>& clusters = m_buffers->clusters;
    std::u32string& clusterText = m_buffers->clusterText;
    clusters.swap(m_glyphs);
    clusterText.swap(m_text);
    m_glyphs.clear();
    m_text.clear();
    size_t g = 0;
    auto placeClusters = [&](size_t end) {
        for (; g < end; ++g) {
            CShapedGlyph glyph = clusters[g];
            if (glyph.textLength > 0) {
                const auto start = uint32_t(m_text.size());
                m_text.append(clusterText, glyph.textStart, glyph.textLength);
                glyph.textStart = start;
            }
            m_glyphs.push_back(glyph);
        }
    };
    for (const CPlainStretch& stretch : m_stretches) {
        placeClusters(stretch.glyphsBefore);
        if (!stretch.face)
            continue;
        double pen = stretch.pen;
        for (size_t i = stretch.first; i < stretch.first + stretch.count; ++i) {
            const CSheetCode& code = codes[i];
            m_glyphs.push_back({stretch.face, code.glyph, pen + stretch.offset, 0, stretch.advance,
                                uint32_t(m_text.size()), 1, stretch.missing});
            m_text.push_back(code.character);
            pen += stretch.advance;
        }
    }
    placeClusters(clusters.size());
    m_stretches.clear();
}

// A glyph placed for the cluster m_reading.
void CLineShaper::Add(const CShapedGlyph& glyph) {
    m_glyphs.push_back(glyph);
    if (m_reordering)
        m_order.push_back({m_reading, m_clusters[m_reading].level});
}

uint32_t CLineShaper::AddText(size_t first, size_t count) {
    const auto start = uint32_t(m_text.size());
    for (size_t i = first; i < first + count; ++i)
        m_text.push_back(CopiedCharacter(m_line[i]));
    return start;
}

// The characters first to first + count - 1, spread evenly over the cells from left
// (right to left when the cluster is).
void CLineShaper::AddTextOnly(const CScaledFace* face, double left, double width, size_t first,
                              size_t count, bool rightToLeft) {
    if (!face || count == 0)
        return;
    OpenScaledFace(*face);
    const uint32_t space = face->space;
    const double step = width / double(count);
    for (size_t k = 0; k < count; ++k) {
        CShapedGlyph glyph;
        glyph.face = face;
        glyph.glyph = space;
        glyph.x = rightToLeft ? left + width - double(k + 1) * step : left + double(k) * step;
        glyph.advance = step;
        glyph.textStart = AddText(first + k, 1);
        glyph.textLength = 1;
        glyph.textOnly = true;
        Add(glyph);
    }
}

// One glyph per character, each on its own cells as the font chooses it; a right-to-left
// character shows its mirror image where it has one. A cluster of several characters is
// drawn as outlines (a box for a character no face has), and copies out over its cells.
void CLineShaper::PlaceSimple(CPrinterFont& font, const CCluster& cluster) {
    const bool rightToLeft = cluster.level % 2;
    if (cluster.count == 1 && !rightToLeft) {
        // A character alone, left to right, as on a plain line.
        const CGlyphChoice& choice = *m_choices[cluster.first];
        if (choice.face) {
            Add({choice.face, uint32_t(choice.glyph), cluster.x + choice.offset, 0, choice.advance,
                 uint32_t(m_text.size()), 1, choice.missing});
            m_text.push_back(CopiedCharacter(m_line[cluster.first]));
        }
        return;
    }
    const bool single = cluster.count == 1;
    double pen = cluster.x;
    for (size_t i = cluster.first; i < cluster.first + cluster.count; ++i) {
        const CGlyphChoice* choice = m_choices[i];
        if (rightToLeft) {
            FriBidiChar mirrored = 0;
            if (fribidi_get_mirror_char(FriBidiChar(m_line[i]), &mirrored))
                choice = &font.GlyphFor(char32_t(mirrored));
        }
        if (choice->face) {
            CShapedGlyph glyph;
            glyph.face = choice->face;
            glyph.glyph = uint32_t(choice->glyph);
            glyph.x = pen + choice->offset;
            glyph.advance = choice->advance;
            glyph.missing = choice->missing;
            if (single) {
                glyph.textStart = AddText(i, 1);
                glyph.textLength = 1;
            }
            Add(glyph);
        }
        pen += choice->advance;
    }
    if (!single) {
        const CScaledFace* face = cluster.face ? cluster.face : &font.OwnFace();
        AddTextOnly(face, cluster.x, cluster.advance, cluster.first, cluster.count, rightToLeft);
    }
}

// Clusters first to last (in reading order) shaped by HarfBuzz in the face of the first.
void CLineShaper::PlaceShaped(CPrinterFont& font, size_t first, size_t last) {
    const CCluster& head = m_clusters[first];
    const bool rightToLeft = head.level % 2;
    const size_t start = head.first;
    const size_t end = m_clusters[last].first + m_clusters[last].count;
    CFontFace* face = OpenScaledFace(*head.face);
    hb_font_t* shaper = face ? face->Shaper() : nullptr;
    auto placeEach = [&] {
        for (size_t k = first; k <= last; ++k) {
            m_reading = k;
            PlaceSimple(font, m_clusters[k]);
        }
    };
    if (!shaper) {
        placeEach();
        return;
    }
    const CRunGlyphs run = m_buffers->Shape(shaper, m_line, start, end, rightToLeft);
    const hb_glyph_info_t* info = run.info;
    const hb_glyph_position_t* position = run.position;
    const unsigned count = run.count;
    // A glyph the face lacks after all: each character as the font chooses it.
    for (unsigned g = 0; g < count; ++g) {
        if (info[g].codepoint == 0) {
            placeEach();
            return;
        }
    }
    // The units of the run: the characters HarfBuzz keeps together (a syllable, a
    // ligature, a letter with its marks), from one cluster value to the next; its glyphs
    // are centred on the cells of the clusters those characters are in.
    std::vector<size_t>& clusterOf = m_buffers->clusterOf;
    clusterOf.resize(end - start);
    for (size_t k = first; k <= last; ++k) {
        for (size_t i = 0; i < m_clusters[k].count; ++i)
            clusterOf[m_clusters[k].first + i - start] = k;
    }
    std::vector<uint32_t>& values = m_buffers->values;
    values.clear();
    for (unsigned g = 0; g < count; ++g)
        values.push_back(info[g].cluster);
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    const double unitsPerEm = face->UnitsPerEm();
    const double toX = head.face->scaleX / unitsPerEm;
    const double toY = head.face->scaleY / unitsPerEm;
    for (unsigned g = 0; g < count;) {
        const uint32_t value = info[g].cluster;
        unsigned next = g;
        while (next < count && info[next].cluster == value)
            ++next;
        auto after = std::upper_bound(values.begin(), values.end(), value);
        const size_t textFirst = value;
        const size_t textEnd = after == values.end() ? end : *after;
        const size_t low = clusterOf[textFirst - start];
        const size_t high = clusterOf[textEnd - 1 - start];
        double left = 1e300, right = -1e300;
        m_reading = std::min(low, high);
        for (size_t k = std::min(low, high); k <= std::max(low, high); ++k) {
            left = std::min(left, m_clusters[k].x);
            right = std::max(right, m_clusters[k].x + m_clusters[k].advance);
        }
        // A glyph for a character copies out as it; anything else as outlines, centred
        // on the cells, and the characters over the cells.
        const bool single = next == g + 1 && textEnd == textFirst + 1;
        double shaped = 0;
        for (unsigned j = g; j < next; ++j)
            shaped += position[j].x_advance * toX;
        double pen = single ? left : left + ((right - left) - shaped) / 2;
        for (unsigned j = g; j < next; ++j) {
            CShapedGlyph glyph;
            glyph.face = head.face;
            glyph.glyph = info[j].codepoint;
            glyph.x = pen + position[j].x_offset * toX;
            glyph.y = -position[j].y_offset * toY;
            glyph.advance = right - left;
            if (single && glyph.y == 0) {
                glyph.textStart = AddText(textFirst, 1);
                glyph.textLength = 1;
            }
            Add(glyph);
            pen += position[j].x_advance * toX;
        }
        if (m_glyphs.back().textLength == 0)
            AddTextOnly(head.face, left, right - left, textFirst, textEnd - textFirst, rightToLeft);
        g = next;
    }
}
