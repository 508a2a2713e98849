// The two document writers on one sheet: the same sheet drawn through the PDF writer and
// through the PostScript writer renders the same (poppler for the one, ghostscript for
// the other), square by square, and ghostscript reads the PostScript without a word.
#include "platform/core/Unicode.h"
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
// hexadecimal dump line, characters of the whole ANSI range, lines in several faces, and
// one cell whose heading runs into its date.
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
            if (n % 11 == 0) {
                // A line in several faces: the font's own and the CJK fallback.
                const std::wstring wide =
                    Utf8ToWide(text + "Grüße 日本語 Ωμέγα Жук テキスト (done) 漢字x");
                DrawTextW(dc, wide.c_str(), -1, &line, LINE);
                OffsetRect(&line, 0, 60);
                continue;
            }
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
    // The sheet as the format's writer writes it; the file's path.
    std::string Print(CDocumentFormat format) {
        CPageGeometry page = ComputePageGeometry(DefaultDriverSettings("PDF"));
        const bool pdf = format == CDocumentFormat::Pdf;
        const std::string folder = m_home.File(pdf ? "pdf" : "ps");
        auto sink = std::make_unique<CFolderSink>(folder, pdf ? ".pdf" : ".ps");
        auto dc = std::make_unique<CPrinterDevice>(page, format, std::move(sink));
        DOCINFO info{sizeof(DOCINFO), "Quorvel: sheet.txt", nullptr};
        EXPECT_GT(StartDoc(dc.get(), &info), 0);
        EXPECT_GT(StartPage(dc.get()), 0);
        DrawSheet(dc.get(), page.width, page.height);
        EXPECT_GT(EndPage(dc.get()), 0);
        EXPECT_GT(EndDoc(dc.get()), 0);
        SelectObject(dc.get(), nullptr);
        return folder + (pdf ? "/sheet.txt.pdf" : "/sheet.txt.ps");
    }

    testsupport::TempWindowsDir m_home;
};

} // namespace

TEST_F(CWriterMatchTest, ThePostScriptWritersSheetRendersAsThePdfWritersSheet) {
    const std::string pdf = Print(CDocumentFormat::Pdf);
    const std::string ps = Print(CDocumentFormat::PostScript);
    CGreyImage a, b;
    std::string messages;
    ASSERT_TRUE(RenderPdfPage(pdf, 1, 100, &a));
    ASSERT_TRUE(RenderPostScript(ps, 1, 100, &b, &messages)) << messages;
    EXPECT_EQ(messages, "");
    const auto [inked, differ] = CompareRenderings(a, b);
    ASSERT_GT(inked, 2000);
    EXPECT_LT(differ, inked / 100) << differ << " of " << inked << " inked squares";
    RecordProperty("squares_differing", std::to_string(differ) + " of " + std::to_string(inked));
}
