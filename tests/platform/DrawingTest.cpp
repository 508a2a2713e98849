// What the printer context draws, read back from the PDF: text placed and aligned in its
// rectangle with the right characters, frames and fills on the right device units,
// background mode and clipping.
#include "platform/print/DeviceContext.h"
#include "platform/print/Gdi.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace printtest;

namespace {

constexpr UINT LINE = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
constexpr int RESOLUTION = 600; // the drivers' default; pdftoppm at 600 dpi gives one
                                // pixel per device unit

// One page on the PDF driver; Finish gives the file.
class CDrawingTest : public testing::Test {
protected:
    void SetUp() override {
        m_dc.reset(CreateDC("PDF", "PDF", m_home.Path().c_str(), nullptr));
        ASSERT_NE(m_dc, nullptr);
        ASSERT_EQ(GetDeviceCaps(Dc(), LOGPIXELSX), RESOLUTION);
        DOCINFO info{sizeof(DOCINFO), "Quorvel: drawing.txt", nullptr};
        ASSERT_GT(StartDoc(Dc(), &info), 0);
        ASSERT_GT(StartPage(Dc()), 0);
    }
    void TearDown() override { SelectObject(Dc(), nullptr); }

    HDC Dc() const { return m_dc.get(); }
    std::string Finish() {
        EXPECT_GT(EndPage(Dc()), 0);
        EXPECT_GT(EndDoc(Dc()), 0);
        return m_home.File("drawing.txt.pdf");
    }
    // Pixels of the page at one per device unit, for the units from (x, y).
    CGreyImage Render(int x, int y, int width, int height) {
        CGreyImage image;
        EXPECT_TRUE(RenderPdf(Finish(), RESOLUTION, x, y, width, height, &image));
        return image;
    }

    testsupport::TempWindowsDir m_home;
    CDc m_dc;
};

} // namespace

TEST_F(CDrawingTest, TextIsAlignedLeftCentredOrRightAtTheTopOfItsRectangle) {
    CFont font = MakeFont("Courier New", 100, 40);
    SelectObject(Dc(), font.Get());
    const struct {
        const char* text;
        UINT align;
        int16_t top;
    } lines[] = {{"left", 0, 600}, {"centre", DT_CENTER, 800}, {"right", DT_RIGHT, 1000}};
    for (const auto& line : lines) {
        // A rectangle taller than the font: the text stays at its top.
        RECT rect{1000, line.top, 3000, int16_t(line.top + 150)};
        EXPECT_EQ(DrawText(Dc(), line.text, -1, &rect, LINE | line.align), 100);
    }
    std::vector<CWord> words = PdfWords(Finish());
    ASSERT_EQ(words.size(), 3u);
    auto units = [](double points) { return ToUnits(points, RESOLUTION); };
    EXPECT_EQ(words[0].text, "left");
    EXPECT_NEAR(units(words[0].xMin), 1000, 1.0);
    EXPECT_NEAR(units(words[0].xMax), 1000 + 4 * 40, 1.0);
    EXPECT_EQ(words[1].text, "centre");
    EXPECT_NEAR(units((words[1].xMin + words[1].xMax) / 2), 2000, 1.0);
    EXPECT_NEAR(units(words[1].xMax - words[1].xMin), 6 * 40, 1.0);
    EXPECT_EQ(words[2].text, "right");
    EXPECT_NEAR(units(words[2].xMax), 3000, 1.0);
    EXPECT_NEAR(units(words[2].xMin), 3000 - 5 * 40, 1.0);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(units(words[i].yMin), lines[i].top, 1.0) << i;
}

TEST_F(CDrawingTest, VerticalCentringForTheScreensSingleLines) {
    CFont font = MakeFont("Courier New", 100, 40);
    SelectObject(Dc(), font.Get());
    RECT rect{1000, 1000, 3000, 1400};
    DrawText(Dc(), "middle", -1, &rect, DT_SINGLELINE | DT_NOCLIP | DT_CENTER | DT_VCENTER);
    std::vector<CWord> words = PdfWords(Finish());
    ASSERT_EQ(words.size(), 1u);
    EXPECT_NEAR(ToUnits(words[0].yMin, RESOLUTION), 1150, 1.0);
}

