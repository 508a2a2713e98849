// How a job lays its logical pages out on a sheet, and the fonts it makes for them: the
// worked example of 75 units per inch, the layout's edge cases on real printer contexts,
// and the setups that give no usable layout.
#include "engine/PrintJob.h"
#include "platform/print/DeviceContext.h"
#include "tests/engine/JobTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

struct CLayout {
    int16_t cellsPerSheet, linesPerCell, horzRes, vertRes, marginX, marginY, offsetX, offsetY,
        gutterX, gutterY, textWidth, lineHeight, pitchX, pitchY;
    bool operator==(const CLayout&) const = default;
};

CLayout LayoutOf(const CPrintJob& job) {
    return {job.m_cellsPerSheet, job.m_linesPerCell, job.m_horzRes, job.m_vertRes, job.m_marginX,
            job.m_marginY,       job.m_offsetX,      job.m_offsetY, job.m_gutterX, job.m_gutterY,
            job.m_textWidth,     job.m_lineHeight,   job.m_pitchX,  job.m_pitchY};
}

const LOGFONT& LogFontOf(const CFont& font) {
    return font.Get()->logFont;
}

class LayoutTest : public testing::Test {
protected:
    LayoutTest() { m_job.m_setup.Printer.SetDevice("", "", ""); }

    // The job's printer context on the letter sheet, as the open step makes it.
    void OpenLetterSheet() {
        jobtest::UseLetterSheet(m_job.m_setup, m_home.File("out"));
        ASSERT_TRUE(m_job.m_setup.Printer.CreatePrinterIC(m_job.m_device));
    }

    // The layout of a fresh job on the letter sheet after change has been made to its
    // setup; FALSE in *fits when it gives no layout.
    CLayout LetterLayout(const std::function<void(CPrintSetup&)>& change, BOOL* fits = nullptr,
                         int16_t* fontWidth = nullptr) {
        CPrintJob job;
        jobtest::UseLetterSheet(job.m_setup, m_home.File("out"));
        change(job.m_setup);
        if (job.m_setup.LineNumbers)
            job.SetNumberFormat("%04d");
        EXPECT_TRUE(job.m_setup.Printer.CreatePrinterIC(job.m_device));
        BOOL result = job.ComputeLayout();
        if (fits)
            *fits = result;
        else
            EXPECT_TRUE(result);
        if (result && fontWidth) {
            job.CreateFonts();
            *fontWidth = LogFontOf(job.m_font).lfWidth;
        }
        return LayoutOf(job);
    }

    testsupport::TempWindowsDir m_home;
    CPrintJob m_job;
};

} // namespace

// The worked example: 75 units per inch, 787 by 600, the default setup, on a real PDF
// context at the driver's draft resolution.
TEST_F(LayoutTest, WorkedExampleOnSeventyFiveUnitsPerInch) {
    jobtest::UseSeventyFiveSheet(m_job.m_setup, m_home.File("out"));
    ASSERT_TRUE(m_job.m_setup.Printer.CreatePrinterDC(m_job.m_device));
    ASSERT_EQ(m_job.m_device.GetDeviceCaps(LOGPIXELSX), 75);
    ASSERT_EQ(m_job.m_device.GetDeviceCaps(LOGPIXELSY), 75);
    ASSERT_TRUE(m_job.ComputeLayout());
    CLayout expected{2, 68, 787, 600, 34, 28, 0, 0, 34, 28, 320, 8, 399, 590};
    EXPECT_EQ(LayoutOf(m_job), expected);

    ASSERT_TRUE(m_job.CreateFonts());
    const LOGFONT& normal = LogFontOf(m_job.m_font);
    const LOGFONT& bold = LogFontOf(m_job.m_boldFont);
    for (const LOGFONT* font : {&normal, &bold}) {
        EXPECT_EQ(font->lfHeight, 8);
        EXPECT_EQ(font->lfWidth, 4);
        EXPECT_EQ(font->lfEscapement, 0);
        EXPECT_EQ(font->lfOrientation, 0);
        EXPECT_EQ(font->lfItalic, 0);
        EXPECT_EQ(font->lfUnderline, 0);
        EXPECT_EQ(font->lfStrikeOut, 0);
        EXPECT_EQ(font->lfCharSet, 0);
        EXPECT_EQ(font->lfOutPrecision, 0);
        EXPECT_EQ(font->lfClipPrecision, 0);
        EXPECT_EQ(font->lfQuality, 0);
        EXPECT_EQ(font->lfPitchAndFamily, 1);
        EXPECT_STREQ(font->lfFaceName, "Courier New");
    }
    EXPECT_EQ(normal.lfWeight, 400);
    EXPECT_EQ(bold.lfWeight, 700);

    // With the default line-number label the characters narrow; the text width stays.
    CPrintJob numbered;
    numbered.m_setup.LineNumbers = 1;
    numbered.SetNumberFormat("%04d");
    ASSERT_EQ(numbered.m_numberWidth, 6);
    jobtest::UseSeventyFiveSheet(numbered.m_setup, m_home.File("out"));
    ASSERT_TRUE(numbered.m_setup.Printer.CreatePrinterDC(numbered.m_device));
    ASSERT_TRUE(numbered.ComputeLayout());
    numbered.CreateFonts();
    EXPECT_EQ(numbered.m_textWidth, 320);
    EXPECT_EQ(LogFontOf(numbered.m_font).lfWidth, 3);
    EXPECT_EQ(LogFontOf(numbered.m_font).lfHeight, 8);
}

