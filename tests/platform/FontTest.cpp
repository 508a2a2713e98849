// Printer fonts: which face a logical font gets, and that its size and character width
// come out in the PDF as the logical font asks, read back with poppler's tools.
#include "platform/core/Unicode.h"
#include "platform/print/DeviceContext.h"
#include "platform/print/Gdi.h"
#include "platform/print/internal/PageModel.h"
#include "platform/print/internal/PrinterContext.h"
#include "platform/print/internal/PrinterFonts.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace printtest;

namespace {

LOGFONT Logical(const char* face, int16_t weight = FW_NORMAL, BYTE pitch = FIXED_PITCH) {
    LOGFONT font{};
    font.lfHeight = 100;
    font.lfWeight = weight;
    font.lfPitchAndFamily = pitch;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

// A PDF context on A4 at 600 units per inch that prints one page into its folder.
class CPdfPage {
public:
    CPdfPage() : m_dc(CreateDC("PDF", "PDF", m_home.Path().c_str(), nullptr)) {
        DOCINFO info{sizeof(DOCINFO), "Quorvel: fonts.txt", nullptr};
        StartDoc(m_dc.get(), &info);
        StartPage(m_dc.get());
    }
    HDC Dc() const { return m_dc.get(); }
    int Resolution() const { return GetDeviceCaps(m_dc.get(), LOGPIXELSX); }
    void Draw(const std::string& text, int16_t x, int16_t y, UINT align = 0, int16_t right = 4800) {
        RECT rect{x, y, right, int16_t(y + 100)};
        DrawText(m_dc.get(), text.c_str(), -1, &rect,
                 DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX | align);
    }
    // Ends the document; the path of its file.
    std::string Finish() {
        EndPage(m_dc.get());
        EndDoc(m_dc.get());
        SelectObject(m_dc.get(), nullptr);
        return m_home.File("fonts.txt.pdf");
    }

private:
    testsupport::TempWindowsDir m_home;
    CDc m_dc;
};

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST(FontMatch, CourierNewIsLiberationMono) {
    CFontMatch match;
    ASSERT_TRUE(MatchPrinterFont(Logical("Courier New"), &match));
    EXPECT_EQ(match.family, "Liberation Mono");
    EXPECT_TRUE(match.monospace);
    EXPECT_FALSE(match.syntheticBold);

    CPdfPage page;
    CFont font = MakeFont("Courier New", 100, 0);
    SelectObject(page.Dc(), font.Get());
    page.Draw("courier", 600, 600);
    EXPECT_TRUE(Contains(PdfFonts(page.Finish()), "LiberationMono"));
}

TEST(FontMatch, AnAbsentFaceWithAFixedPitchRequestGetsAMonospaceFace) {
    for (const char* face : {"No Such Face Anywhere", "", "DejaVu Sans Mono"}) {
        CFontMatch match;
        ASSERT_TRUE(MatchPrinterFont(Logical(face), &match)) << face;
        EXPECT_TRUE(match.monospace) << face << " gave " << match.family;
        EXPECT_FALSE(match.file.empty());
    }
    // Without the fixed-pitch request an absent face gets some face all the same.
    CFontMatch any;
    ASSERT_TRUE(
        MatchPrinterFont(Logical("No Such Face Anywhere", FW_NORMAL, VARIABLE_PITCH), &any));
    EXPECT_FALSE(any.family.empty());
    // A face that is there is taken as it is, even when it is not fixed-pitch.
    CFontMatch named;
    ASSERT_TRUE(MatchPrinterFont(Logical("DejaVu Sans"), &named));
    EXPECT_EQ(named.family, "DejaVu Sans");
    EXPECT_FALSE(named.monospace);
}

TEST(FontMatch, BoldTakesTheBoldFace) {
    CFontMatch regular, bold;
    ASSERT_TRUE(MatchPrinterFont(Logical("Courier New", FW_NORMAL), &regular));
    ASSERT_TRUE(MatchPrinterFont(Logical("Courier New", FW_BOLD), &bold));
    EXPECT_FALSE(regular.bold);
    EXPECT_TRUE(bold.bold);
    EXPECT_NE(regular.file, bold.file);
    CFontMatch demi;
    ASSERT_TRUE(MatchPrinterFont(Logical("Courier New", 600), &demi));
    EXPECT_TRUE(demi.bold);
    CFontMatch medium;
    ASSERT_TRUE(MatchPrinterFont(Logical("Courier New", 500), &medium));
    EXPECT_FALSE(medium.bold);

    CPdfPage page;
    CFont normalFont = MakeFont("Courier New", 100, 50, FW_NORMAL);
    CFont boldFont = MakeFont("Courier New", 100, 50, FW_BOLD);
    SelectObject(page.Dc(), normalFont.Get());
    page.Draw("MMMMMMMMMM", 600, 600);
    SelectObject(page.Dc(), boldFont.Get());
    page.Draw("MMMMMMMMMM", 600, 800);
    std::string pdf = page.Finish();
    std::vector<std::string> fonts = PdfFonts(pdf);
    EXPECT_TRUE(Contains(fonts, "LiberationMono")) << testing::PrintToString(fonts);
    EXPECT_TRUE(Contains(fonts, "LiberationMono-Bold")) << testing::PrintToString(fonts);

    // Bold puts more ink on the paper for the same characters in the same cells.
    CGreyImage image;
    ASSERT_TRUE(RenderPdf(pdf, 150, 150, 150, 125, 75, &image)); // units 600..1100, 600..900
    auto ink = [&](int top) { return image.DarkPixels(0, top, image.width, top + 25); };
    EXPECT_GT(ink(50), ink(0) * 5 / 4);
}

// A family without a bold face is made bold by the writer, and only where bold was asked for:
// the regular text beside it stays as it was.
TEST(FontMatch, AFamilyWithoutBoldIsEmboldenedOnlyWhereAskedFor) {
    std::string family;
    std::istringstream families(
        testsupport::RunCommand({"fc-list", ":scalable=true", "family"}).out);
    for (std::string line; family.empty() && std::getline(families, line);) {
        line = line.substr(0, line.find(','));
        CFontMatch match;
        if (!line.empty() &&
            MatchPrinterFont(Logical(line.c_str(), FW_BOLD, VARIABLE_PITCH), &match) &&
            match.syntheticBold && match.family == line)
            family = line;
    }
    if (family.empty())
        GTEST_SKIP() << "every installed family has a bold face";

    CPdfPage page;
    CFont normalFont = MakeFont(family.c_str(), 100, 50, FW_NORMAL, VARIABLE_PITCH);
    CFont boldFont = MakeFont(family.c_str(), 100, 50, FW_BOLD, VARIABLE_PITCH);
    SelectObject(page.Dc(), normalFont.Get());
    page.Draw("MMMMMMMMMM", 600, 600);
    SelectObject(page.Dc(), boldFont.Get());
    page.Draw("MMMMMMMMMM", 600, 800);
    std::string pdf = page.Finish();
    // One face, so one font in the document: the bold line is the same glyphs stroked.
    EXPECT_EQ(PdfFonts(pdf).size(), 1u) << family;
    CGreyImage image;
    ASSERT_TRUE(RenderPdf(pdf, 150, 150, 150, 125, 75, &image));
    auto ink = [&](int top) { return image.DarkPixels(0, top, image.width, top + 25); };
    EXPECT_GT(ink(50), ink(0) * 5 / 4) << family;
}

TEST(FontSize, APositiveHeightIsTheCharacterCell) {
    CDc ic(CreateIC("PDF", "PDF", "", nullptr));
    for (const char* face : {"Courier New", "DejaVu Sans Mono", "DejaVu Serif"}) {
        for (int16_t height : {int16_t(17), int16_t(100), int16_t(333)}) {
            CFont font = MakeFont(face, height, 0);
            SelectObject(ic.get(), font.Get());
            POINT size{};
            GetTextExtentPoint(ic.get(), "Xg", 2, &size);
            EXPECT_EQ(size.y, height) << face;
            RECT rect{0, 0, 100, 100};
            EXPECT_EQ(DrawText(ic.get(), "Xg", -1, &rect, DT_SINGLELINE), height) << face;
            SelectObject(ic.get(), nullptr);
        }
    }
    // A negative height is the em: the cell is larger than the em.
    CFont em = MakeFont("Courier New", -100, 0);
    SelectObject(ic.get(), em.Get());
    POINT size{};
    GetTextExtentPoint(ic.get(), "X", 1, &size);
    EXPECT_GT(size.y, 100);
    SelectObject(ic.get(), nullptr);

    // In the PDF: the words of a 150-unit font span 150 units from top to bottom, and
    // begin at the top of the rectangle.
    CPdfPage page;
    CFont font = MakeFont("Courier New", 150, 0);
    SelectObject(page.Dc(), font.Get());
    page.Draw("cell", 600, 1200);
    std::vector<CWord> words = PdfWords(page.Finish());
    ASSERT_EQ(words.size(), 1u);
    const int resolution = 600;
    EXPECT_NEAR(ToUnits(words[0].yMax - words[0].yMin, resolution), 150, 1.0);
    EXPECT_NEAR(ToUnits(words[0].yMin, resolution), 1200, 1.0);
}

// A width makes every character advance exactly that much, whatever the face's own
// proportions: a line of N characters spans N times the width.
TEST(FontWidth, ALineOfNCharactersSpansNTimesTheWidth) {
    struct CCase {
        const char* face;
        BYTE pitch;
        int16_t width;
    };
    const CCase cases[] = {
        {"Courier New", FIXED_PITCH, 23},      {"Courier New", FIXED_PITCH, 47},
        {"DejaVu Sans Mono", FIXED_PITCH, 37}, {"No Such Face", FIXED_PITCH, 29},
        {"DejaVu Sans", VARIABLE_PITCH, 31},   {"DejaVu Serif", VARIABLE_PITCH, 53},
    };
    // A wide and a narrow character by turns, each a word of its own, so that pdftotext
    // reports where each one starts.
    std::string line;
    for (int i = 0; i < 20; ++i)
        line += i ? " W i" : "W i";
    const double count = double(line.size());
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " width " + std::to_string(c.width));
        CPdfPage page;
        CFont font = MakeFont(c.face, 120, c.width, FW_NORMAL, c.pitch);
        SelectObject(page.Dc(), font.Get());
        const int16_t left = 300;
        const int16_t right = 4800;
        page.Draw(line, left, 600, 0, right);
        page.Draw(line, left, 900, DT_RIGHT, right);
        POINT extent{};
        GetTextExtentPoint(page.Dc(), line.c_str(), -1, &extent);
        EXPECT_EQ(extent.x, count * c.width);
        CFontMatch match;
        const bool monospace =
            MatchPrinterFont(Logical(c.face, FW_NORMAL, c.pitch), &match) && match.monospace;
        std::vector<CWord> words = PdfWords(page.Finish());
        ASSERT_EQ(words.size(), 80u);
        const int r = 600;
        // Left-aligned: every character in its column, the first at the left edge.
        for (size_t k = 0; k < 40; ++k)
            EXPECT_NEAR(ToUnits(words[k].xMin, r), left + 2.0 * double(k) * c.width, 1.0) << k;
        // Right-aligned: the line begins N widths before the right edge.
        EXPECT_NEAR(ToUnits(words[40].xMin, r), right - count * c.width, 1.0);
        EXPECT_NEAR(ToUnits(words[79].xMin, r), right - c.width, 1.0);
        if (monospace) {
            // A fixed-pitch face's own advance is scaled to the width: the line ends there.
            EXPECT_NEAR(ToUnits(words[39].xMax - words[0].xMin, r), count * c.width, 1.0);
        }
    }
}

