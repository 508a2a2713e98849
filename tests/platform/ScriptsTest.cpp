// Scripts on the printer: the line shaper's order and clusters within the cell grid, and a
// table of scripts printed to PDF and read back with poppler, mupdf and ghostscript.
#include "platform/core/Unicode.h"
#include "platform/print/DeviceContext.h"
#include "platform/print/Gdi.h"
#include "platform/print/internal/PrinterContext.h"
#include "platform/print/internal/PrinterFonts.h"
#include "platform/print/internal/TextShaping.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace printtest;

namespace {

constexpr int16_t CELL = 40;

// The engine's kind of text font: Courier New in cells 40 units wide.
LOGFONT CellFont() {
    LOGFONT font{};
    font.lfHeight = 100;
    font.lfWidth = CELL;
    font.lfWeight = FW_NORMAL;
    font.lfPitchAndFamily = FIXED_PITCH;
    std::strncpy(font.lfFaceName, "Courier New", LF_FACESIZE - 1);
    return font;
}

std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        char bytes[4];
        out.append(bytes, size_t(EncodeUtf8(c, bytes)));
    }
    return out;
}

std::wstring Wide(const std::u32string& text) {
    return std::wstring(text.begin(), text.end());
}

class CShaped {
public:
    CShaped() : m_font(CPrinterFont::Create(CellFont(), 300)) {}
    CPrinterFont& Font() { return *m_font; }
    double Shape(const std::u32string& text) {
        const std::wstring wide = Wide(text);
        return m_shaper.Shape(*m_font, wide.data(), wide.size());
    }
    const std::vector<CShapedGlyph>& Glyphs() const { return m_shaper.Glyphs(); }
    // What a reader copies, left to right on the line.
    std::u32string CopiedLeftToRight() const {
        std::vector<const CShapedGlyph*> copied;
        for (const CShapedGlyph& glyph : Glyphs()) {
            if (glyph.textLength > 0)
                copied.push_back(&glyph);
        }
        std::stable_sort(copied.begin(), copied.end(),
                         [](const CShapedGlyph* a, const CShapedGlyph* b) { return a->x < b->x; });
        std::u32string text;
        for (const CShapedGlyph* glyph : copied)
            text += m_shaper.Text().substr(glyph->textStart, glyph->textLength);
        return text;
    }
    // What a reader copies, in the order the glyphs go to it.
    std::u32string CopiedInOrder() const {
        std::u32string text;
        for (const CShapedGlyph& glyph : Glyphs())
            text += m_shaper.Text().substr(glyph.textStart, glyph.textLength);
        return text;
    }

private:
    std::unique_ptr<CPrinterFont> m_font;
    CLineShaper m_shaper;
};

} // namespace

// Left-to-right text is drawn as it always was: a glyph per character, each at the start
// of its cell, copying out as itself.
TEST(LineShaper, LeftToRightTextKeepsOneGlyphPerCell) {
    CShaped line;
    const std::u32string text = U"Grüße, Ωμέγα 日本!";
    const double width = line.Shape(text);
    EXPECT_DOUBLE_EQ(width, CELL * (text.size() + 2)) << "two wide characters";
    ASSERT_EQ(line.Glyphs().size(), text.size());
    double x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const CShapedGlyph& glyph = line.Glyphs()[i];
        EXPECT_DOUBLE_EQ(glyph.x, x) << i;
        EXPECT_EQ(glyph.glyph, line.Font().GlyphFor(text[i]).glyph) << i;
        EXPECT_EQ(glyph.textLength, 1u);
        x += line.Font().GlyphFor(text[i]).advance;
    }
    EXPECT_EQ(line.CopiedInOrder(), text);
}