// The same numbers on a real PDF context: 787 by 600 at 320 units per inch, margins of 19.
TEST_F(LayoutTest, WorkedExampleNumbersOnThePdfDriver) {
    jobtest::UseExampleSheet(m_job.m_setup, m_home.File("out"));
    ASSERT_TRUE(m_job.m_setup.Printer.CreatePrinterDC(m_job.m_device));
    EXPECT_EQ(m_job.m_device.GetDeviceCaps(LOGPIXELSX), jobtest::kExampleResolution);
    ASSERT_TRUE(m_job.ComputeLayout());
    CLayout expected{2, 68, 787, 600, 34, 28, 0, 0, 34, 28, 320, 8, 399, 590};
    EXPECT_EQ(LayoutOf(m_job), expected);
    m_job.CreateFonts();
    EXPECT_EQ(LogFontOf(m_job.m_font).lfHeight, 8);
    EXPECT_EQ(LogFontOf(m_job.m_font).lfWidth, 4);
}

TEST_F(LayoutTest, FaceNameIsCutToThirtyOneBytesOnACharacterBoundary) {
    // The second case's "é" takes bytes 31 and 32: all of it goes, not half.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(40, 'F'), std::string(31, 'F')},
        {std::string(30, 'F') + "\xC3\xA9" + "FFFF", std::string(30, 'F')},
    };
    for (const auto& [family, face] : cases) {
        SCOPED_TRACE(family);
        OpenLetterSheet();
        m_job.m_setup.Family = family;
        ASSERT_TRUE(m_job.ComputeLayout());
        m_job.CreateFonts();
        EXPECT_EQ(std::string(LogFontOf(m_job.m_font).lfFaceName), face);
        EXPECT_EQ(std::string(LogFontOf(m_job.m_boldFont).lfFaceName), face);
    }
}

// One cell: what the text leaves over is shared equally by both margins.
TEST_F(LayoutTest, SingleCellTextAreaIsCentredBetweenTheMargins) {
    for (int16_t chars : {80, 77, 133, 1}) {
        for (int16_t lines : {66, 61, 1}) {
            CLayout l = LetterLayout([&](CPrintSetup& s) {
                s.PagesWide = 1;
                s.PagesHigh = 1;
                s.CharsPerLine = chars;
                s.LinesPerPage = lines;
            });
            SCOPED_TRACE(testing::Message() << chars << " chars, " << lines << " lines");
            EXPECT_EQ(l.cellsPerSheet, 1);
            int right = l.horzRes - (l.marginX + l.textWidth);
            EXPECT_LE(std::abs(l.marginX - right), 1) << l.marginX << " " << right;
            int bottom = l.vertRes - (l.marginY + l.linesPerCell * l.lineHeight);
            EXPECT_LE(std::abs(l.marginY - bottom), 1) << l.marginY << " " << bottom;
            EXPECT_EQ(l.textWidth % chars, 0);
        }
    }
}

TEST_F(LayoutTest, WithoutHeadingTheCellHoldsOnlyTheLinesInTallerLines) {
    CLayout headed = LetterLayout([](CPrintSetup&) {});
    CLayout plain = LetterLayout([](CPrintSetup& s) { s.Header = 0; });
    EXPECT_EQ(headed.linesPerCell, 68);
    EXPECT_EQ(plain.linesPerCell, 66);
    EXPECT_GT(plain.lineHeight, headed.lineHeight);
    EXPECT_EQ(plain.textWidth, headed.textWidth);
}

// Two rows: the second lies a pitch below the first, the gutter between them, and both
// within the margins.
TEST_F(LayoutTest, SecondRowStartsOnePitchBelowTheFirst) {
    CLayout one = LetterLayout([](CPrintSetup&) {});
    CLayout two = LetterLayout([](CPrintSetup& s) { s.PagesHigh = 2; });
    EXPECT_EQ(two.cellsPerSheet, 4);
    const int margin = 75, gutter = 75; // 0.25 inch at 300 units per inch
    const int cellText = two.linesPerCell * two.lineHeight;
    EXPECT_GE(two.marginY, margin);
    EXPECT_GE(two.pitchY - cellText, gutter);
    EXPECT_LE(two.marginY + two.pitchY + cellText, two.vertRes - margin);
    EXPECT_LT(two.lineHeight, one.lineHeight);
    // Across nothing changes.
    EXPECT_EQ(two.pitchX, one.pitchX);
    EXPECT_EQ(two.marginX, one.marginX);
}

