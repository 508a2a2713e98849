// Real files printed the way the program prints a queue: one job per file with a copy of
// the current setup, stepped to its end, into the PDF driver's folder; then the PDF's
// pages and text read back.
#include "engine/PrintJob.h"
#include "settings/PrintSetup.h"
#include "tests/engine/JobTestSupport.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using printtest::CWord;
using testsupport::PdfPageCount;
using testsupport::PdfText;
using testsupport::WriteFile;

namespace {

class PrintToPdfTest : public testing::Test {
protected:
    PrintToPdfTest() {
        // The system default printer as WIN.INI names it, taken by every new setup.
        WriteFile(m_home.File("win.ini"), "[windows]\ndevice=Office PDF,PDF," + Port() + "\n");
        m_setup = std::make_unique<CPrintSetup>();
        m_setup->Printer.PaperSize = DMPAPER_A4;
    }

    std::string Port() const { return m_home.File("Printed"); }
    std::string Pdf(const std::string& name) const { return jobtest::PdfOf(Port(), name); }

    // Queues the files and prints them one after the other; the completed list's lines,
    // file name and final status.
    std::vector<std::string> PrintQueue(const std::vector<std::string>& names) {
        std::vector<std::string> completed;
        for (const std::string& name : names) {
            CPrintJob job;
            job.SetFile(m_home.File(name));
            job.SetSetup(*m_setup);
            jobtest::CRun run = jobtest::RunJob(job);
            completed.push_back(job.m_fileName + "\t" + job.m_status);
        }
        return completed;
    }

    testsupport::TempWindowsDir m_home;
    std::unique_ptr<CPrintSetup> m_setup;
};

const CWord* FindWord(const std::vector<CWord>& words, const std::string& text) {
    auto found = std::find_if(words.begin(), words.end(),
                              [&](const CWord& word) { return word.text == text; });
    return found == words.end() ? nullptr : &*found;
}

} // namespace

TEST_F(PrintToPdfTest, TextTabsAndFormFeedsOnTheDefaultPrinter) {
    ASSERT_EQ(m_setup->Printer.Name, "Office PDF");
    m_setup->XlateOemToAnsi = 0;
    std::string text = "alpha\tbeta\n"
                       "12345\tgamma\n"
                       "first page ends\f"
                       "second page\n";
    for (int i = 1; i <= 200; ++i)
        text += "filler " + std::to_string(i) + "\n";
    WriteFile(m_home.File("report.txt"), text);
    WriteFile(m_home.File("short.txt"), "just one line\n");

    std::vector<std::string> completed = PrintQueue({"report.txt", "short.txt"});
    EXPECT_EQ(completed, (std::vector<std::string>{"report.txt\tCompleted (5 pages)",
                                                   "short.txt\tCompleted (1 pages)"}));

    // Page 1 holds three lines; 201 lines follow on pages 2 to 5, two pages a sheet.
    EXPECT_EQ(PdfPageCount(Pdf("report.txt")), 3);
    EXPECT_EQ(PdfPageCount(Pdf("short.txt")), 1);
    std::string printed = PdfText(Pdf("report.txt"));
    for (const char* expected :
         {"first page ends", "second page", "filler 1\n", "filler 200", "Page 5", "report.txt"})
        EXPECT_NE(printed.find(expected), std::string::npos) << expected;
    EXPECT_EQ(printed.find("Page 6"), std::string::npos);

    // Tabs stop every 8 columns: beta and gamma both begin in column 8.
    std::vector<CWord> words = printtest::PdfWords(Pdf("report.txt"));
    const CWord* alpha = FindWord(words, "alpha");
    const CWord* beta = FindWord(words, "beta");
    const CWord* gamma = FindWord(words, "gamma");
    ASSERT_TRUE(alpha && beta && gamma);
    const double column = (alpha->xMax - alpha->xMin) / 5;
    EXPECT_NEAR(beta->xMin - alpha->xMin, 8 * column, 0.5);
    EXPECT_NEAR(gamma->xMin, beta->xMin, 0.5);
    // The form feed put "second page" at the top of the second cell.
    const CWord* second = FindWord(words, "second");
    ASSERT_NE(second, nullptr);
    EXPECT_GT(second->xMin, alpha->xMin + 80 * column);
    EXPECT_NEAR(second->yMin, alpha->yMin, 0.5);
}