// A line is plain when every character stands alone; only then is its layout left to the
// one who draws it, and Shape then places each character as that one would.
TEST(LineShaper, OnlyLinesOfCharactersThatStandAloneArePlain) {
    struct CCase {
        const char* name;
        std::u32string text;
        bool plain;
    };
    const CCase cases[] = {
        {"Latin, Greek and CJK", U"Grüße, Ωμέγα 日本!", true},
        {"controls and a character no face has", U"a\tb ꯀꯁ", true},
        {"beyond the BMP", U"😀 ok", true},
        {"an empty line", U"", true},
        {"a combining mark", U"Cafe\u0301", false},
        {"Hebrew", U"abc שלום", false},
        {"Arabic", U"مرحبا", false},
        {"Devanagari", U"नमस्ते", false},
        {"Thai", U"สวัสดี", false},
        {"a right-to-left mark", U"a\u200Fb", false},
    };
    std::unique_ptr<CPrinterFont> font = CPrinterFont::Create(CellFont(), 300);
    ASSERT_TRUE(font);
    CLineShaper shaper;
    for (const CCase& line : cases) {
        const std::wstring wide = Wide(line.text);
        const double width = shaper.ShapeUnlessPlain(*font, wide.data(), wide.size());
        EXPECT_EQ(shaper.Plain(), line.plain) << line.name;
        if (line.plain) {
            EXPECT_TRUE(shaper.Glyphs().empty()) << line.name;
        }
        EXPECT_DOUBLE_EQ(shaper.Shape(*font, wide.data(), wide.size()), width) << line.name;
        EXPECT_EQ(shaper.Plain(), line.plain) << line.name;
        if (!line.plain)
            continue;
        double pen = 0;
        size_t g = 0;
        for (size_t i = 0; i < line.text.size(); ++i) {
            const CGlyphChoice& choice = font->GlyphFor(line.text[i]);
            if (choice.face) {
                ASSERT_LT(g, shaper.Glyphs().size()) << line.name;
                const CShapedGlyph& glyph = shaper.Glyphs()[g++];
                EXPECT_EQ(glyph.face, choice.face) << line.name << " " << i;
                EXPECT_EQ(glyph.glyph, choice.glyph) << line.name << " " << i;
                EXPECT_EQ(glyph.x, pen + choice.offset) << line.name << " " << i;
                EXPECT_EQ(glyph.missing, choice.missing) << line.name << " " << i;
                ASSERT_EQ(glyph.textLength, 1u) << line.name;
                EXPECT_EQ(shaper.Text()[glyph.textStart], CopiedCharacter(line.text[i]))
                    << line.name << " " << i;
            }
            pen += choice.advance;
        }
        EXPECT_EQ(g, shaper.Glyphs().size()) << line.name;
    }
}

