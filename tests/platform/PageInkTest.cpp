// The printer context leaves out paint nobody could see and shows consecutive lines
// together. Read back from the PDF, nothing may change for it: every glyph's ink lies in
// the box the font reports, the paper white of an opaque background still covers what
// was drawn beneath it, and lines keep their fonts, colours, order and clipping.
#include "platform/print/DeviceContext.h"
#include "platform/print/Gdi.h"
#include "platform/print/internal/PrinterFonts.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace printtest;

namespace {

constexpr UINT LINE = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
constexpr int RESOLUTION = 600; // pdftoppm at 600 dpi gives one pixel per device unit

LOGFONT Logical(const char* face, int16_t height, int16_t width, int16_t weight, BYTE italic,
                BYTE pitch) {
    LOGFONT font{};
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfWeight = weight;
    font.lfItalic = italic;
    font.lfPitchAndFamily = pitch;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return font;
}

// One page on the PDF driver; Render ends the document and reads part of the page back.
class CPage {
public:
    CPage() : m_dc(CreateDC("PDF", "PDF", m_home.Path().c_str(), nullptr)) {
        DOCINFO info{sizeof(DOCINFO), "Quorvel: ink.txt", nullptr};
        EXPECT_GT(StartDoc(m_dc.get(), &info), 0);
        EXPECT_GT(StartPage(m_dc.get()), 0);
    }
    ~CPage() { SelectObject(m_dc.get(), nullptr); }
    HDC Dc() const { return m_dc.get(); }
    void Draw(const std::string& text, int16_t x, int16_t y, int16_t height = 100) {
        RECT rect{x, y, int16_t(x + 2000), int16_t(y + height)};
        DrawText(m_dc.get(), text.data(), int16_t(text.size()), &rect, LINE);
    }
    void Draw(const std::wstring& text, int16_t x, int16_t y) {
        RECT rect{x, y, int16_t(x + 2000), int16_t(y + 100)};
        DrawTextW(m_dc.get(), text.data(), int16_t(text.size()), &rect, LINE);
    }
    std::string Finish() {
        if (m_finished.empty()) {
            EXPECT_GT(EndPage(m_dc.get()), 0);
            EXPECT_GT(EndDoc(m_dc.get()), 0);
            m_finished = m_home.File("ink.txt.pdf");
        }
        return m_finished;
    }
    CGreyImage Render(int x, int y, int width, int height) {
        CGreyImage image;
        EXPECT_TRUE(RenderPdf(Finish(), RESOLUTION, x, y, width, height, &image));
        return image;
    }

private:
    testsupport::TempWindowsDir m_home;
    CDc m_dc;
    std::string m_finished;
};

// Pixels of the image in [left, right) x [top, bottom) darker than paper.
int InkIn(const CGreyImage& image, int left, int top, int right, int bottom, int below = 250) {
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.width); ++x)
            count += image.At(x, y) < below;
    return count;
}

int Darkest(const CGreyImage& image, int left, int top, int right, int bottom) {
    int darkest = 255;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.width); ++x)
            darkest = std::min<int>(darkest, image.At(x, y));
    return darkest;
}

// A family of the system that lacks a face of the weight or slant asked for, so that the
// font gets it synthetically; empty when every family has one.
std::string FamilyWithout(int16_t weight, BYTE italic) {
    std::istringstream families(
        testsupport::RunCommand({"fc-list", ":scalable=true", "family"}).out);
    for (std::string line; std::getline(families, line);) {
        line = line.substr(0, line.find(','));
        CFontMatch match;
        if (line.empty() || line.size() >= LF_FACESIZE ||
            !MatchPrinterFont(Logical(line.c_str(), 100, 0, weight, italic, VARIABLE_PITCH),
                              &match) ||
            match.family != line)
            continue;
        if ((weight >= FW_BOLD && match.syntheticBold) || (italic && match.syntheticItalic))
            return line;
    }
    return {};
}

} // namespace

