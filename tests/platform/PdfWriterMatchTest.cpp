// The PDF writer beside the cairo context it replaced: the same sheet drawn on both reads
// back with the same words in the same places and renders to the same pixels, but for a
// few at the edges of glyphs (cairo places glyphs by widths cut to thousandths of an em
// and corrects the columns now and then; the writer places them exactly).
#include "platform/print/Gdi.h"
#include "platform/print/internal/DriverSettings.h"
#include "platform/print/internal/FolderSink.h"
#include "platform/print/internal/PrinterDevice.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using namespace printtest;

namespace {

constexpr UINT LINE = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;

// A sheet as the engine draws four pages on it: each cell framed, a bold heading with the
// file name, date and page number in a frame of its own, line-numbered lines, a
// hexadecimal dump line, characters of the whole ANSI range, and one cell whose heading
// runs into its date.
void DrawSheet(HDC dc, int16_t width, int16_t height) {
    CFont regular = MakeFont("Courier New", 60, 28);
    CFont bold = MakeFont("Courier New", 60, 28, FW_BOLD);
    CBrush black(CreateSolidBrush(RGB(0, 0, 0)));
    const int16_t cellWidth = int16_t(width / 2 - 300), cellHeight = int16_t(height / 2 - 300);
    for (int cell = 0; cell < 4; ++cell) {
        const auto x = int16_t(200 + (cell % 2) * (width / 2));
        const auto y = int16_t(200 + (cell / 2) * (height / 2));
        RECT frame{int16_t(x - 20), int16_t(y - 20), int16_t(x + cellWidth + 20),
                   int16_t(y + cellHeight + 20)};
        FrameRect(dc, &frame, black.Get());
        RECT line{x, y, int16_t(x + cellWidth), int16_t(y + 60)};
        HFONT before = SelectObject(dc, bold.Get());
        const std::string name =
            cell == 3 ? "a very long file name that runs into the date.txt" : "notes.txt";
        DrawText(dc, name.c_str(), -1, &line, LINE);
        DrawText(dc, "10:30 AM, Sunday, December 20, 2026", -1, &line, LINE | DT_CENTER);
        const std::string page = "Page " + std::to_string(cell + 1);
        DrawText(dc, page.c_str(), -1, &line, LINE | DT_RIGHT);
        RECT heading = line;
        InflateRect(&heading, 2, 2);
        FrameRect(dc, &heading, black.Get());
        OffsetRect(&line, 0, 120);
        SelectObject(dc, regular.Get());
        for (int n = 1; n <= 30; ++n) {
            std::string text = "  " + std::to_string(n) + " ";
            if (n % 7 == 0)
                text +=
                    "00000120  48 65 6C 6C 6F 2C 20 77  6F 72 6C 64 21 0A 00 FF  Hello, world!...";
            else if (n % 5 == 0)
                text += "Gr\xFC\xDF"
                        "e, \x80 12, \x93quoted\x94, na\xEFve caf\xE9 (with parens) \\";
            else
                text += "int main(int argc, char** argv) { return descenders_gjpqy(); }";
            DrawText(dc, text.c_str(), -1, &line, LINE);
            OffsetRect(&line, 0, 60);
        }
        SelectObject(dc, before);
    }
}

class CWriterMatchTest : public testing::Test {
protected:
    // The sheet as each context writes it; the file's path.
    std::string Print(bool cairo) {
        CPageGeometry page = ComputePageGeometry(DefaultDriverSettings("PDF"));
        const std::string folder = m_home.File(cairo ? "cairo" : "writer");
        auto sink = std::make_unique<CFolderSink>(folder, ".pdf");
        std::unique_ptr<CDeviceContext> dc;
        if (cairo)
            dc = CreateCairoPdfContext(page, std::move(sink));
        else
            dc = std::make_unique<CPrinterDevice>(page, CDocumentFormat::Pdf, std::move(sink));
        DOCINFO info{sizeof(DOCINFO), "Quorvel: sheet.txt", nullptr};
        EXPECT_GT(StartDoc(dc.get(), &info), 0);
        EXPECT_GT(StartPage(dc.get()), 0);
        DrawSheet(dc.get(), page.width, page.height);
        EXPECT_GT(EndPage(dc.get()), 0);
        EXPECT_GT(EndDoc(dc.get()), 0);
        SelectObject(dc.get(), nullptr);
        return folder + "/sheet.txt.pdf";
    }

    testsupport::TempWindowsDir m_home;
};

} // namespace

TEST_F(CWriterMatchTest, WordsAndPixelsAreTheCairoContexts) {
    const std::string cairo = Print(true);
    const std::string writer = Print(false);

    std::vector<CWord> expected = PdfWords(cairo);
    std::vector<CWord> words = PdfWords(writer);
    ASSERT_GT(expected.size(), 500u);
    ASSERT_EQ(words.size(), expected.size());
    double worst = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].text, expected[i].text) << i;
        worst = std::max({worst, std::abs(words[i].xMin - expected[i].xMin),
                          std::abs(words[i].xMax - expected[i].xMax),
                          std::abs(words[i].yMin - expected[i].yMin),
                          std::abs(words[i].yMax - expected[i].yMax)});
    }
    EXPECT_LT(worst, 0.05) << "points";
    RecordProperty("worst_box_difference_points", std::to_string(worst));

    double width = 0, height = 0;
    ASSERT_TRUE(PdfPageSize(writer, &width, &height));
    const int pixelsWide = int(width * 100 / 72), pixelsHigh = int(height * 100 / 72);
    CGreyImage a, b;
    ASSERT_TRUE(RenderPdf(cairo, 100, 0, 0, pixelsWide, pixelsHigh, &a));
    ASSERT_TRUE(RenderPdf(writer, 100, 0, 0, pixelsWide, pixelsHigh, &b));
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    int inked = 0, differ = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        inked += a.pixels[i] < 250;
        differ += std::abs(int(a.pixels[i]) - int(b.pixels[i])) > 64;
    }
    ASSERT_GT(inked, 10000);
    // A quarter-pixel glyph position that falls the other way changes an edge pixel.
    EXPECT_LT(differ, inked / 200) << differ << " of " << inked << " inked pixels";
    RecordProperty("pixels_differing", std::to_string(differ) + " of " + std::to_string(inked));
}