TEST_F(PrintToPdfTest, LineNumbersHexDumpAndCharacterSets) {
    m_setup->LineNumbers = 1;
    m_setup->XlateOemToAnsi = 1;
    // 0x82 and 0x9C are e acute and the pound sign in the OEM character set.
    WriteFile(m_home.File("oem.txt"), "caf\x82 costs \x9c"
                                      "3\nline two\n");
    std::vector<std::string> completed = PrintQueue({"oem.txt"});
    ASSERT_EQ(completed.front(), "oem.txt\tCompleted (1 pages)");
    std::string printed = PdfText(Pdf("oem.txt"));
    EXPECT_NE(printed.find("0001: caf\u00e9 costs \u00a33"), std::string::npos) << printed;
    EXPECT_NE(printed.find("0002: line two"), std::string::npos) << printed;

    // Untranslated, the same bytes are Windows-1252's low quotation mark and oe ligature.
    m_setup->LineNumbers = 0;
    m_setup->XlateOemToAnsi = 0;
    WriteFile(m_home.File("ansi.txt"), "caf\x82 costs \x9c"
                                       "3\n");
    ASSERT_EQ(PrintQueue({"ansi.txt"}).front(), "ansi.txt\tCompleted (1 pages)");
    printed = PdfText(Pdf("ansi.txt"));
    EXPECT_NE(printed.find("caf\u201a costs \u01533"), std::string::npos) << printed;

    m_setup->HexDump = 1;
    WriteFile(m_home.File("data.bin"), std::string("ABCDEFGHIJKLMNOP\x01\xff\n", 19));
    ASSERT_EQ(PrintQueue({"data.bin"}).front(), "data.bin\tCompleted (1 pages)");
    std::vector<CWord> words = printtest::PdfWords(Pdf("data.bin"));
    const CWord* offset = FindWord(words, "00000");
    ASSERT_NE(offset, nullptr);
    const double column = (offset->xMax - offset->xMin) / 5;
    // Four groups of four bytes, then the characters, in fixed columns.
    struct {
        const char* text;
        int column;
    } cells[] = {{"41", 7},
                 {"44", 16},
                 {"45", 20},
                 {"49", 33},
                 {"4d", 46},
                 {"50", 55},
                 {"ABCDEFGHIJKLMNOP", 59},
                 {"00010", 0},
                 {"01", 7},
                 {"ff", 10},
                 {"0a", 13},
                 {"...", 59}};
    for (const auto& cell : cells) {
        const CWord* word = FindWord(words, cell.text);
        ASSERT_NE(word, nullptr) << cell.text;
        EXPECT_NEAR(word->xMin - offset->xMin, cell.column * column, 0.5) << cell.text;
    }
    EXPECT_GT(FindWord(words, "00010")->yMin, offset->yMax - 0.5);
}

TEST_F(PrintToPdfTest, FourPagesASheetAndAFailedFileInTheQueue) {
    m_setup->PagesWide = 2;
    m_setup->PagesHigh = 2;
    m_setup->LinesPerPage = 10;
    m_setup->FramePage = 1;
    std::string text;
    for (int i = 1; i <= 95; ++i)
        text += "row " + std::to_string(i) + "\n";
    WriteFile(m_home.File("rows.txt"), text);
    std::vector<std::string> completed = PrintQueue({"rows.txt", "missing.txt"});
    EXPECT_EQ(completed, (std::vector<std::string>{"rows.txt\tCompleted (10 pages)",
                                                   "missing.txt\tFile open failed"}));
    EXPECT_EQ(PdfPageCount(Pdf("rows.txt")), 3);
    std::string printed = PdfText(Pdf("rows.txt"));
    EXPECT_NE(printed.find("row 95"), std::string::npos);
    EXPECT_NE(printed.find("Page 10"), std::string::npos);
    EXPECT_EQ(testsupport::ListDir(Port()), std::vector<std::string>{"rows.txt.pdf"});
}