// Every byte's glyph is drawn in a grid; no pixel it darkens may lie outside the box the
// font reports for it, give or take the two units the context keeps paper white off ink. The boxes
// must also be the glyphs' own: a full stop's is far smaller than its cell.
TEST(GlyphInk, EveryPixelAGlyphDarkensLiesInItsBox) {
    struct CCase {
        std::string face;
        int16_t width;
        int16_t weight;
        BYTE italic;
        BYTE pitch;
    };
    std::vector<CCase> cases = {
        {"Courier New", 50, FW_NORMAL, 0, FIXED_PITCH},
        {"Courier New", 50, FW_BOLD, 0, FIXED_PITCH},
        {"Courier New", 70, FW_NORMAL, 1, FIXED_PITCH},
        {"DejaVu Sans", 0, FW_NORMAL, 0, VARIABLE_PITCH},
    };
    if (std::string family = FamilyWithout(FW_BOLD, 0); !family.empty())
        cases.push_back({family, 0, FW_BOLD, 0, VARIABLE_PITCH});
    if (std::string family = FamilyWithout(FW_NORMAL, 1); !family.empty())
        cases.push_back({family, 0, FW_NORMAL, 1, VARIABLE_PITCH});

    constexpr int16_t kHeight = 100;
    constexpr int kPitch = 240; // grid spacing in device units, room for the widest glyph
    constexpr int kLeft = 300;
    constexpr int kTop = 300;
    // The paper white a context leaves out keeps two units off every box: the reader's
    // smoothing and the embedded outline's own rounding must stay within them.
    constexpr int kSlack = 2;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.face + (c.weight >= FW_BOLD ? " bold" : "") + (c.italic ? " italic" : ""));
        LOGFONT logical = Logical(c.face.c_str(), kHeight, c.width, c.weight, c.italic, c.pitch);
        std::unique_ptr<CPrinterFont> font = CPrinterFont::Create(logical, RESOLUTION);
        ASSERT_NE(font, nullptr);
        CPage page;
        CFont drawn(CreateFontIndirect(&logical));
        SelectObject(page.Dc(), drawn.Get());
        SetBkMode(page.Dc(), TRANSPARENT);
        for (int c8 = 0x21; c8 <= 0xFF; ++c8) {
            const int k = c8 - 0x21;
            page.Draw(std::string(1, char(c8)), int16_t(kLeft + k % 16 * kPitch),
                      int16_t(kTop + k / 16 * kPitch), kHeight);
        }
        CGreyImage image = page.Render(0, 0, kLeft + 17 * kPitch, kTop + 15 * kPitch);
        ASSERT_GT(image.width, 0);
        for (int c8 = 0x21; c8 <= 0xFF; ++c8) {
            const int k = c8 - 0x21;
            const double x = kLeft + k % 16 * kPitch;
            const double baseline = kTop + k / 16 * kPitch + font->Ascent();
            const CGlyphInk& ink = font->Ink(BYTE(c8));
            // The glyph's own square of the grid, its cell in the middle.
            const int left = int(x) - 50;
            const int top = kTop + k / 16 * kPitch - 30;
            const int right = left + kPitch;
            const int bottom = top + kPitch;
            if (!ink.inked) {
                EXPECT_EQ(InkIn(image, left, top, right, bottom), 0) << "byte " << c8;
                continue;
            }
            // The box, within the glyph's square.
            const int boxLeft = std::max(left, int(std::floor(x + ink.left)) - kSlack);
            const int boxTop = std::max(top, int(std::floor(baseline + ink.top)) - kSlack);
            const int boxRight = std::min(right, int(std::ceil(x + ink.right)) + kSlack);
            const int boxBottom = std::min(bottom, int(std::ceil(baseline + ink.bottom)) + kSlack);
            const int all = InkIn(image, left, top, right, bottom);
            // A missing glyph is the output surface's own; it may draw nothing.
            if (font->Glyph(BYTE(c8)) != 0) {
                EXPECT_GT(all, 0) << "byte " << c8;
            }
            EXPECT_EQ(InkIn(image, boxLeft, boxTop, boxRight, boxBottom), all) << "byte " << c8;
        }
        const CGlyphInk& stop = font->Ink('.');
        EXPECT_LT(stop.bottom - stop.top, font->Height() / 3);
        EXPECT_LT(stop.right - stop.left, font->Height() / 3);
    }
}