TEST(FontWidth, WidthZeroKeepsTheFacesOwnProportions) {
    CDc ic(CreateIC("PDF", "PDF", "", nullptr));
    CFont mono = MakeFont("Courier New", 120, 0);
    SelectObject(ic.get(), mono.Get());
    POINT narrow{}, wide{};
    GetTextExtentPoint(ic.get(), "iiii", -1, &narrow);
    GetTextExtentPoint(ic.get(), "WWWW", -1, &wide);
    EXPECT_EQ(narrow.x, wide.x);
    // Liberation Mono advances 1229 of its 2048 units: 0.6 em, and the em of a 120 cell
    // is 120 * 2048 / 2320.
    EXPECT_NEAR(narrow.x, 4 * 0.6 * 120 * 2048 / 2320, 1.0);

    CFont proportional = MakeFont("DejaVu Sans", 120, 0, FW_NORMAL, VARIABLE_PITCH);
    SelectObject(ic.get(), proportional.Get());
    GetTextExtentPoint(ic.get(), "iiii", -1, &narrow);
    GetTextExtentPoint(ic.get(), "WWWW", -1, &wide);
    EXPECT_LT(narrow.x * 2, wide.x);
    SelectObject(ic.get(), nullptr);
}

TEST(FontCache, EachLogicalFontIsMadeOnceAndKept) {
    CPdfPage page;
    CFont font = MakeFont("Courier New", 60, 30);
    EXPECT_EQ(font.Get()->realization, nullptr);
    SelectObject(page.Dc(), font.Get());
    page.Draw("first line", 600, 600);
    const CFontRealization* made = font.Get()->realization.get();
    ASSERT_NE(made, nullptr);
    for (int16_t y = 700; y < 7000; y += 60)
        page.Draw("another line", 600, y);
    EXPECT_EQ(font.Get()->realization.get(), made);
    page.Finish();
}