TEST_F(LayoutTest, LineNumbersNarrowTheFontOnly) {
    int16_t plainWidth = 0, numberedWidth = 0;
    CLayout plain = LetterLayout([](CPrintSetup&) {}, nullptr, &plainWidth);
    CLayout numbered =
        LetterLayout([](CPrintSetup& s) { s.LineNumbers = 1; }, nullptr, &numberedWidth);
    EXPECT_EQ(numbered, plain);
    EXPECT_EQ(plainWidth, plain.textWidth / 80);
    EXPECT_EQ(numberedWidth, plain.textWidth / 86);
    EXPECT_LT(numberedWidth, plainWidth);
}

TEST_F(LayoutTest, OffsetsMoveEveryCellAndChangeNoSize) {
    CLayout still = LetterLayout([](CPrintSetup&) {});
    struct {
        int16_t h, v, expectedX, expectedY;
    } cases[] = {{10, 20, 30, 60}, {-10, -33, -30, -99}, {0, -1, 0, -3}};
    for (const auto& c : cases) {
        CLayout moved = LetterLayout([&](CPrintSetup& s) {
            s.HOffset = c.h;
            s.VOffset = c.v;
        });
        EXPECT_EQ(moved.offsetX, c.expectedX);
        EXPECT_EQ(moved.offsetY, c.expectedY);
        moved.offsetX = 0;
        moved.offsetY = 0;
        EXPECT_EQ(moved, still);
    }
}

// Setups no layout can come of: the job must refuse them before anything divides or draws.
TEST_F(LayoutTest, SetupsWithoutUsableLayoutAreReported) {
    struct {
        const char* what;
        std::function<void(CPrintSetup&)> change;
    } cases[] = {
        {"no pages across", [](CPrintSetup& s) { s.PagesWide = 0; }},
        {"negative pages across", [](CPrintSetup& s) { s.PagesWide = -2; }},
        {"no pages down", [](CPrintSetup& s) { s.PagesHigh = 0; }},
        {"no characters per line", [](CPrintSetup& s) { s.CharsPerLine = 0; }},
        {"negative characters per line", [](CPrintSetup& s) { s.CharsPerLine = -80; }},
        {"no lines and no heading",
         [](CPrintSetup& s) {
             s.LinesPerPage = 0;
             s.Header = 0;
         }},
        {"lines and heading adding up to none", [](CPrintSetup& s) { s.LinesPerPage = -2; }},
        {"lines and heading wrapping past 16 bits", [](CPrintSetup& s) { s.LinesPerPage = 32767; }},
        {"margins wider than the sheet", [](CPrintSetup& s) { s.HMargin = 600; }},
        {"margins taller than the sheet", [](CPrintSetup& s) { s.VMargin = 500; }},
        {"gutters wider than the sheet", [](CPrintSetup& s) { s.HGutter = 1200; }},
        {"more characters than units across", [](CPrintSetup& s) { s.CharsPerLine = 2000; }},
        {"more lines than units down", [](CPrintSetup& s) { s.LinesPerPage = 3000; }},
        {"more pages across than units",
         [](CPrintSetup& s) {
             s.PagesWide = 4000;
             s.HGutter = 0;
         }},
        {"pages per sheet wrapping past 16 bits",
         [](CPrintSetup& s) {
             s.PagesWide = 200;
             s.PagesHigh = 200;
             s.HMargin = s.VMargin = s.HGutter = s.VGutter = 0;
             s.CharsPerLine = 1;
             s.LinesPerPage = 1;
             s.Header = 0;
         }},
        // What a hand-edited margin of 2000000000 reads as, 16 bits of it.
        {"margin in units past 16 bits", [](CPrintSetup& s) { s.HMargin = -27648; }},
        {"gutter in units past 16 bits", [](CPrintSetup& s) { s.VGutter = 20000; }},
        // The offset itself fits (32,700 units at 300 per inch); the second cell does not.
        {"offset carrying the cells past 16 bits", [](CPrintSetup& s) { s.HOffset = 10900; }},
        {"label leaving no width for a character",
         [](CPrintSetup& s) {
             s.PagesWide = 30;
             s.CharsPerLine = 100;
             s.HGutter = 0;
             s.LineNumbers = 1;
         }},
    };
    for (const auto& c : cases) {
        BOOL fits = TRUE;
        LetterLayout(c.change, &fits);
        EXPECT_FALSE(fits) << c.what;
    }
    // The last one fits without the label: it is the label that leaves no width.
    BOOL fits = FALSE;
    int16_t width = 0;
    LetterLayout(
        [](CPrintSetup& s) {
            s.PagesWide = 30;
            s.CharsPerLine = 100;
            s.HGutter = 0;
        },
        &fits, &width);
    EXPECT_TRUE(fits);
    EXPECT_EQ(width, 1);
}