// The characters that stand alone are left to whoever draws the line, in stretches of one
// kind each (one face, one advance and offset, the box or not), between the clusters: each
// such character in exactly one stretch, in reading order, on the pen its cells start at.
// A line with right-to-left text leaves none: its glyphs are all in display order.
TEST(LineShaper, CharactersThatStandAloneAreLeftInStretchesOfOneKind) {
    struct CCase {
        const char* name;
        std::u32string text;
        size_t stretches;
        size_t alone; // characters in them
    };
    const CCase cases[] = {
        {"one face", U"abc def", 1, 7},
        {"a fallback face between", U"ab日本cd", 3, 6},
        {"a wide character among narrow ones of the fallback face", U"ab日Жd", 3, 5},
        {"a character no face has", U"aꯀb", 3, 3},
        {"a mark ends a stretch", U"Café au", 2, 6},
        {"a mark at the start", U"́ab", 1, 2},
        {"marks only", U"éé", 0, 0},
        {"a shaped cluster among letters", U"é कि é", 2, 4},
        {"more marks than a cluster takes", U"a" + std::u32string(40, U'\u0301') + U"bc", 1, 2},
        {"right to left", U"abc שלום", 0, 0},
    };
    std::unique_ptr<CPrinterFont> font = CPrinterFont::Create(CellFont(), 300);
    ASSERT_TRUE(font);
    CLineShaper shaper;
    for (const CCase& line : cases) {
        SCOPED_TRACE(line.name);
        const std::wstring wide = Wide(line.text);
        shaper.ShapeUnlessPlain(*font, wide.data(), wide.size());
        const std::vector<CPlainStretch> stretches = shaper.Stretches();
        const size_t clusterGlyphs = shaper.Glyphs().size();
        EXPECT_EQ(stretches.size(), line.stretches);
        std::vector<bool> inStretch(line.text.size(), false);
        size_t alone = 0, next = 0, glyphsBefore = 0;
        for (const CPlainStretch& stretch : stretches) {
            EXPECT_GE(stretch.first, next) << "in reading order, apart";
            EXPECT_GT(stretch.count, 0u);
            EXPECT_GE(stretch.glyphsBefore, glyphsBefore);
            EXPECT_LE(stretch.glyphsBefore, clusterGlyphs);
            next = stretch.first + stretch.count;
            glyphsBefore = stretch.glyphsBefore;
            ASSERT_LE(next, line.text.size());
            double pen = 0;
            for (size_t i = 0; i < stretch.first; ++i)
                pen += font->GlyphFor(line.text[i]).advance;
            EXPECT_NEAR(stretch.pen, pen, 1e-6);
            for (size_t i = stretch.first; i < next; ++i) {
                const CGlyphChoice& choice = font->GlyphFor(line.text[i]);
                EXPECT_TRUE(choice.traits & TRAIT_ALONE) << i;
                EXPECT_EQ(choice.face, stretch.face) << i;
                EXPECT_EQ(choice.advance, stretch.advance) << i;
                EXPECT_EQ(choice.offset, stretch.offset) << i;
                EXPECT_EQ(choice.missing, stretch.missing) << i;
                inStretch[i] = true;
            }
            alone += stretch.count;
        }
        EXPECT_EQ(alone, line.alone);
        // What the stretches leave out is the clusters' to draw: Shape draws every
        // character, those of the stretches where they say.
        shaper.Shape(*font, wide.data(), wide.size());
        for (const CPlainStretch& stretch : stretches) {
            double pen = stretch.pen;
            for (size_t i = stretch.first; i < stretch.first + stretch.count; ++i) {
                const double x = pen + stretch.offset;
                const bool found = std::any_of(
                    shaper.Glyphs().begin(), shaper.Glyphs().end(), [&](const CShapedGlyph& g) {
                        return g.x == x && g.face == stretch.face && g.textLength == 1 &&
                               shaper.Text()[g.textStart] == CopiedCharacter(line.text[i]);
                    });
                EXPECT_TRUE(found || !stretch.face) << i;
                pen += stretch.advance;
            }
        }
        EXPECT_EQ(shaper.Glyphs().size() - clusterGlyphs,
                  size_t(std::count(inStretch.begin(), inStretch.end(), true)) -
                      size_t(std::count_if(stretches.begin(), stretches.end(),
                                           [](const CPlainStretch& s) { return !s.face; })))
            << "a glyph for each character of a stretch with a face";
    }
}

// Right-to-left runs are turned round within the columns the line takes in reading order;
// digits and left-to-right text keep their own order, brackets around a run mirror, and
// the reader gets every character in reading order.
TEST(LineShaper, RightToLeftRunsStandInDisplayOrderWithinTheirColumns) {
    struct CCase {
        std::u32string written;
        std::u32string shown; // left to right on the paper
    } cases[] = {
        {U"שלום", U"םולש"},
        {U"abc שלום עולם", U"abc םלוע םולש"},
        {U"שלום 123 abc", U"123 םולש abc"},
        {U"abc (שלום) d", U"abc (םולש) d"},
        // The brackets of a right-to-left run are drawn mirrored: "(" shows as ")".
        {U"מה (שלום)?", U")םולש( המ?"},
        {U"0001: مرحبا", U"0001: ابحرم"},
    };
    for (const CCase& c : cases) {
        CShaped line;
        const double width = line.Shape(c.written);
        EXPECT_DOUBLE_EQ(width, CELL * c.written.size()) << Utf8(c.written);
        EXPECT_EQ(Utf8(line.CopiedLeftToRight()), Utf8(c.shown)) << Utf8(c.written);
        EXPECT_EQ(Utf8(line.CopiedInOrder()), Utf8(c.written));
        for (const CShapedGlyph& glyph : line.Glyphs()) {
            EXPECT_GE(glyph.x, -0.01) << Utf8(c.written);
            EXPECT_LE(glyph.x, width) << Utf8(c.written);
        }
    }
    CShaped mirrored;
    mirrored.Shape(U"מה (שלום)?");
    ASSERT_FALSE(mirrored.Glyphs().empty());
    const CShapedGlyph& leftmost =
        *std::min_element(mirrored.Glyphs().begin(), mirrored.Glyphs().end(),
                          [](const CShapedGlyph& a, const CShapedGlyph& b) { return a.x < b.x; });
    EXPECT_EQ(leftmost.glyph, mirrored.Font().GlyphFor(U'(').glyph);
}

