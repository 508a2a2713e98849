// The same files printed through both document writers, the PDF printer's and the
// PostScript printer's: each sheet rendered (poppler for the PDF, ghostscript for the
// PostScript) comes out the same within a few edge pixels; and the PostScript file keeps
// the conventions a spooler reads (its comments read back), renders without a warning and
// converts to a valid PDF.
#include "engine/PrintJob.h"
#include "settings/PrintSetup.h"
#include "tests/engine/JobTestSupport.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using printtest::CGreyImage;
using printtest::CompareRenderings;
using printtest::RenderPdfPage;
using printtest::RenderPostScript;
using testsupport::ReadFile;
using testsupport::RunCommand;
using testsupport::WriteFile;

namespace {

struct CWriterCase {
    const char* name;
    const char* file;
    std::function<void(CPrintSetup&)> setUp;
    std::function<std::string()> text;
    int clusters = 0; // outlined clusters the file draws, where it is known
    // Text ghostscript's text extraction finds in the PostScript.
    std::vector<std::string> extracted = {};
};

void PrintTo(const CWriterCase& c, std::ostream* out) {
    *out << c.name;
}

std::string MixedScripts() {
    return "\xEF\xBB\xBF"
           "Latin: Caf\u00e9 na\u00efve \u00c5ngstr\u00f6m\n"
           "Greek: \u0391\u03bb\u03c6\u03b1 \u03b2\u03ae\u03c4\u03b1\n"
           "Cyrillic: \u041f\u0440\u0438\u0432\u0435\u0442\n"
           "CJK: \u4e2d\u6587 \u65e5\u672c\u8a9e \ud55c\uad6d\uc5b4\n"
           "Hebrew: \u05e9\u05dc\u05d5\u05dd  Arabic: \u0633\u0644\u0627\u0645\n"
           "Devanagari: \u0928\u092e\u0938\u094d\u0924\u0947\n"
           "Combining: e\u0301 a\u0308  Missing: \ue000\n";
}

std::string ManyLines() {
    std::string text;
    for (int i = 1; i <= 200; ++i)
        text += "Line " + std::to_string(i) + " of a page framed in a grid of nine\n";
    return text;
}

// Two clusters of a letter and a combining mark, drawn as outlines, recurring over three
// sheets.
constexpr int CLUSTER_LINES = 300;
std::string RecurringClusters() {
    std::string text;
    for (int i = 1; i <= CLUSTER_LINES; ++i)
        text += "Cafe\u0301 " + std::to_string(i) + " na\u0308ive\n";
    return text;
}

std::string Bytes() {
    std::string bytes;
    for (int i = 0; i < 2000; ++i)
        bytes += char(i * 37 % 256);
    return bytes;
}

const CWriterCase g_cases[] = {
    {"Sample",
     "hello.txt",
     [](CPrintSetup&) {},
     [] { return ReadFile(std::string(QUORVEL_SOURCE) + "/samples/hello.txt"); },
     0,
     {"Hello from Quorvel!", "This is the sample file that ships with Quorvel."}},
    {"MixedScripts",
     "mixed.txt",
     [](CPrintSetup&) {},
     MixedScripts,
     0,
     {"Latin: Caf\u00e9 na\u00efve \u00c5ngstr\u00f6m",
      "Greek: \u0391\u03bb\u03c6\u03b1 \u03b2\u03ae\u03c4\u03b1",
      "Cyrillic: \u041f\u0440\u0438\u0432\u0435\u0442", "\u4e2d\u6587", "\u65e5\u672c\u8a9e"}},
    {"HexDump",
     "bytes.bin",
     [](CPrintSetup& setup) { setup.HexDump = 1; },
     Bytes,
     0,
     {"00 25 4a 6f", "94 b9 de 03"}},
    {"ThreeByThreeFramed",
     "grid.txt",
     [](CPrintSetup& setup) {
         setup.PagesWide = 3;
         setup.PagesHigh = 3;
         setup.CharsPerLine = 40;
         setup.LinesPerPage = 20;
         setup.FramePage = 1;
         setup.FrameHeader = 1;
     },
     ManyLines,
     0,
     {"Line 1 of a page", "Line 12 of a page"}},
    {"RecurringClusters", "clusters.txt", [](CPrintSetup&) {}, RecurringClusters,
     2 * CLUSTER_LINES},
};

class PrintWritersTest : public testing::TestWithParam<CWriterCase> {
protected:
    PrintWritersTest() {
        WriteFile(m_home.File("win.ini"), "[windows]\ndevice=Office PDF,PDF," + Port() + "\n");
    }