// The fonts of a run's jobs are matched and measured once and kept: a font made again
// is the same as the first, and one that differs in size, weight or slant is not taken
// for it.
TEST(FontCache, AFontMadeAgainIsTheSameAndADifferentOneIsNotTakenForIt) {
    struct CMade {
        CFontMatch match;
        std::array<CGlyphInk, 256> ink;
    };
    auto make = [](LOGFONT logical) {
        std::unique_ptr<CPrinterFont> font = CPrinterFont::Create(logical, 600);
        CMade made{};
        if (!font)
            return made;
        made.match = font->Match();
        for (int c = 0; c < 256; ++c)
            made.ink[c] = font->Ink(BYTE(c));
        return made;
    };
    auto sameInk = [](const CMade& a, const CMade& b) {
        for (int c = 0; c < 256; ++c)
            if (a.ink[c].left != b.ink[c].left || a.ink[c].right != b.ink[c].right ||
                a.ink[c].top != b.ink[c].top || a.ink[c].bottom != b.ink[c].bottom)
                return false;
        return true;
    };
    const LOGFONT plain = Logical("Courier New");
    const CMade first = make(plain), again = make(plain);
    ASSERT_EQ(first.match.family, "Liberation Mono");
    EXPECT_EQ(again.match.file, first.match.file);
    EXPECT_TRUE(sameInk(first, again));
    EXPECT_GT(first.ink['M'].right, first.ink['M'].left);

    LOGFONT taller = plain;
    taller.lfHeight = 200;
    const CMade big = make(taller);
    EXPECT_DOUBLE_EQ(big.ink['M'].right - big.ink['M'].left,
                     2 * (first.ink['M'].right - first.ink['M'].left));
    LOGFONT bold = plain;
    bold.lfWeight = FW_BOLD;
    const CMade heavy = make(bold);
    EXPECT_NE(heavy.match.file, first.match.file);
    EXPECT_TRUE(heavy.match.bold);
    LOGFONT italic = plain;
    italic.lfItalic = 1;
    const CMade slanted = make(italic);
    EXPECT_TRUE(slanted.match.file != first.match.file || slanted.match.syntheticItalic);
    EXPECT_FALSE(sameInk(slanted, first));
    // And the first again, after the others: still itself.
    EXPECT_TRUE(sameInk(make(plain), first));
}