TEST_F(CDrawingTest, AnsiTextIsExtractedAsTheRightUnicodeCharacters) {
    CFont font = MakeFont("Courier New", 100, 50);
    SelectObject(Dc(), font.Get());
    RECT rect{600, 600, 4000, 700};
    // é £ € ß and the typographic quotes of the 0x80 row, in Windows-1252.
    DrawText(Dc(), "caf\xe9 \xa3\x31\x30 \x80\x35 Stra\xdf\x65 \x93q\x94 A&B", -1, &rect, LINE);
    std::string text = testsupport::PdfText(Finish());
    EXPECT_NE(text.find("caf\xc3\xa9 \xc2\xa3"
                        "10 \xe2\x82\xac"
                        "5 Stra\xc3\x9f"
                        "e \xe2\x80\x9cq\xe2\x80\x9d A&B"),
              std::string::npos)
        << text;
}

TEST_F(CDrawingTest, ControlBytesAndUndefinedCodesAreBlankColumns) {
    CFont font = MakeFont("Courier New", 100, 50);
    SelectObject(Dc(), font.Get());
    RECT rect{600, 600, 4000, 700};
    DrawText(Dc(),
             "A\x01"
             "B\x81"
             "C\x7f"
             "D\x9d"
             "E",
             -1, &rect, LINE);
    std::vector<CWord> words = PdfWords(Finish());
    ASSERT_EQ(words.size(), 5u);
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].text, std::string(1, char('A' + i)));
        EXPECT_NEAR(ToUnits(words[i].xMin, RESOLUTION), 600 + 2 * 50 * double(i), 1.0);
    }
}

TEST_F(CDrawingTest, WithoutNoPrefixAnAmpersandMarksTheNextCharacter) {
    CFont font = MakeFont("Courier New", 100, 50);
    SelectObject(Dc(), font.Get());
    RECT rect{600, 600, 4000, 700};
    DrawText(Dc(), "&Save && exit", -1, &rect, DT_SINGLELINE | DT_NOCLIP);
    RECT plain{600, 800, 4000, 900};
    DrawText(Dc(), "&Save", -1, &plain, LINE);
    std::string text = testsupport::PdfText(Finish());
    EXPECT_NE(text.find("Save & exit"), std::string::npos) << text;
    EXPECT_NE(text.find("&Save"), std::string::npos) << text;
}

// The frame is one unit wide along the inside of its rectangle; a fill covers the
// rectangle without its right column and bottom row.
TEST_F(CDrawingTest, FrameAndFillCoverExactlyTheirDeviceUnits) {
    CBrush black(CreateSolidBrush(RGB(0, 0, 0)));
    RECT frame{100, 100, 140, 130};
    RECT fill{200, 100, 240, 130};
    RECT thin{300, 100, 301, 130}; // one column: the frame is that column
    EXPECT_NE(FrameRect(Dc(), &frame, black.Get()), 0);
    EXPECT_NE(FillRect(Dc(), &fill, black.Get()), 0);
    FrameRect(Dc(), &thin, black.Get());
    CGreyImage image = Render(0, 0, 400, 200);
    ASSERT_EQ(image.width, 400);
    for (int y = 90; y < 140; ++y) {
        for (int x = 90; x < 150; ++x) {
            bool inside = x >= 100 && x < 140 && y >= 100 && y < 130;
            bool edge = inside && (x == 100 || x == 139 || y == 100 || y == 129);
            ASSERT_EQ(image.IsDark(x, y), edge) << "frame at " << x << "," << y;
        }
        for (int x = 190; x < 250; ++x) {
            bool inside = x >= 200 && x < 240 && y >= 100 && y < 130;
            ASSERT_EQ(image.IsDark(x, y), inside) << "fill at " << x << "," << y;
        }
        for (int x = 295; x < 305; ++x)
            ASSERT_EQ(image.IsDark(x, y), x == 300 && y >= 100 && y < 130) << x << "," << y;
    }
}

TEST_F(CDrawingTest, EmptyAndInvertedRectanglesDrawNothing) {
    CBrush black(CreateSolidBrush(RGB(0, 0, 0)));
    RECT empty{100, 100, 100, 130};
    RECT inverted{240, 130, 200, 100};
    FrameRect(Dc(), &empty, black.Get());
    FillRect(Dc(), &inverted, black.Get());
    FrameRect(Dc(), &inverted, black.Get());
    CGreyImage image = Render(0, 0, 300, 200);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            ASSERT_FALSE(image.IsDark(x, y)) << x << "," << y;
}