// Where an opaque background lies over ink drawn before, the ink under it turns white as
// ever, whether the ink came from text, a frame or a fill; the rest of it stays.
TEST(PaperWhite, AnOpaqueBackgroundStillCoversWhatLiesBeneath) {
    CPage page;
    CFont font = MakeFont("Courier New", 100, 50);
    SelectObject(page.Dc(), font.Get());
    CBrush black(CreateSolidBrush(RGB(0, 0, 0)));
    CBrush white(CreateSolidBrush(RGB(255, 255, 255)));

    // Descenders of a line reaching into the cell of blanks drawn below it.
    page.Draw("gjpqy", 600, 600);
    page.Draw("     ", 600, 660);
    // A frame whose left side runs under a cell of blanks.
    RECT frame{600, 900, 1100, 1000};
    FrameRect(page.Dc(), &frame, black.Get());
    page.Draw("     ", 500, 930);
    // Text whitened by a white fill over its left half.
    page.Draw("MMMM", 600, 1200);
    RECT fill{600, 1200, 700, 1300};
    FillRect(page.Dc(), &fill, white.Get());
    // A long run on a line, then blanks on the same line over its end, as a heading's
    // date runs over a long file name.
    page.Draw("WWWWWWWWWW", 600, 1500);
    page.Draw("    ", 900, 1500);

    CGreyImage image = page.Render(0, 0, 1400, 1700);
    // Descenders below y 660 are gone; their bowls above it stay.
    EXPECT_EQ(InkIn(image, 600, 660, 850, 760), 0);
    EXPECT_GT(InkIn(image, 600, 620, 850, 655), 100);
    // The frame's left side under the blanks' cell (y 930 to 1030) is white, above it not.
    EXPECT_EQ(InkIn(image, 595, 930, 606, 1000), 0);
    EXPECT_GT(InkIn(image, 595, 905, 606, 925, 128), 15);
    EXPECT_GT(InkIn(image, 1095, 930, 1106, 995, 128), 60); // the right side is untouched
    // The fill's half of the M's is white, the other half is not.
    EXPECT_EQ(InkIn(image, 600, 1200, 700, 1300), 0);
    EXPECT_GT(InkIn(image, 700, 1200, 800, 1300), 200);
    // W's before x 900 stay, those under the blanks are gone.
    EXPECT_GT(InkIn(image, 600, 1500, 895, 1600), 500);
    EXPECT_EQ(InkIn(image, 900, 1500, 1100, 1600), 0);
}

// Unicode text counts as ink over its whole line, however the line is laid out: in the
// font's own face, with a fallback face, with marks shaped over their letters, or right to
// left. Blanks drawn opaque over all but the first two cells of each line whiten them.
TEST(PaperWhite, AnOpaqueBackgroundCoversUnicodeTextOfEveryLayout) {
    const std::wstring lines[] = {
        L"\u03a9\u03bc\u03ad\u03b3\u03b1 \u00df\u00fc", // the font's own face, placed whole
        L"\u65e5\u672c\u8a9e ab",                       // a fallback face
        L"Cafe\u0301 na\u0308ive",                      // marks over their letters
        L"ab \u05e9\u05dc\u05d5\u05dd",                 // right to left
        L"\u0928\u092e\u0938\u094d\u0924\u0947",        // shaped clusters
    };
    constexpr int16_t CELL = 50;
    CPage page;
    CFont font = MakeFont("Courier New", 100, CELL);
    SelectObject(page.Dc(), font.Get());
    SetBkMode(page.Dc(), TRANSPARENT);
    for (size_t k = 0; k < std::size(lines); ++k)
        page.Draw(lines[k], 300, int16_t(300 + k * 200));
    SetBkMode(page.Dc(), OPAQUE);
    for (size_t k = 0; k < std::size(lines); ++k)
        page.Draw(std::string(12, ' '), 300 + 2 * CELL, int16_t(300 + k * 200));
    CGreyImage image = page.Render(0, 0, 1200, 1400);
    ASSERT_GT(image.width, 0);
    for (size_t k = 0; k < std::size(lines); ++k) {
        SCOPED_TRACE("line " + std::to_string(k));
        const int top = 300 + int(k) * 200;
        EXPECT_GT(InkIn(image, 300, top, 300 + 2 * CELL, top + 100), 100);
        EXPECT_EQ(InkIn(image, 300 + 2 * CELL, top, 300 + 14 * CELL, top + 100), 0);
    }
}