// Arabic letters take their joining forms: the same letter is drawn with a different glyph
// at the start, in the middle and at the end of a word, and alone as the font has it.
TEST(LineShaper, ArabicLettersJoin) {
    CShaped line;
    line.Shape(U"ببب ب");
    const uint32_t alone = uint32_t(line.Font().GlyphFor(U'ب').glyph);
    ASSERT_NE(alone, 0u);
    std::vector<uint32_t> glyphs;
    for (const CShapedGlyph& glyph : line.Glyphs()) {
        if (glyph.textLength == 1)
            glyphs.push_back(glyph.glyph);
    }
    ASSERT_EQ(glyphs.size(), 5u);
    // In reading order: initial, medial, final, the space, the letter alone.
    EXPECT_NE(glyphs[0], glyphs[1]);
    EXPECT_NE(glyphs[1], glyphs[2]);
    EXPECT_NE(glyphs[0], glyphs[2]);
    EXPECT_NE(glyphs[0], alone);
    EXPECT_EQ(glyphs[4], alone);
}

// A letter with its accent, and a Devanagari syllable, are clusters: drawn as outlines on
// the cells of their characters, and copied out as their characters, in order, over them.
TEST(LineShaper, ClustersStayOnTheirCellsAndCopyOutWhole) {
    struct CCase {
        std::u32string text;
        int columns;
    } cases[] = {
        {U"e\u0301", 1}, {U"n\u0303\u0323", 1}, {U"कि", 1}, {U"स्ते", 2}, {U"ดี", 1},
    };
    for (const CCase& c : cases) {
        CShaped line;
        const double width = line.Shape(U"a" + c.text + U"b");
        EXPECT_DOUBLE_EQ(width, CELL * (c.columns + 2)) << Utf8(c.text);
        EXPECT_EQ(Utf8(line.CopiedInOrder()), Utf8(U"a" + c.text + U"b"));
        EXPECT_EQ(Utf8(line.CopiedLeftToRight()), Utf8(U"a" + c.text + U"b"));
        size_t outlines = 0;
        for (const CShapedGlyph& glyph : line.Glyphs()) {
            if (glyph.textLength == 0)
                ++outlines;
            // Everything of the cluster within its cells, the text too.
            const bool cluster = glyph.x >= CELL - 0.01 && glyph.x < CELL * (c.columns + 1);
            if (glyph.textOnly) {
                EXPECT_TRUE(cluster) << Utf8(c.text) << " at " << glyph.x;
                EXPECT_LE(glyph.x + glyph.advance, CELL * (c.columns + 1) + 0.01);
            }
        }
        EXPECT_GE(outlines, 1u) << Utf8(c.text) << ": a cluster is drawn as outlines";
    }
}