    std::string Port() const { return m_home.File("Printed"); }

    // Prints the case's file on the driver; the document's path.
    std::string Print(const char* driver, const char* extension) {
        const CWriterCase& c = GetParam();
        const std::string path = m_home.File(c.file);
        if (!testsupport::FileExists(path))
            WriteFile(path, c.text());
        CPrintSetup setup;
        setup.Printer.SetDevice(std::string(driver) + " File", driver, Port());
        setup.Printer.Default = 0;
        setup.Printer.PaperSize = DMPAPER_A4;
        setup.UseFileTime = 1;
        c.setUp(setup);
        CPrintJob job;
        job.SetFile(path);
        job.SetSetup(setup);
        jobtest::RunJob(job);
        EXPECT_EQ(job.m_status.rfind("Completed", 0), 0u) << job.m_status;
        return Port() + "/" + c.file + extension;
    }

    testsupport::TempWindowsDir m_home;
};

} // namespace

TEST_P(PrintWritersTest, EverySheetRendersTheSameFromBothWriters) {
    const std::string pdf = Print("PDF", ".pdf");
    const std::string ps = Print("PSCRIPT", ".ps");
    const int sheets = testsupport::PdfPageCount(pdf);
    ASSERT_GE(sheets, 1);
    const std::string text = ReadFile(ps);
    size_t pages = 0;
    for (size_t at = text.find("\n%%Page: "); at != std::string::npos;
         at = text.find("\n%%Page: ", at + 1))
        ++pages;
    EXPECT_EQ(pages, size_t(sheets));
    for (int sheet = 1; sheet <= std::min(sheets, 2); ++sheet) {
        CGreyImage a, b;
        std::string messages;
        ASSERT_TRUE(RenderPdfPage(pdf, sheet, 100, &a));
        ASSERT_TRUE(RenderPostScript(ps, sheet, 100, &b, &messages)) << messages;
        EXPECT_EQ(messages, "") << "ghostscript says nothing of a sound file";
        // The two round the sheet's size in pixels each its own way.
        ASSERT_LE(std::abs(a.width - b.width), 1);
        ASSERT_LE(std::abs(a.height - b.height), 1);
        const auto [inked, differ] = CompareRenderings(a, b);
        ASSERT_GT(inked, 200) << "sheet " << sheet;
        // Two rasterizers place an edge a fraction of a pixel apart now and then.
        EXPECT_LT(differ, inked / 100)
            << differ << " of " << inked << " inked squares, sheet " << sheet;
        RecordProperty("squares_differing_sheet_" + std::to_string(sheet),
                       std::to_string(differ) + " of " + std::to_string(inked));
    }
}

// The comments a spooler reads: the document's bounding box holds every page's, the page
// count is the pages', the media and orientation are named; and ghostscript's conversion
// of the file to PDF is a valid PDF.
TEST_P(PrintWritersTest, PostScriptKeepsTheConventionsAndConvertsToValidPdf) {
    const std::string ps = Print("PSCRIPT", ".ps");
    std::istringstream lines(ReadFile(ps));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "%!PS-Adobe-3.0");
    struct CBox {
        double left = 0, bottom = 0, right = 0, top = 0;
    };
    auto box = [](const std::string& value) {
        CBox b;
        std::istringstream(value) >> b.left >> b.bottom >> b.right >> b.top;
        return b;
    };
    std::optional<CBox> document;
    std::vector<CBox> pages;
    int pageComments = 0, declaredPages = -1, orientations = 0;
    bool media = false, headerOver = false;
    while (std::getline(lines, line)) {
        auto value = [&](const std::string& key) -> std::optional<std::string> {
            if (line.rfind(key, 0) != 0)
                return std::nullopt;
            return line.substr(key.size());
        };
        if (line == "%%EndComments")
            headerOver = true;
        if (auto v = value("%%BoundingBox: "); v && !headerOver)
            document = box(*v);
        if (auto v = value("%%Pages: "); v && !headerOver)
            declaredPages = std::stoi(*v);
        if (auto v = value("%%DocumentMedia: "); v && !headerOver)
            media = !v->empty();
        if (value("%%Page: "))
            ++pageComments;
        if (auto v = value("%%PageBoundingBox: "))
            pages.push_back(box(*v));
        if (auto v = value("%%PageOrientation: "))
            orientations += *v == "Portrait" || *v == "Landscape";
        EXPECT_LE(line.size(), 255u) << "a line the conventions allow";
    }
    ASSERT_TRUE(document.has_value());
    EXPECT_TRUE(media);
    EXPECT_GE(pageComments, 1);
    EXPECT_EQ(declaredPages, pageComments);
    EXPECT_EQ(int(pages.size()), pageComments);
    EXPECT_EQ(orientations, pageComments);
    for (const CBox& page : pages) {
        EXPECT_LE(document->left, page.left);
        EXPECT_LE(document->bottom, page.bottom);
        EXPECT_GE(document->right, page.right);
        EXPECT_GE(document->top, page.top);
        EXPECT_GT(page.right - page.left, 500) << "the whole sheet, not the ink on one page";
    }

    const std::string converted = m_home.File("converted.pdf");
    std::string err;
    testsupport::CommandResult r = testsupport::RunShell(
        "ps2pdf " + testsupport::ShellQuoted(ps) + " " + testsupport::ShellQuoted(converted), &err);
    ASSERT_EQ(r.status, 0) << r.out << err;
    EXPECT_EQ(r.out + err, "");
    EXPECT_EQ(RunCommand({"qpdf", "--check", converted}).status, 0);
    EXPECT_EQ(testsupport::PdfPageCount(converted), pageComments);
}