// An opaque background paints the text's cell white; a transparent one leaves what is
// underneath.
TEST_F(CDrawingTest, BackgroundModeDecidesWhetherTheTextCellIsPainted) {
    CBrush black(CreateSolidBrush(RGB(0, 0, 0)));
    CFont font = MakeFont("Courier New", 100, 50);
    SelectObject(Dc(), font.Get());
    RECT ground{100, 100, 1000, 400};
    FillRect(Dc(), &ground, black.Get());
    RECT opaque{200, 120, 900, 220};
    DrawText(Dc(), "__", -1, &opaque, LINE); // OPAQUE is the default
    EXPECT_EQ(SetBkMode(Dc(), TRANSPARENT), OPAQUE);
    RECT transparent{200, 260, 900, 360};
    DrawText(Dc(), "__", -1, &transparent, LINE);
    CGreyImage image = Render(0, 0, 1100, 500);
    // Near the top of each cell, where an underscore has no ink.
    EXPECT_FALSE(image.IsDark(250, 130));
    EXPECT_TRUE(image.IsDark(250, 270));
    // Beyond the two characters the ground stays black in both.
    EXPECT_TRUE(image.IsDark(320, 130));
}

TEST_F(CDrawingTest, ClippingLimitsDrawingUntilTheStateIsRestored) {
    CBrush black(CreateSolidBrush(RGB(0, 0, 0)));
    const int16_t saved = SaveDC(Dc());
    EXPECT_EQ(IntersectClipRect(Dc(), 100, 100, 200, 200), SIMPLEREGION);
    RECT big{50, 50, 250, 250};
    FillRect(Dc(), &big, black.Get());
    EXPECT_TRUE(RestoreDC(Dc(), saved));
    RECT after{300, 50, 350, 100};
    FillRect(Dc(), &after, black.Get());
    CGreyImage image = Render(0, 0, 400, 300);
    EXPECT_FALSE(image.IsDark(60, 60));
    EXPECT_FALSE(image.IsDark(220, 150));
    EXPECT_TRUE(image.IsDark(150, 150));
    EXPECT_TRUE(image.IsDark(100, 100));
    EXPECT_FALSE(image.IsDark(200, 150));
    EXPECT_TRUE(image.IsDark(320, 70));
}

TEST_F(CDrawingTest, TextIsClippedToItsRectangleUnlessNoClipIsGiven) {
    CFont font = MakeFont("Courier New", 100, 50);
    SelectObject(Dc(), font.Get());
    RECT clipped{600, 600, 700, 700}; // room for two of the four characters
    DrawText(Dc(), "WXYZ", -1, &clipped, DT_SINGLELINE);
    RECT open{600, 800, 700, 900};
    DrawText(Dc(), "WXYZ", -1, &open, LINE);
    CGreyImage image = Render(600, 600, 300, 300);
    auto inkRight = [&](int top) { return image.DarkPixels(110, top, 200, top + 100); };
    EXPECT_EQ(inkRight(0), 0);
    EXPECT_GT(inkRight(200), 100);
}

TEST_F(CDrawingTest, TextColourIsBlackByDefaultAndCanBeChanged) {
    CFont font = MakeFont("Courier New", 200, 100);
    SelectObject(Dc(), font.Get());
    RECT first{600, 600, 2000, 800};
    DrawText(Dc(), "\xdb\xdb", -1, &first, LINE);
    EXPECT_EQ(SetTextColor(Dc(), RGB(128, 128, 128)), RGB(0, 0, 0));
    RECT second{600, 900, 2000, 1100};
    DrawText(Dc(), "MMMM", -1, &second, LINE);
    CGreyImage image = Render(600, 600, 400, 500);
    int darkest = 255;
    for (int y = 300; y < 500; ++y)
        for (int x = 0; x < 400; ++x)
            darkest = std::min<int>(darkest, image.At(x, y));
    EXPECT_GT(darkest, 100); // grey, nowhere black
    EXPECT_LT(darkest, 160);
    bool black = false;
    for (int y = 0; y < 200 && !black; ++y)
        for (int x = 0; x < 400 && !black; ++x)
            black = image.At(x, y) < 40;
    EXPECT_TRUE(black);
}

TEST_F(CDrawingTest, TheContextsOwnFontDrawsWhenNoneIsSelected) {
    RECT rect{600, 600, 4000, 800};
    EXPECT_GT(DrawText(Dc(), "initial", -1, &rect, LINE), 0);
    EXPECT_NE(testsupport::PdfText(Finish()).find("initial"), std::string::npos);
}