// A letter with its marks recurs all through a file and is shaped once: wherever it
// stands on a later line, and in whichever font, it is laid out as a shaper that never saw
// it lays it out.
TEST(LineShaper, AClusterShapedBeforeIsLaidOutAsWhenFirstShaped) {
    LOGFONT proportional = CellFont();
    proportional.lfWidth = 0;
    proportional.lfPitchAndFamily = VARIABLE_PITCH;
    std::strncpy(proportional.lfFaceName, "DejaVu Sans", LF_FACESIZE - 1);
    std::unique_ptr<CPrinterFont> fonts[] = {CPrinterFont::Create(CellFont(), 300),
                                             CPrinterFont::Create(proportional, 300)};
    ASSERT_TRUE(fonts[0] && fonts[1]);
    const std::u32string lines[] = {
        U"Café", U"x é y é", U"123 näive Café", U"é̂ ñ", U"é é é", U"ф́ ά զ́", U"é कि é",
    };
    CLineShaper warm;
    for (int round = 0; round < 2; ++round) {
        for (const std::u32string& text : lines) {
            for (const std::unique_ptr<CPrinterFont>& font : fonts) {
                const std::wstring wide = Wide(text);
                CLineShaper fresh;
                EXPECT_EQ(warm.Shape(*font, wide.data(), wide.size()),
                          fresh.Shape(*font, wide.data(), wide.size()));
                EXPECT_EQ(Utf8(warm.Text()), Utf8(fresh.Text())) << Utf8(text);
                ASSERT_EQ(warm.Glyphs().size(), fresh.Glyphs().size()) << Utf8(text);
                for (size_t g = 0; g < warm.Glyphs().size(); ++g) {
                    const CShapedGlyph& a = warm.Glyphs()[g];
                    const CShapedGlyph& b = fresh.Glyphs()[g];
                    EXPECT_TRUE(a.face == b.face && a.glyph == b.glyph && a.x == b.x &&
                                a.y == b.y && a.advance == b.advance &&
                                a.textStart == b.textStart && a.textLength == b.textLength &&
                                a.textOnly == b.textOnly && a.missing == b.missing)
                        << Utf8(text) << " glyph " << g;
                }
            }
        }
    }
}