// The font objects of a run's jobs that ask for the same font share its realization; a
// font that differs in anything it is made from has one of its own.
TEST(FontCache, ObjectsOfOneFontShareARealizationAndOtherFontsDoNot) {
    auto realize = [](const LOGFONT& logical, int16_t unitsPerInch) {
        CFontObject object;
        object.logFont = logical;
        CPrinterFont* font = RealizePrinterFont(&object, unitsPerInch);
        // Kept while another object holds it, as the next job's font would.
        return std::make_pair(font, std::move(object.realization));
    };
    const LOGFONT plain = Logical("Courier New");
    auto [first, held] = realize(plain, 600);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(realize(plain, 600).first, first);
    // A height of 0 takes its size from the device; any other does not.
    EXPECT_EQ(realize(plain, 300).first, first);
    LOGFONT deviceSize = plain;
    deviceSize.lfHeight = 0;
    auto [at600, held600] = realize(deviceSize, 600);
    EXPECT_EQ(realize(deviceSize, 600).first, at600);
    EXPECT_NE(realize(deviceSize, 300).first, at600);

    struct CCase {
        const char* what;
        void (*change)(LOGFONT&);
    };
    const CCase cases[] = {
        {"height", [](LOGFONT& f) { f.lfHeight = 101; }},
        {"width", [](LOGFONT& f) { f.lfWidth = 40; }},
        {"weight", [](LOGFONT& f) { f.lfWeight = FW_BOLD; }},
        {"italic", [](LOGFONT& f) { f.lfItalic = 1; }},
        {"pitch", [](LOGFONT& f) { f.lfPitchAndFamily = VARIABLE_PITCH; }},
        {"face", [](LOGFONT& f) { std::strncpy(f.lfFaceName, "DejaVu Sans Mono", LF_FACESIZE); }},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        LOGFONT other = plain;
        c.change(other);
        auto [font, holding] = realize(other, 600);
        ASSERT_NE(font, nullptr);
        EXPECT_NE(font, first);
        EXPECT_EQ(realize(other, 600).first, font);
    }
    EXPECT_EQ(realize(plain, 600).first, first);
}