// Lines drawn one after the other keep their own font and colour, and other drawing
// between them keeps its place in the order: a fill after text lies over it, text after
// a fill over the fill, and a clip set after text does not cut it.
TEST(JoinedLines, KeepTheirFontsColoursOrderAndClip) {
    CPage page;
    CFont small = MakeFont("Courier New", 100, 50);
    CFont large = MakeFont("Courier New", 200, 100);
    struct CLine {
        const char* text;
        const CFont* font;
        COLORREF colour;
        int16_t top;
    };
    const CLine lines[] = {{"small", &small, RGB(0, 0, 0), 600},
                           {"large", &large, RGB(128, 128, 128), 700},
                           {"grey", &small, RGB(128, 128, 128), 900},
                           {"black", &large, RGB(0, 0, 0), 1000}};
    for (const CLine& line : lines) {
        SelectObject(page.Dc(), line.font->Get());
        SetTextColor(page.Dc(), line.colour);
        page.Draw(line.text, 600, line.top, 200);
    }
    SetTextColor(page.Dc(), RGB(0, 0, 0));
    SelectObject(page.Dc(), small.Get());
    // Text, then a grey fill over its right half, then text over the fill.
    page.Draw("MMMM", 600, 1400);
    CBrush grey(CreateSolidBrush(RGB(128, 128, 128)));
    RECT fill{700, 1400, 1000, 1500};
    FillRect(page.Dc(), &fill, grey.Get());
    SetBkMode(page.Dc(), TRANSPARENT);
    page.Draw("M", 900, 1400);
    // Text, then a clip that leaves it out, then text half inside the clip.
    const int16_t saved = SaveDC(page.Dc());
    page.Draw("MM", 600, 1700);
    IntersectClipRect(page.Dc(), 1200, 1600, 2000, 2000);
    page.Draw("MMMM", 1100, 1700);
    RestoreDC(page.Dc(), saved);

    std::vector<CWord> words = PdfWords(page.Finish());
    ASSERT_GE(words.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(words[i].text, lines[i].text);
        const double height = ToUnits(words[i].yMax - words[i].yMin, RESOLUTION);
        EXPECT_NEAR(height, lines[i].font == &small ? 100 : 200, 1.5) << lines[i].text;
    }
    CGreyImage image = page.Render(0, 0, 2000, 1900);
    for (const CLine& line : lines) {
        const int darkest = Darkest(image, 600, line.top, 1100, line.top + 100);
        if (line.colour == RGB(0, 0, 0))
            EXPECT_LT(darkest, 40) << line.text;
        else
            EXPECT_TRUE(darkest > 100 && darkest < 160) << line.text << " " << darkest;
    }
    // The M's under the fill are grey, the one drawn after it and those left of it black.
    EXPECT_NEAR(Darkest(image, 705, 1400, 800, 1500), 128, 10);
    EXPECT_LT(Darkest(image, 900, 1400, 950, 1500), 40);
    EXPECT_LT(Darkest(image, 600, 1400, 695, 1500), 40);
    // Before the clip: both M's. After it: only the part inside it.
    EXPECT_LT(Darkest(image, 600, 1700, 700, 1800), 40);
    EXPECT_EQ(InkIn(image, 1100, 1700, 1195, 1800), 0);
    EXPECT_LT(Darkest(image, 1200, 1700, 1300, 1800), 40);
}

// Lines that go from the font's own face to a fallback face and back keep each
// character's face and colour, also where a line repeats the faces of the one before in
// another colour, and after a clip has ended.
TEST(JoinedLines, KeepTheFacesAndColoursOfEachCharacter) {
    CPage page;
    CFont font = MakeFont("Courier New", 100, 50);
    SelectObject(page.Dc(), font.Get());
    const COLORREF black = RGB(0, 0, 0), grey = RGB(128, 128, 128);
    const std::wstring mixed = L"ab\u65e5\u672ccd", cjk = L"\u65e5\u672c";
    struct CLine {
        std::wstring text;
        COLORREF colour;
        enum { Free, InClip, Clipped } clip;
    };
    const CLine lines[] = {
        {mixed, black, CLine::Free},
        {mixed, grey, CLine::Free}, // the faces of the line before, in another colour
        {mixed, black, CLine::Free},
        // The fallback face inside a clip, then outside it, where the clip's end has taken
        // back the font set inside: once with a clip set on the context, once with a line
        // clipped to its rectangle.
        {cjk, black, CLine::InClip},
        {cjk, black, CLine::Free},
        {mixed, grey, CLine::Free},
        {L"ab" + cjk, grey, CLine::Clipped},
        {cjk, grey, CLine::Free},
    };
    int16_t top = 300;
    for (const CLine& line : lines) {
        SetTextColor(page.Dc(), line.colour);
        int16_t saved = 0;
        if (line.clip == CLine::InClip) {
            saved = SaveDC(page.Dc());
            IntersectClipRect(page.Dc(), 0, top, 4000, int16_t(top + 150));
        }
        RECT rect{300, top, 2300, int16_t(top + 150)};
        DrawTextW(page.Dc(), line.text.data(), int16_t(line.text.size()), &rect,
                  line.clip == CLine::Clipped ? DT_SINGLELINE | DT_NOPREFIX : LINE);
        if (line.clip == CLine::InClip)
            RestoreDC(page.Dc(), saved);
        top = int16_t(top + 200);
    }
    const std::vector<CStyledChar> chars = PdfStyledChars(page.Finish());
    size_t k = 0;
    std::string latinFont, cjkFont;
    for (size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        for (wchar_t c : lines[i].text) {
            ASSERT_LT(k, chars.size());
            const bool fallback = c >= 0x3000;
            std::string& font = fallback ? cjkFont : latinFont;
            if (font.empty())
                font = chars[k].font;
            EXPECT_EQ(chars[k].font, font) << k;
            EXPECT_EQ(chars[k].colour, lines[i].colour == black ? "#000000" : "#808080") << k;
            ++k;
        }
    }
    EXPECT_EQ(k, chars.size());
    EXPECT_NE(latinFont, cjkFont);
}