namespace {

// A document of one page on the PDF driver, in the engine's kind of font.
class CScriptPage {
public:
    CScriptPage() : m_dc(CreateDC("PDF", "PDF", m_home.Path().c_str(), nullptr)) {
        DOCINFO info{sizeof(DOCINFO), "Quorvel: scripts.txt", nullptr};
        StartDoc(m_dc.get(), &info);
        StartPage(m_dc.get());
        LOGFONT logical = CellFont();
        m_font = CFont(CreateFontIndirect(&logical));
        SelectObject(m_dc.get(), m_font.Get());
    }
    ~CScriptPage() { SelectObject(m_dc.get(), nullptr); }
    int Resolution() const { return GetDeviceCaps(m_dc.get(), LOGPIXELSX); }
    void Draw(const std::u32string& text, int16_t y) {
        const std::wstring wide = Wide(text);
        RECT rect{300, y, 4800, int16_t(y + 100)};
        DrawTextW(m_dc.get(), wide.c_str(), int(wide.size()), &rect,
                  DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    }
    std::string Finish() {
        EndPage(m_dc.get());
        EndDoc(m_dc.get());
        return m_home.File("scripts.txt.pdf");
    }

private:
    testsupport::TempWindowsDir m_home;
    CDc m_dc;
    CFont m_font;
};

std::string WithoutSpace(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c == '\n' || c == '\t' || c == '\f')
            continue;
        // poppler's marks around a right-to-left run (U+202B, U+202C)
        if (c == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
            (text[i + 2] == '\xAB' || text[i + 2] == '\xAC')) {
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

struct CScript {
    const char* name;
    std::u32string text;
    bool rightToLeft;
    bool beyondBmp; // characters past U+FFFF: ghostscript 10 reads those wrongly
};

const CScript SCRIPTS[] = {
    {"Latin with accents", U"Grüße aus Ærø, déjà vu", false, false},
    {"Greek", U"Καλημέρα κόσμε", false, false},
    {"Cyrillic", U"Съешь же ещё этих булок", false, false},
    {"CJK", U"日本語の文章と中文", false, false},
    {"Hebrew", U"שלום עולם", true, false},
    {"Arabic", U"مرحبا بالعالم", true, false},
    {"Devanagari", U"नमस्ते दुनिया", false, false},
    {"Thai", U"สวัสดีครับ", false, false},
    {"combining marks", U"Cafe\u0301 n\u0303o", false, false},
    {"no font", U"ꯀꯁꯂ ꯃ", false, false},
    {"emoji", U"😀🎉", false, true},
};

std::u32string Reversed(std::u32string text) {
    std::reverse(text.begin(), text.end());
    return text;
}

} // namespace

// The table of scripts, one per line, printed and read back: every reader finds each line's
// text (ghostscript gives a right-to-left line in display order, and cannot read characters
// past U+FFFF); on the page Hebrew letters stand right to left.
TEST(ScriptsReadBack, EveryLineComesBackAsWritten) {
    CScriptPage page;
    int16_t y = 300;
    for (const CScript& script : SCRIPTS) {
        page.Draw(script.text, y);
        y = int16_t(y + 250);
    }
    const std::string pdf = page.Finish();
    const std::string poppler = WithoutSpace(testsupport::PdfText(pdf));
    const testsupport::CommandResult mupdf =
        testsupport::RunCommand({"mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf});
    ASSERT_EQ(mupdf.status, 0) << mupdf.out;
    const testsupport::CommandResult mupdfText =
        testsupport::RunCommand({"mutool", "draw", "-q", "-F", "txt", "-o", "-", pdf});
    const testsupport::CommandResult gs =
        testsupport::RunCommand({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                                 "-sOutputFile=-", pdf});
    ASSERT_EQ(gs.status, 0) << gs.out;
    const std::string mupdfFound = WithoutSpace(mupdfText.out);
    const std::string gsFound = WithoutSpace(gs.out);
    for (const CScript& script : SCRIPTS) {
        const std::string written = WithoutSpace(Utf8(script.text));
        EXPECT_NE(poppler.find(written), std::string::npos) << script.name << "\n" << poppler;
        EXPECT_NE(mupdfFound.find(written), std::string::npos) << script.name << "\n" << mupdfFound;
        if (script.beyondBmp)
            continue;
        const std::string shown =
            WithoutSpace(Utf8(script.rightToLeft ? Reversed(script.text) : script.text));
        EXPECT_NE(gsFound.find(shown), std::string::npos) << script.name << "\n" << gsFound;
    }
    // The structured text of mupdf has the same characters (ligatures and the like would
    // show there as other characters).
    EXPECT_NE(mupdf.out.find("<char"), std::string::npos);

    // Right to left on the page: the first letter of "שלום" is its rightmost.
    std::vector<CWord> words = PdfWords(pdf);
    double first = -1, last = -1;
    for (const CWord& word : words) {
        if (word.text.find("ש") != std::string::npos && first < 0)
            first = word.xMin;
        if (word.text.find("ם") != std::string::npos && last < 0)
            last = word.xMin;
    }
    ASSERT_GE(first, 0);
    ASSERT_GE(last, 0);
    EXPECT_GT(first, last);
}

// Each character no installed face has copies out as itself, though all show the same box;
// and the same glyph drawn for two texts (the letter é, written whole and as e with an
// accent) copies out as each.
TEST(ScriptsReadBack, OneGlyphForSeveralCharactersCopiesOutAsEach) {
    CScriptPage page;
    page.Draw(U"ꯀꯁꯂ ꯃꯄ", 300);
    page.Draw(U"é e\u0301 é", 600);
    const std::string pdf = page.Finish();
    const std::string text = testsupport::PdfText(pdf);
    EXPECT_NE(text.find("ꯀꯁꯂ ꯃꯄ"), std::string::npos) << text;
    EXPECT_NE(text.find("é e\u0301 é"), std::string::npos) << text;
    const testsupport::CommandResult gs =
        testsupport::RunCommand({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite",
                                 "-sOutputFile=-", pdf});
    EXPECT_NE(gs.out.find("ꯀꯁꯂ ꯃꯄ"), std::string::npos) << gs.out;
    EXPECT_NE(gs.out.find("é e\u0301 é"), std::string::npos) << gs.out;
}

// A page of 25 CJK characters holds a small subset of the CJK face.
TEST(ScriptsReadBack, ACjkPageIsSmall) {
    CScriptPage page;
    std::u32string text;
    for (char32_t c = 0x4E00; text.size() < 25; c += 800)
        text.push_back(c);
    page.Draw(text, 300);
    const std::string pdf = page.Finish();
    EXPECT_NE(testsupport::PdfText(pdf).find(Utf8(text)), std::string::npos);
    EXPECT_LE(testsupport::ReadFile(pdf).size(), 40u * 1024);
    CGreyImage image;
    // The characters are drawn: ink along the line.
    ASSERT_TRUE(RenderPdf(pdf, 150, 75, 75, 600, 40, &image));
    EXPECT_GT(image.DarkPixels(0, 0, image.width, image.height), 500);
}

namespace {

size_t CountOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

} // namespace

// A cluster drawn as outlines holds its path once in the document however often it
// occurs: one form for the accent, drawn at each occurrence, which copies out and looks as
// the path drawn in place did.
TEST(ScriptsReadBack, ARecurringClusterHoldsItsOutlineOnce) {
    CScriptPage page;
    std::u32string line;
    for (int i = 0; i < 40; ++i)
        line += U"e\u0301";
    for (int16_t y = 300; y < 2300; y += 200)
        page.Draw(line, y);
    const std::string pdf = page.Finish();
    EXPECT_EQ(testsupport::RunCommand({"qpdf", "--check", pdf}).status, 0);
    const std::string qdf = pdf + ".qdf";
    ASSERT_EQ(
        testsupport::RunCommand({"qpdf", "--qdf", "--object-streams=disable", pdf, qdf}).status, 0);
    const std::string expanded = testsupport::ReadFile(qdf);
    // 400 occurrences, each one placement of the form; the form's path is the only fill.
    EXPECT_EQ(CountOf(expanded, "/Subtype /Form"), 1u) << expanded.substr(0, 4000);
    EXPECT_EQ(CountOf(expanded, " Do Q"), 400u);
    EXPECT_EQ(CountOf(expanded, "h f\n"), 1u);
    std::string copied;
    for (int i = 0; i < 40; ++i)
        copied += "e\u0301";
    EXPECT_NE(testsupport::PdfText(pdf).find(copied), std::string::npos);
    // The accents are drawn: the page has clearly more ink than the same letters without.
    CScriptPage plain;
    for (int16_t y = 300; y < 2300; y += 200)
        plain.Draw(std::u32string(40, U'e'), y);
    const std::string plainPdf = plain.Finish();
    CGreyImage accented, letters;
    ASSERT_TRUE(RenderPdfPage(pdf, 1, 75, &accented));
    ASSERT_TRUE(RenderPdfPage(plainPdf, 1, 75, &letters));
    const int withAccents = accented.DarkPixels(0, 0, accented.width, accented.height);
    const int without = letters.DarkPixels(0, 0, letters.width, letters.height);
    EXPECT_GT(withAccents, without + without / 10) << withAccents << " against " << without;
}

// Each character of a line with clusters lies on its own cells, whether the line is written
// in stretches of characters alike or glyph by glyph: a mark at the start of the line (a
// cluster of no width) and a line that changes face at almost every character are written
// glyph by glyph, the others in stretches. A cluster's characters copy out over its cells.
TEST(ScriptsReadBack, CharactersAroundClustersKeepTheirCells) {
    const std::u32string lines[] = {
        U"abc e\u0301 日本 x", U"\u0301abc e\u0301d",        U"a日b本c語d漢e\u0301f",
        U"ꯀe\u0301ꯁ x",        U"n\u0303\u0323o Жук é कि é",
    };
    CScriptPage page;
    int16_t y = 300;
    for (const std::u32string& line : lines) {
        page.Draw(line, y);
        y = int16_t(y + 200);
    }
    const std::string pdf = page.Finish();
    const std::string copied = testsupport::PdfText(pdf);
    const std::vector<CStyledChar> chars = PdfStyledChars(pdf);
    const double unit = 72.0 / page.Resolution();
    size_t k = 0;
    for (const std::u32string& line : lines) {
        SCOPED_TRACE(Utf8(line));
        EXPECT_NE(WithoutSpace(copied).find(WithoutSpace(Utf8(line))), std::string::npos) << copied;
        int column = 0;
        for (char32_t c : line) {
            ASSERT_LT(k, chars.size());
            EXPECT_EQ(chars[k].text, Utf8(std::u32string(1, c))) << k;
            // A mark lies on the cell of the letter before it (before the line, at its start).
            const int columns = CharColumns(c);
            const int cell = columns == 0 ? column - 1 : column;
            const double x = chars[k].x / unit - 300;
            EXPECT_GE(x, cell * CELL - 0.5) << k;
            EXPECT_LE(x, (cell + std::max(columns, 1)) * CELL + 0.5) << k;
            column += columns;
            ++k;
        }
    }
    EXPECT_EQ(k, chars.size());
}