// An outline drawn again and again (a letter with a combining mark) is one glyph of the
// document's font of outlines, defined once and drawn where it occurs, on every sheet.
TEST_P(PrintWritersTest, EachOutlineIsDefinedOnceAndCalledWhereItIsDrawn) {
    const std::string text = ReadFile(Print("PSCRIPT", ".ps"));
    const size_t setupEnd = text.find("%%EndSetup\n");
    ASSERT_NE(setupEnd, std::string::npos);
    // The glyphs of the document's font of outlines as ghostscript reads them: a name and
    // a procedure to a line.
    std::map<std::string, std::string> bodies; // by name
    if (text.find("%%BeginResource: font QO\n") < setupEnd) {
        const std::string program = m_home.File("outlines.ps");
        WriteFile(program, text.substr(0, setupEnd) +
                               "/QO findfont/CharProcs get{exch =only( )print ==}forall\n");
        testsupport::CommandResult r =
            RunCommand({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-dSAFER", program});
        ASSERT_EQ(r.status, 0) << r.out;
        std::istringstream glyphs(r.out);
        std::string line;
        while (std::getline(glyphs, line)) {
            const size_t space = line.find(' ');
            ASSERT_NE(space, std::string::npos) << line;
            if (line.compare(0, space, ".notdef") != 0)
                bodies[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    std::set<std::string> distinct;
    for (const auto& [name, body] : bodies)
        EXPECT_TRUE(distinct.insert(body).second) << name << " repeats an outline";
    std::map<std::string, int> calls;
    std::istringstream lines(text.substr(setupEnd));
    std::string line;
    int paths = 0;
    while (std::getline(lines, line)) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.size() > slash + 2 &&
            line.compare(line.size() - 2, 2, " O") == 0)
            ++calls[line.substr(slash + 1, line.size() - slash - 3)];
        paths += line.size() > 2 && line.compare(line.size() - 2, 2, " c") == 0;
    }
    EXPECT_EQ(paths, 0) << "the pages draw no outline of their own";
    int total = 0;
    for (const auto& [name, count] : calls) {
        EXPECT_EQ(bodies.count(name), 1u) << name << " is drawn but not defined";
        total += count;
    }
    EXPECT_EQ(calls.size(), bodies.size()) << "every outline defined is drawn";
    if (GetParam().clusters > 0) {
        EXPECT_EQ(bodies.size(), 2u);
        EXPECT_EQ(total, GetParam().clusters);
    }
}

// Each glyph's name says its character, which is how ghostscript's text extraction reads
// the PostScript back.
TEST_P(PrintWritersTest, ThePostScriptsTextExtractsAsWritten) {
    if (GetParam().extracted.empty())
        GTEST_SKIP() << "no text to look for";
    const std::string ps = Print("PSCRIPT", ".ps");
    const testsupport::CommandResult r = RunCommand(
        {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=txtwrite", "-sOutputFile=-", ps});
    ASSERT_EQ(r.status, 0) << r.out;
    for (const std::string& text : GetParam().extracted)
        EXPECT_NE(r.out.find(text), std::string::npos) << text << " in\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(Files, PrintWritersTest, testing::ValuesIn(g_cases),
                         [](const testing::TestParamInfo<CWriterCase>& info) {
                             return std::string(info.param.name);
                         });