namespace {

TEST(FontFallback, EachCharacterGetsAFaceThatHasItOnItsColumns) {
    LOGFONT logical = Logical("Courier New");
    logical.lfWidth = 40; // a cell 40 units wide, as the engine asks for
    std::unique_ptr<CPrinterFont> font = CPrinterFont::Create(logical, 300);
    ASSERT_TRUE(font);
    ASSERT_EQ(font->Match().family, "Liberation Mono");

    const CGlyphChoice& latin = font->GlyphFor(U'é');
    EXPECT_EQ(latin.face, &font->OwnFace());
    EXPECT_NE(latin.glyph, 0u);
    EXPECT_EQ(latin.columns, 1);
    EXPECT_DOUBLE_EQ(latin.advance, 40);

    // Liberation Mono has no CJK: a fallback face from fontconfig, two columns wide and
    // scaled to the same cell height.
    const CGlyphChoice& wide = font->GlyphFor(U'漢');
    ASSERT_TRUE(wide.face);
    EXPECT_NE(wide.face, &font->OwnFace());
    EXPECT_NE(wide.face->match.family.find("CJK"), std::string::npos) << wide.face->match.family;
    EXPECT_NE(wide.glyph, 0u);
    EXPECT_EQ(wide.columns, 2);
    EXPECT_DOUBLE_EQ(wide.advance, 80);
    EXPECT_TRUE(wide.ink.inked);
    EXPECT_LE(wide.ink.bottom - wide.ink.top, font->Height() * 1.01);
    EXPECT_EQ(&font->GlyphFor(U'漢'), &wide) << "chosen once";
    EXPECT_EQ(font->GlyphFor(U'字').face, wide.face) << "one face for the script";

    // A combining mark takes no column; a character in no face shows the missing-glyph box
    // of the font's own face; one of no width in no face is left out.
    const CGlyphChoice& accent = font->GlyphFor(0x0301);
    EXPECT_EQ(accent.columns, 0);
    EXPECT_DOUBLE_EQ(accent.advance, 0);
    const CGlyphChoice& unassigned = font->GlyphFor(0x10FFFD); // private use, plane 16
    EXPECT_EQ(unassigned.face, &font->OwnFace());
    EXPECT_EQ(unassigned.glyph, 0u);
    EXPECT_EQ(unassigned.columns, 1);
    EXPECT_TRUE(unassigned.ink.inked);
    // Control characters are spaces, as in ANSI text.
    const CGlyphChoice& control = font->GlyphFor(U'\t');
    EXPECT_EQ(control.glyph, font->Glyph(' '));
    EXPECT_FALSE(control.ink.inked);
}

// Characters found again come back as they were first chosen, whichever part of the code
// space they are in: those that share their low byte on other pages of the BMP, and
// those past it, do not take each other's choice.
TEST(FontFallback, EachCharacterIsFoundAgainAsItWasChosen) {
    LOGFONT logical = Logical("Courier New");
    logical.lfWidth = 40;
    std::unique_ptr<CPrinterFont> font = CPrinterFont::Create(logical, 300);
    ASSERT_TRUE(font);
    const char32_t characters[] = {U'A',   0x0141, 0x0441, 0x3041,  0xFF41,   0x1F641, 0x0000,
                                   0x00FF, 0x0100, 0xFFFF, 0x10000, 0x10FFFF, 0x0301};
    std::vector<const CGlyphChoice*> first;
    for (char32_t c : characters)
        first.push_back(&font->GlyphFor(c));
    for (size_t i = 0; i < std::size(characters); ++i) {
        const char32_t c = characters[i];
        EXPECT_EQ(&font->GlyphFor(c), first[i]) << std::hex << uint32_t(c);
        // A font that chooses it alone chooses the same.
        std::unique_ptr<CPrinterFont> fresh = CPrinterFont::Create(logical, 300);
        const CGlyphChoice& alone = fresh->GlyphFor(c);
        EXPECT_EQ(first[i]->glyph, alone.glyph) << std::hex << uint32_t(c);
        EXPECT_EQ(first[i]->columns, alone.columns) << std::hex << uint32_t(c);
        EXPECT_EQ(first[i]->alone, alone.alone) << std::hex << uint32_t(c);
        EXPECT_EQ(first[i]->face != nullptr, alone.face != nullptr) << std::hex << uint32_t(c);
        if (first[i]->face && alone.face) {
            EXPECT_EQ(first[i]->face->match.file, alone.face->match.file)
                << std::hex << uint32_t(c);
        }
    }
    EXPECT_NE(font->GlyphFor(U'A').glyph, font->GlyphFor(0x0141).glyph);
    EXPECT_FALSE(font->GlyphFor(0x0301).alone) << "a combining mark belongs to its letter";
}

// The engine's kind of text font on the page: Courier New in cells 40 units wide; Unicode
// text drawn with it from (x, y).
CFont SelectCellFont(CPdfPage& page) {
    LOGFONT logical = Logical("Courier New");
    logical.lfWidth = 40;
    CFont font(CreateFontIndirect(&logical));
    SelectObject(page.Dc(), font.Get());
    return font;
}

void DrawWide(CPdfPage& page, const std::wstring& text, int16_t x, int16_t y) {
    RECT rect{x, y, 4000, int16_t(y + 100)};
    DrawTextW(page.Dc(), text.c_str(), -1, &rect, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
}

TEST(FontFallback, UnicodeTextPrintsItsCharactersWithTheFallbackFaceEmbedded) {
    CPdfPage page;
    CFont font = SelectCellFont(page);
    const std::wstring text = L"Ωμέγα Жук 日本 ok";
    DrawWide(page, text, 100, 100);
    POINT size{};
    ASSERT_TRUE(GetTextExtentPointW(page.Dc(), text.c_str(), -1, &size));
    EXPECT_EQ(size.x, 40 * (15 + 2)) << "two wide characters";
    std::string pdf = page.Finish();
    EXPECT_NE(testsupport::PdfText(pdf).find("Ωμέγα Жук 日本 ok"), std::string::npos)
        << testsupport::PdfText(pdf);
    bool cjk = false;
    for (const std::string& name : PdfFonts(pdf))
        cjk = cjk || name.find("CJK") != std::string::npos;
    EXPECT_TRUE(cjk);
    std::vector<CWord> words = PdfWords(pdf);
    ASSERT_FALSE(words.empty());
    const double column = 40 * 72.0 / page.Resolution();
    const double left = 100 * 72.0 / page.Resolution();
    EXPECT_NEAR(words.back().xMin, left + 15 * column, column / 4) << words.back().text;
}

// A line whose characters fall in several faces (the font's own, the CJK fallback) keeps
// every character on its own cells, a wide one on two, in a fixed-pitch face and in a
// proportional one set to columns alike; each copies out as itself.
TEST(FontFallback, ALineInSeveralFacesKeepsEachCharacterOnItsCells) {
    const std::string utf8 = "ab日本cdΩ漢字xЖé本q";
    const std::wstring text = Utf8ToWide(utf8);
    const struct {
        const char* face;
        BYTE pitch;
        int16_t width;
    } cases[] = {{"Courier New", FIXED_PITCH, 40}, {"DejaVu Sans", VARIABLE_PITCH, 37}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        CPdfPage page;
        CFont font = MakeFont(c.face, 80, c.width, FW_NORMAL, c.pitch);
        SelectObject(page.Dc(), font.Get());
        DrawWide(page, text, 300, 300);
        const std::string pdf = page.Finish();
        EXPECT_NE(testsupport::PdfText(pdf).find(utf8), std::string::npos)
            << testsupport::PdfText(pdf);
        const std::vector<CStyledChar> chars = PdfStyledChars(pdf);
        ASSERT_EQ(chars.size(), text.size());
        const double unit = 72.0 / page.Resolution();
        int column = 0;
        for (size_t k = 0; k < text.size(); ++k) {
            const int columns = CharColumns(char32_t(text[k]));
            const double cell = 300 + column * c.width;
            // A glyph narrower than its cells may sit inside them, never outside.
            EXPECT_GE(chars[k].x / unit, cell - 0.5) << k << " " << chars[k].text;
            EXPECT_LE(chars[k].x / unit, cell + (columns - 1) * c.width * 0.5 + 0.5)
                << k << " " << chars[k].text;
            column += columns;
        }
    }
}

// An empty line of Unicode text among others draws nothing and takes nothing from them,
// in a monospaced font and in a proportional one, whose lines are placed otherwise.
TEST(FontFallback, AnEmptyLineAmongOthersDrawsNothing) {
    const struct {
        const char* face;
        BYTE pitch;
        int16_t width;
    } cases[] = {{"Courier New", FIXED_PITCH, 40}, {"DejaVu Sans", VARIABLE_PITCH, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        CPdfPage page;
        CFont font = MakeFont(c.face, 80, c.width, FW_NORMAL, c.pitch);
        SelectObject(page.Dc(), font.Get());
        DrawWide(page, L"Grüße 日本", 300, 300);
        DrawWide(page, L"", 300, 400);
        DrawWide(page, L"Ωμέγα", 300, 500);
        const std::string pdf = page.Finish();
        EXPECT_EQ(testsupport::RunCommand({"qpdf", "--check", pdf}).status, 0);
        const std::string text = testsupport::PdfText(pdf);
        EXPECT_NE(text.find("Grüße 日本"), std::string::npos) << text;
        EXPECT_NE(text.find("Ωμέγα"), std::string::npos) << text;
        EXPECT_EQ(PdfStyledChars(pdf).size(), 13u);
    }
}

// Readers leave glyph 0 out; the box must show all the same, and the character copy out.
TEST(FontFallback, ACharacterNoFaceHasShowsTheMissingGlyphBox) {
    CPdfPage page;
    CFont font = SelectCellFont(page);
    DrawWide(page, L"a\U0010FFFDb", 600, 600);
    std::string pdf = page.Finish();
    EXPECT_NE(testsupport::PdfText(pdf).find("a\U0010FFFDb"), std::string::npos);
    // At 600 units per inch and 150 dpi a device unit is a quarter pixel: the cell of each
    // character is 10 pixels wide, from pixel 150.
    CGreyImage image;
    ASSERT_TRUE(RenderPdf(pdf, 150, 150, 130, 60, 60, &image));
    const int column = 10;
    EXPECT_GT(image.DarkPixels(0, 0, column, image.height), 10) << "a";
    EXPECT_GT(image.DarkPixels(column, 0, 2 * column, image.height), 10) << "the box";
    EXPECT_GT(image.DarkPixels(2 * column, 0, 3 * column, image.height), 10) << "b";
}

// A sheet finds a face it was given again by where the font keeps it, but only while no
// printer font has gone: a font made after one has gone may keep another face there.
TEST(SheetFaces, AFaceGivenWhereAGoneFontKeptOneIsLookedAtAgain) {
    CSheet sheet;
    std::unique_ptr<CPrinterFont> small = CPrinterFont::Create(Logical("Courier New"), 600);
    ASSERT_TRUE(small);
    const uint32_t first = sheet.FaceIndex(small->OwnFace());
    EXPECT_EQ(sheet.FaceIndex(small->OwnFace()), first);
    const double smallScale = small->OwnFace().scaleY;
    small.reset();
    LOGFONT twice = Logical("Courier New");
    twice.lfHeight *= 2;
    std::unique_ptr<CPrinterFont> large = CPrinterFont::Create(twice, 600);
    ASSERT_TRUE(large);
    const uint32_t second = sheet.FaceIndex(large->OwnFace());
    EXPECT_NE(second, first);
    ASSERT_LT(second, sheet.faces.size());
    EXPECT_EQ(sheet.faces[second].scaleY, large->OwnFace().scaleY);
    EXPECT_EQ(sheet.faces[first].scaleY, smallScale);
    EXPECT_EQ(sheet.FaceIndex(large->OwnFace()), second);
}

} // namespace