// Every character on its own column, whatever drew the run: consecutive lines of one font,
// a line drawn in stretches of two faces, a proportional face set to columns (whose glyphs
// a reader would otherwise advance by their own widths), and the line after that.
TEST_F(CDrawingTest, EveryCharacterKeepsItsColumnAcrossLinesFacesAndWidths) {
    CFont plain = MakeFont("Courier New", 100, 50);
    CFont bold = MakeFont("Courier New", 100, 50, FW_BOLD);
    CFont serif = MakeFont("Times New Roman", 100, 50, FW_NORMAL, VARIABLE_PITCH);
    const struct {
        const CFont* font;
        int column; // where the stretch starts
        int line;
        const char* text;
    } stretches[] = {
        {&plain, 0, 0, "iiii W mm"}, {&plain, 0, 1, "mmmm W ii"}, {&plain, 0, 2, "ab "},
        {&bold, 3, 2, "cd "},        {&plain, 6, 2, "ef"},        {&serif, 0, 3, "iiii W mm"},
        {&serif, 0, 4, "WWWW i ll"}, {&plain, 0, 5, "iiii W mm"},
    };
    for (const auto& stretch : stretches) {
        SelectObject(Dc(), stretch.font->Get());
        RECT rect{int16_t(600 + 50 * stretch.column), int16_t(600 + 100 * stretch.line), 4000,
                  int16_t(700 + 100 * stretch.line)};
        DrawText(Dc(), stretch.text, -1, &rect, LINE);
    }
    std::vector<CWord> words = PdfWords(Finish());
    const struct {
        const char* text;
        int column;
        int line;
    } expected[] = {{"iiii", 0, 0},
                    {"W", 5, 0},
                    {"mm", 7, 0},
                    {"mmmm", 0, 1},
                    {"W", 5, 1},
                    {"ii", 7, 1},
                    {"ab", 0, 2},
                    {"cd", 3, 2},
                    {"ef", 6, 2},
                    // A reader parts the narrow letters of a serif face set to columns.
                    {"i", 0, 3},
                    {"i", 1, 3},
                    {"i", 2, 3},
                    {"i", 3, 3},
                    {"W", 5, 3},
                    {"mm", 7, 3},
                    {"WWWW", 0, 4},
                    {"i", 5, 4},
                    {"l", 7, 4},
                    {"l", 8, 4},
                    {"iiii", 0, 5},
                    {"W", 5, 5},
                    {"mm", 7, 5}};
    ASSERT_EQ(words.size(), std::size(expected));
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].text, expected[i].text) << i;
        EXPECT_NEAR(ToUnits(words[i].xMin, RESOLUTION), 600 + 50 * expected[i].column, 1.0) << i;
        EXPECT_NEAR(ToUnits(words[i].yMin, RESOLUTION), 600 + 100 * expected[i].line, 1.0) << i;
    }
}

// A proportional face set to columns draws a W wider than its column, over the next one
// and past the full stop there: its run's ink reaches beyond the last glyph's, and text
// drawn opaque beside it paints its cell over that ink, as it would over any.
TEST_F(CDrawingTest, OpaqueTextCoversInkThatAWideGlyphPutsBeyondItsColumn) {
    CFont serif = MakeFont("Times New Roman", 200, 60, FW_NORMAL, VARIABLE_PITCH);
    SelectObject(Dc(), serif.Get());
    RECT first{600, 600, 4000, 800};
    DrawText(Dc(), "W.", -1, &first, LINE);
    SetBkMode(Dc(), TRANSPARENT);
    RECT seen{600, 900, 4000, 1100};
    DrawText(Dc(), "W.", -1, &seen, LINE);
    SetBkMode(Dc(), OPAQUE);
    // Right of the full stop, where the W's right arm ends; an underscore leaves the top
    // of its cell blank.
    RECT beside{690, 600, 4000, 800};
    DrawText(Dc(), "_", -1, &beside, LINE);
    CGreyImage image = Render(600, 600, 400, 500);
    auto armInk = [&](int top) { return image.DarkPixels(90, top, 100, top + 100); };
    EXPECT_GT(armInk(300), 10); // the W's arm, where nothing covers it
    EXPECT_EQ(armInk(0), 0);    // under the opaque cell
}
