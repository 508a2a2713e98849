// The per-run options through the program itself, without a display: what lands in the
// document (read back with poppler's tools), the one document of -o, standard input, and
// the usage errors that print nothing.
#include "tests/support/TestSupport.h"
#include "tests/system/ProgramRun.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using programrun::CRun;
using programrun::RunQuorvel;
using programrun::WriteSetups;
using testsupport::FileExists;
using testsupport::ListDir;
using testsupport::PdfPageCount;
using testsupport::ShellQuoted;
using testsupport::WriteFile;

namespace {

std::string Lines(const std::string& prefix, int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += prefix + "-line-" + std::to_string(i) + "\n";
    return text;
}

std::string Shell(const std::string& command) {
    return testsupport::RunShell(command).out;
}

// The text of the sheets from first to last (0: to the end), as laid out, with every run
// of blanks made one space.
std::string SheetText(const std::string& pdf, int first, int last = -1) {
    std::string range = " -f " + std::to_string(first);
    if (last != 0)
        range += " -l " + std::to_string(last < 0 ? first : last);
    std::string text = Shell("pdftotext -layout" + range + " " + ShellQuoted(pdf) + " -");
    std::string squeezed;
    for (char c : text)
        if (c != ' ' || squeezed.empty() || squeezed.back() != ' ')
            squeezed += c;
    return squeezed;
}

std::string Text(const std::string& pdf) {
    return SheetText(pdf, 1, 0);
}

bool IsLandscape(const std::string& pdf, int sheet) {
    const std::string n = std::to_string(sheet);
    std::string info =
        Shell("pdfinfo -f " + n + " -l " + n + " " + ShellQuoted(pdf) + " | grep 'size:'");
    double width = 0, height = 0;
    size_t colon = info.find(':');
    if (colon == std::string::npos ||
        std::sscanf(info.c_str() + colon + 1, " %lf x %lf", &width, &height) != 2)
        return false;
    return width > height;
}

// How often part stands in text not followed by a digit ("line-1" is not "line-12").
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        const size_t next = at + part.size();
        if (next == text.size() || !std::isdigit(static_cast<unsigned char>(text[next])))
            ++count;
    }
    return count;
}

// A sheet's size in points.
struct CSheetSize {
    double width = 0;
    double height = 0;
};

// Each page's size and rotation as pdfinfo reports them, first page to last.
std::vector<std::pair<CSheetSize, int>> PdfSheets(const std::string& pdf) {
    std::istringstream info(Shell("pdfinfo -f 1 -l 9999 " + ShellQuoted(pdf)));
    std::vector<std::pair<CSheetSize, int>> sheets;
    for (std::string line; std::getline(info, line);) {
        int page = 0, rotation = 0;
        CSheetSize size;
        if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf", &page, &size.width,
                        &size.height) == 3)
            sheets.push_back({size, -1});
        else if (std::sscanf(line.c_str(), "Page %d rot: %d", &page, &rotation) == 2 &&
                 !sheets.empty())
            sheets.back().second = rotation;
    }
    return sheets;
}

// What ghostscript makes of each page of a PostScript file: its size (rendered at one
// pixel a point) and its text.
struct CRenderedPage {
    CSheetSize size;
    std::string text;
};

// Reads the width and height of a PGM file's header.
bool PgmSize(const std::string& pgm, CSheetSize* size) {
    std::istringstream in(testsupport::ReadFile(pgm));
    std::string word;
    int found = 0;
    double values[2] = {0, 0};
    in >> word;
    if (word != "P5")
        return false;
    while (found < 2 && in >> word) {
        if (word[0] == '#') {
            std::getline(in, word);
            continue;
        }
        values[found++] = std::atof(word.c_str());
    }
    *size = {values[0], values[1]};
    return found == 2;
}

std::vector<CRenderedPage> RenderedPages(const std::string& ps, const std::string& folder,
                                         std::string* messages) {
    const std::string gs = "gs -q -dNOPAUSE -dBATCH -dSAFER -r72 ";
    testsupport::CommandResult rendered = testsupport::RunShell(
        gs + "-sDEVICE=pgmraw -sOutputFile=" + ShellQuoted(folder + "/page%d.pgm") + " " +
            ShellQuoted(ps),
        messages);
    testsupport::RunShell(gs + "-sDEVICE=txtwrite -sOutputFile=" +
                          ShellQuoted(folder + "/page%d.txt") + " " + ShellQuoted(ps));
    std::vector<CRenderedPage> pages;
    if (rendered.status != 0)
        return pages;
    for (int n = 1;; ++n) {
        CRenderedPage page;
        if (!PgmSize(folder + "/page" + std::to_string(n) + ".pgm", &page.size))
            break;
        page.text = testsupport::ReadFile(folder + "/page" + std::to_string(n) + ".txt");
        pages.push_back(page);
    }
    return pages;
}

// The values of a DSC comment ("%%PageBoundingBox:"), each line's rest, in order.
std::vector<std::string> DscValues(const std::string& ps, const std::string& comment) {
    std::vector<std::string> values;
    std::istringstream in(ps);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(comment, 0) == 0)
            values.push_back(line.substr(comment.size()));
    return values;
}

// "0 0 W H" of a sheet as the comments give it, in whole points.
std::string DscBox(const CSheetSize& size) {
    return " 0 0 " + std::to_string(int(std::ceil(size.width - 0.005))) + " " +
           std::to_string(int(std::ceil(size.height - 0.005)));
}

// The PDF with its objects and streams laid open, without what differs from one run to
// the next (its dates and its ID).
std::string ComparablePdf(const std::string& pdf) {
    return Shell("qpdf --qdf --object-streams=disable --compress-streams=n --decode-level=all " +
                 ShellQuoted(pdf) + " - | grep -av 'CreationDate\\|ModDate\\|/ID \\['");
}

class CommandLineRun : public ::testing::Test {
protected:
    void SetUp() override {
        // 150 lines: three pages of 66 lines, the last one short.
        WriteFile(home.File("a.txt"), Lines("alpha", 150));
        WriteFile(home.File("b.txt"), Lines("beta", 70));
    }
    std::string File(const std::string& name) const { return home.File(name); }
    CRun Run(const std::vector<std::string>& arguments,
             const std::string& stdinFrom = "</dev/null") {
        return RunQuorvel(home, arguments, stdinFrom);
    }

    testsupport::TempWindowsDir home;
};

TEST_F(CommandLineRun, OutputPutsEveryFileAfterItIntoOneDocumentEachOnItsOwnSheets) {
    const std::string out = File("both.pdf");
    CRun run = Run({"-2", "-C", "-o", out, File("a.txt"), File("b.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "a.txt: Completed (3 pages) -> ~/both.pdf\n"
                       "b.txt: Completed (2 pages) -> ~/both.pdf\n");
    // a.txt: pages 1-2 on sheet 1, page 3 alone on sheet 2; b.txt starts on sheet 3.
    ASSERT_EQ(PdfPageCount(out), 3);
    for (int sheet = 1; sheet <= 3; ++sheet)
        EXPECT_TRUE(IsLandscape(out, sheet)) << sheet;
    const std::string first = SheetText(out, 1), second = SheetText(out, 2),
                      third = SheetText(out, 3);
    EXPECT_NE(first.find("Page 1"), std::string::npos) << first;
    EXPECT_NE(first.find("Page 2"), std::string::npos) << first;
    EXPECT_NE(first.find("0001: alpha-line-1"), std::string::npos) << first; // line numbers
    EXPECT_NE(second.find("alpha-line-150"), std::string::npos) << second;
    EXPECT_EQ(second.find("beta"), std::string::npos) << second;
    EXPECT_NE(third.find("b.txt"), std::string::npos) << third;
    EXPECT_NE(third.find("0001: beta-line-1"), std::string::npos) << third;
    EXPECT_EQ(third.find("alpha"), std::string::npos) << third;
    // Nothing but the document: no temporary file beside it, no PDF printer output.
    EXPECT_FALSE(FileExists(File("Documents/Quorvel")));
    for (const std::string& name : ListDir(home.Path()))
        EXPECT_EQ(name.find(".both.pdf"), std::string::npos) << name;
}

// Every file of one document keeps the paper and orientation of its own setup, in a PDF
// file, in a PDF through a pipe and in PostScript.
TEST_F(CommandLineRun, EachFileOfOneDocumentIsOnThePaperOfItsOwnSetup) {
    WriteFile(File("c.txt"), Lines("gamma", 10));
    WriteSetups(home, {{"A4Upright", "Printer.PaperSize=9\nPrinter.Landscape=no\n"},
                       {"LetterWide", "Printer.PaperSize=1\nPrinter.Landscape=yes\n"},
                       {"A3Upright", "Printer.PaperSize=8\nPrinter.Landscape=no\n"},
                       // Two metres long: the driver lowers the resolution for it.
                       {"Banner", "Printer.PaperSize=256\nPrinter.PaperWidth=2100\n"
                                  "Printer.PaperLength=20000\nPrinter.Landscape=no\n"}});
    const CSheetSize a4{595.276, 841.89}, a4Wide{841.89, 595.276}, letterWide{792, 612},
        a3{841.89, 1190.551}, banner{595.276, 5669.291}, bannerWide{5669.291, 595.276};
    struct CSheet {
        CSheetSize size;
        std::string holds;
        std::string lacks;
    };
    struct CCase {
        std::vector<std::string> arguments;
        std::vector<CSheet> sheets;
    };
    const CCase cases[] = {
        // The default paper (A4 here), upright for a.txt, turned for b.txt.
        {{"-R", File("a.txt"), "-r", File("b.txt")},
         {{a4, "alpha-line-1", "beta"},
          {a4, "alpha-line-150", "beta"},
          {a4Wide, "beta-line-1", "alpha"}}},
        // Back on the first file's paper after another.
        {{"-s", "A4Upright", File("a.txt"), "-s", "LetterWide", File("b.txt"), "-s", "A4Upright",
          File("c.txt")},
         {{a4, "alpha-line-1", "beta"},
          {a4, "alpha-line-150", "beta"},
          {letterWide, "beta-line-1", "alpha"},
          {a4, "gamma-line-1", "beta"}}},
        // A sheet of another resolution, upright and then turned by -r.
        {{"-s", "A3Upright", File("c.txt"), "-s", "Banner", File("b.txt"), "-r", File("a.txt")},
         {{a3, "gamma-line-1", "beta"},
          {banner, "beta-line-70", "gamma"},
          {bannerWide, "alpha-line-1", "beta"},
          {bannerWide, "alpha-line-150", "beta"}}},
    };
    const std::vector<std::string> settings = {"HOME=" + home.Path(), "PAPERSIZE=a4"};
    for (const CCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const std::string pdf = File("mixed.pdf"), piped = File("piped.pdf"), ps = File("mixed.ps");
        for (const std::string& output : {pdf, ps}) {
            std::vector<std::string> arguments = {"-q", "-o", output};
            arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
            CRun run = programrun::RunLine(programrun::ProgramCommand(settings, arguments));
            ASSERT_EQ(run.status, 0) << run.err;
        }
        std::vector<std::string> arguments = {"-o", "-"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // The program's own status, said after it ends, since the pipe's is cat's.
        std::string err;
        testsupport::RunShell("{ " + programrun::ProgramCommand(settings, arguments) +
                                  " </dev/null; echo \"status $?\" >&2; } | cat >" +
                                  ShellQuoted(piped),
                              &err);
        ASSERT_NE(err.find("status 0"), std::string::npos) << err;

        for (const std::string& document : {pdf, piped}) {
            SCOPED_TRACE(document);
            const auto sheets = PdfSheets(document);
            ASSERT_EQ(sheets.size(), c.sheets.size());
            for (size_t i = 0; i < sheets.size(); ++i) {
                SCOPED_TRACE("sheet " + std::to_string(i + 1));
                EXPECT_NEAR(sheets[i].first.width, c.sheets[i].size.width, 0.01);
                EXPECT_NEAR(sheets[i].first.height, c.sheets[i].size.height, 0.01);
                EXPECT_EQ(sheets[i].second, 0); // a wide sheet is wide paper, not turned
                const std::string text = SheetText(document, int(i + 1));
                EXPECT_NE(text.find(c.sheets[i].holds), std::string::npos) << text;
                EXPECT_EQ(text.find(c.sheets[i].lacks), std::string::npos) << text;
            }
        }

        // PostScript: what ghostscript renders, page by page, and what a spooler reads.
        std::string messages;
        const auto pages = RenderedPages(ps, home.Path(), &messages);
        EXPECT_EQ(messages, "");
        ASSERT_EQ(pages.size(), c.sheets.size());
        const std::string program = testsupport::ReadFile(ps);
        const auto boxes = DscValues(program, "%%PageBoundingBox:");
        ASSERT_EQ(boxes.size(), c.sheets.size());
        std::set<std::string> media;
        for (size_t i = 0; i < pages.size(); ++i) {
            SCOPED_TRACE("page " + std::to_string(i + 1));
            EXPECT_NEAR(pages[i].size.width, c.sheets[i].size.width, 1.0);
            EXPECT_NEAR(pages[i].size.height, c.sheets[i].size.height, 1.0);
            EXPECT_NE(pages[i].text.find(c.sheets[i].holds), std::string::npos) << pages[i].text;
            EXPECT_EQ(pages[i].text.find(c.sheets[i].lacks), std::string::npos) << pages[i].text;
            EXPECT_EQ(boxes[i], DscBox(c.sheets[i].size));
            media.insert(DscBox(c.sheets[i].size));
        }
        // One medium listed for each size, and each page's own named for the pages of
        // every medium but the first.
        const auto listed = DscValues(program, "%%DocumentMedia:"),
                   more = DscValues(program, "%%+ ");
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed.size() + more.size(), media.size());
        EXPECT_EQ(DscValues(program, "%%PageOrientation: Portrait").size(), c.sheets.size());
    }
}

TEST_F(CommandLineRun, LayoutOrientationHeadingAndFontOptionsReachTheSheets) {
    struct CCase {
        std::vector<std::string> options;
        int sheets; // for a.txt's three pages
        bool landscape;
        bool heading;
    };
    const CCase cases[] = {
        {{"-4"}, 1, false, true},
        {{"--columns=3", "--rows", "1", "-r"}, 1, true, true},
        {{"--columns", "1", "--rows=1", "--portrait"}, 3, false, true},
        {{"-2", "-R"}, 2, false, true},
        {{"--columns=1", "-B", "--landscape"}, 3, true, false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const std::string out = File("layout.pdf");
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-o", out, File("a.txt")});
        CRun run = Run(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(PdfPageCount(out), c.sheets);
        EXPECT_EQ(IsLandscape(out, 1), c.landscape);
        std::string text = Text(out);
        EXPECT_EQ(text.find("Page 1") != std::string::npos, c.heading) << text;
        EXPECT_NE(text.find("alpha-line-150"), std::string::npos);
    }
    // A family is taken as the font dialog takes a typed name: whole, in any case.
    const std::string out = File("font.pdf");
    const std::pair<const char*, const char*> families[] = {
        {"DejaVu Sans Mono", "DejaVuSansMono"},
        {"liberation MONO", "LiberationMono"},
        {"--font=dejavu sans mono", "DejaVuSansMono"},
    };
    for (const auto& [family, face] : families) {
        std::vector<std::string> arguments = {"-f", family};
        if (std::string(family).rfind("--", 0) == 0)
            arguments = {family};
        arguments.insert(arguments.end(), {"-o", out, File("b.txt")});
        CRun run = Run(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        std::string fonts = Shell("pdffonts " + ShellQuoted(out));
        EXPECT_NE(fonts.find(face), std::string::npos) << family << "\n" << fonts;
    }
}

// The jobs of a run share fonts and font subsets where their setups agree; each file comes
// out as it does in a run of its own, after files of other sizes, faces and glyphs.
TEST_F(CommandLineRun, EachFileOfARunPrintsAsInARunOfItsOwn) {
    WriteFile(File("c.txt"), "Quick zephyrs blow, vexing daft Jim: \xC3\x84\xC3\x96\xC3\x9C "
                             "\xE6\x97\xA5\xE6\x9C\xAC\n");
    struct CJob {
        std::vector<std::string> options; // all the run's options before the file
        std::string file;
        std::string pdf; // its name in the run of all of them
    };
    const std::string mono = "DejaVu Sans Mono";
    const CJob jobs[] = {
        {{}, "a.txt", "a.txt.pdf"},
        {{"-4"}, "b.txt", "b.txt.pdf"},
        {{"-4"}, "a.txt", "a.txt (2).pdf"},
        {{"-4", "-f", mono}, "c.txt", "c.txt.pdf"},
        {{"-4", "-f", mono}, "a.txt", "a.txt (3).pdf"},
        {{"-4", "-f", mono, "-2"}, "c.txt", "c.txt (2).pdf"},
    };
    std::vector<std::string> all;
    std::vector<std::string> options;
    for (const CJob& job : jobs) {
        for (size_t i = options.size(); i < job.options.size(); ++i)
            all.push_back(job.options[i]);
        options = job.options;
        all.push_back(File(job.file));
    }
    CRun run = Run(all);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const CJob& job : jobs) {
        SCOPED_TRACE(job.pdf);
        testsupport::TempWindowsDir alone;
        std::vector<std::string> arguments = job.options;
        arguments.push_back(File(job.file));
        CRun single = RunQuorvel(alone, arguments);
        ASSERT_EQ(single.status, 0) << single.err;
        const std::string own = ComparablePdf(alone.File("Documents/Quorvel/" + job.file + ".pdf"));
        ASSERT_GT(own.size(), 1000u);
        EXPECT_TRUE(ComparablePdf(home.File("Documents/Quorvel/" + job.pdf)) == own);
    }
}

TEST_F(CommandLineRun, PageRangesAndCopiesChooseThePagesOnTheSheets) {
    // Five pages of 66 lines.
    WriteFile(File("long.txt"), Lines("gamma", 66 * 5));
    const std::string out = File("pages.pdf");
    CRun run = Run({"--columns=1", "--rows=1", "-a", "2-3,5", "-o", out, File("long.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "long.txt: Completed (3 pages) -> ~/pages.pdf\n");
    ASSERT_EQ(PdfPageCount(out), 3);
    EXPECT_NE(SheetText(out, 1).find("Page 2"), std::string::npos);
    EXPECT_NE(SheetText(out, 2).find("Page 3"), std::string::npos);
    EXPECT_NE(SheetText(out, 3).find("Page 5"), std::string::npos);
    EXPECT_EQ(Text(out).find("Page 4"), std::string::npos);

    // Two up: the chosen pages fill the sheets together.
    run = Run({"-2", "--pages=1,3-", "-o", out, File("long.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(PdfPageCount(out), 2);
    EXPECT_NE(SheetText(out, 1).find("Page 3"), std::string::npos);
    EXPECT_NE(SheetText(out, 2).find("Page 5"), std::string::npos);

    // Copies into a file: the pages again, collated, each copy on sheets of its own.
    run = Run({"-2", "-n", "2", "-o", out, File("a.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(PdfPageCount(out), 4);
    EXPECT_NE(SheetText(out, 2).find("Page 3"), std::string::npos);
    EXPECT_NE(SheetText(out, 3).find("Page 1"), std::string::npos);
    EXPECT_NE(SheetText(out, 4).find("Page 3"), std::string::npos);
    EXPECT_EQ(Count(Text(out), "alpha-line-1"), 2u);
}

TEST_F(CommandLineRun, StandardOutputPostScriptAndPipedInput) {
    // -o - into a pipe: the reader gets a whole PDF, and no report line is mixed in.
    std::string piped =
        Shell(programrun::ProgramCommand({"HOME=" + home.Path()}, {"-o", "-", File("a.txt")}) +
              " </dev/null | pdftotext - -");
    EXPECT_NE(piped.find("alpha-line-150"), std::string::npos) << piped;
    EXPECT_EQ(piped.find("Completed"), std::string::npos);

    // No file, no display, standard input not a terminal: what is piped in is printed.
    const std::string diff = File("diff.pdf");
    CRun run = Run({"-o", diff}, "printf 'diff --git a/x b/x\\n+added\\n' |");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "(standard input): Completed (1 pages) -> ~/diff.pdf\n");
    EXPECT_NE(Text(diff).find("+added"), std::string::npos);

    const std::string ps = File("both.ps");
    run = Run({"-o", ps, File("a.txt"), File("b.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string head = testsupport::ReadFile(ps).substr(0, 4);
    EXPECT_EQ(head, "%!PS");
    EXPECT_EQ(Count(testsupport::ReadFile(ps), "%%Page:"), 3u);
}

TEST_F(CommandLineRun, AFailedDocumentLeavesTheOldFileAndNothingBesideIt) {
    const std::string out = File("kept.pdf");
    WriteFile(out, "the old document");
    CRun run = Run({"-o", out, File("no-such.txt")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no-such.txt: File open failed"), std::string::npos) << run.err;
    EXPECT_EQ(testsupport::ReadFile(out), "the old document");
    // A file that prints, then one that does not: the document holds the first.
    run = Run({"-o", out, File("a.txt"), File("no-such.txt")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(PdfPageCount(out), 2);
    for (const std::string& name : ListDir(home.Path()))
        EXPECT_EQ(name.find(".kept.pdf"), std::string::npos) << name;
}

// -o into what is not a plain file: a named pipe (as /dev/null or /dev/stdout would be)
// gets the document written into it and is still a pipe afterwards; a link gets the
// document where it points and is still a link.
TEST_F(CommandLineRun, OutputIntoAPipeOrThroughALinkKeepsWhatTheNameStandsFor) {
    const std::string pipe = File("pipe.pdf"), copy = File("copy.pdf");
    ASSERT_EQ(Shell("mkfifo " + ShellQuoted(pipe) + " && echo made"), "made\n");
    CRun run = programrun::RunLine(
        "timeout 20 cat " + ShellQuoted(pipe) + " >" + ShellQuoted(copy) + " & " +
        programrun::ProgramCommand({"HOME=" + home.Path()}, {"-o", pipe, File("a.txt")}) +
        "; status=$?; wait; exit $status");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Shell("test -p " + ShellQuoted(pipe) + " && echo pipe"), "pipe\n");
    EXPECT_EQ(PdfPageCount(copy), 2);
    EXPECT_NE(Text(copy).find("alpha-line-150"), std::string::npos);

    const std::string link = File("link.pdf"), target = File("real.pdf");
    WriteFile(target, "the old document");
    ASSERT_EQ(Shell("ln -s real.pdf " + ShellQuoted(link) + " && echo linked"), "linked\n");
    run = Run({"-o", link, File("b.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Shell("test -L " + ShellQuoted(link) + " && echo link"), "link\n");
    EXPECT_EQ(PdfPageCount(target), 1);
    EXPECT_NE(Text(target).find("beta-line-70"), std::string::npos);
    for (const std::string& name : ListDir(home.Path()))
        EXPECT_EQ(name.find(".real.pdf"), std::string::npos) << name;
}

// A run that puts no page into its document makes no file, and its report names none, as
// the PDF printer's report of an empty file does.
TEST_F(CommandLineRun, ADocumentWithoutPagesIsNeitherMadeNorReported) {
    WriteFile(File("empty.txt"), "");
    struct CCase {
        std::vector<std::string> arguments;
        std::string report;
    };
    const CCase cases[] = {
        {{"-o", File("none.pdf"), File("empty.txt")}, "empty.txt: Completed (0 pages)\n"},
        {{"-a", "9-", "-o", File("none.pdf"), File("a.txt")}, "a.txt: Completed (0 pages)\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        CRun run = Run(c.arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.report);
        EXPECT_FALSE(FileExists(File("none.pdf")));
    }
    // Once a page is in it, a later empty file goes into the same document.
    CRun run = Run({"-o", File("some.pdf"), File("b.txt"), File("empty.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "b.txt: Completed (2 pages) -> ~/some.pdf\n"
                       "empty.txt: Completed (0 pages) -> ~/some.pdf\n");
    EXPECT_EQ(PdfPageCount(File("some.pdf")), 1);
}

// With no print server to answer, -P cannot tell a queue from none, and a job on the
// default queue cannot start: both say the server cannot be reached, not that the queue is
// unknown or a bare "Printer open failed".
TEST_F(CommandLineRun, AServerThatCannotBeReachedIsNamedAsTheReason) {
    const std::string server = "CUPS_SERVER=" + File("no-server.sock");
    CRun run = programrun::RunLine(
        programrun::ProgramCommand({"HOME=" + home.Path(), server}, {"-P", "lab", File("a.txt")}));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("-P: cannot look up the queue \"lab\": the print server "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("cannot be reached"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("is no print queue"), std::string::npos) << run.err;

    run = programrun::RunLine(programrun::ProgramCommand(
        {"HOME=" + home.Path(), server, "PRINTER=lab"}, {File("a.txt")}));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("a.txt: Printer open failed: the print server "), std::string::npos)
        << run.err;
}

TEST_F(CommandLineRun, UsageErrorsNameOptionAndValueAndPrintNothing) {
    struct CCase {
        std::vector<std::string> arguments;
        std::string message;
    };
    const CCase cases[] = {
        {{"--columns=0", File("a.txt")}, "--columns: \"0\""},
        {{"--columns=abc", File("a.txt")}, "--columns: \"abc\""},
        {{"-n", "0", File("a.txt")}, "-n: \"0\""},
        {{"-a", "5-2", File("a.txt")}, "-a: \"5-2\""},
        {{"--sides=sideways", File("a.txt")}, "--sides: \"sideways\""},
        {{"-o", File("nowhere/out.pdf"), File("a.txt")}, "does not exist"},
        {{"-o", File("x.pdf"), "-o", File("y.pdf"), File("a.txt")}, "given twice"},
        {{File("a.txt"), "-o", File("x.pdf")}, "comes after the last file"},
        {{File("a.txt"), "--rows"}, "--rows needs a value"},
        {{"-P", "nosuchqueue", File("a.txt")}, "nosuchqueue"},
        // Families the font dialog would not take typed: unknown, a part of a name, and
        // one that is not fixed-pitch.
        {{"-f", "No Such Family", File("a.txt")}, "-f: There is no font with the name \"No Such"},
        {{"--font=DejaVu Sans", File("a.txt")}, "There is no font with the name \"DejaVu Sans\""},
        {{"-f", "Liberation", File("a.txt")}, "There is no font with the name \"Liberation\""},
        // A file would go both into a document and to a queue.
        {{"-P", "lab", "-o", File("x.pdf"), File("a.txt")},
         "-o: \"" + File("x.pdf") + "\" and the queue \"lab\" of -P"},
        {{"-o", File("x.pdf"), File("a.txt"), "-d", "lab", File("b.txt")},
         "-d: \"lab\" and the document \"" + File("x.pdf") + "\" of -o"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        CRun run = Run(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(FileExists(File("Documents/Quorvel")));
        EXPECT_FALSE(FileExists(File("x.pdf")));
    }
    CRun run = Run({"-h"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("--sides=SIDES"), std::string::npos);
    // "--" makes a file of what looks like an option.
    WriteFile(File("-2"), "a file called -2\n");
    run = RunQuorvel(home, {"-o", File("dash.pdf"), "--", File("-2")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(Text(File("dash.pdf")).find("a file called -2"), std::string::npos);
}

TEST_F(CommandLineRun, ASetupThatIsNotStoredIsReportedAndTheRunGoesOn) {
    const std::string out = File("setup.pdf");
    CRun run = Run({"-s", "NoSuchSetup", "-o", out, File("b.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("NoSuchSetup"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("printing with"), std::string::npos) << run.err;
    EXPECT_EQ(PdfPageCount(out), 1);
}

// A shell loop that waits, at most ten seconds, until the monitor's file holds what: the
// monitor is a monitor once it has lost its own name, and a message it saw may still be on
// its way into the file when the program ends.
std::string UntilSeen(const std::string& file, const std::string& what) {
    return "for i in $(seq 100); do grep -q " + ShellQuoted(what) + " " + ShellQuoted(file) +
           " && break; sleep 0.1; done; ";
}

TEST_F(CommandLineRun, ADesktopLaunchSaysInANotificationWhatWasPrintedAndWhere) {
    // A private session bus with a monitor on it, and a private X server: the program is
    // started as a desktop starts it, its standard error going to no terminal.
    // (-f: the X authority file lives in the test's folder; xvfb-run's own temporary
    // folder could fail to be removed under load, and xvfb-run then exits 5.)
    const std::string seen = File("notifications.txt");
    const std::string program =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:strict_string_checks=0\" xvfb-run -a -n 170 -f " +
        ShellQuoted(File("Xauthority")) +
        " env -u "
        "WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QUORVEL_HOME -u XDG_CONFIG_HOME -u "
        "XDG_DOCUMENTS_DIR -u LPDEST -u PRINTER HOME=" +
        ShellQuoted(home.Path()) + " timeout 120 " + ShellQuoted(QUORVEL_PROGRAM) + " " +
        ShellQuoted(File("a.txt")) + " " + ShellQuoted(File("no<such>.txt")) + " 2>/dev/null";
    const std::string script = "dbus-monitor --session interface=org.freedesktop.Notifications >" +
                               ShellQuoted(seen) + " 2>/dev/null & m=$!; " +
                               UntilSeen(seen, "member=NameLost") + program + "; s=$?; " +
                               UntilSeen(seen, "member=Notify") + "kill $m; exit $s";
    CRun run = programrun::RunLine("timeout 150 dbus-run-session -- sh -c " + ShellQuoted(script) +
                                   " 2>/dev/null");
    EXPECT_EQ(run.status, 1);
    const std::string notified = testsupport::ReadFile(seen);
    EXPECT_NE(notified.find("member=Notify"), std::string::npos) << notified;
    EXPECT_NE(notified.find("Not everything was printed (2 files)"), std::string::npos) << notified;
    // The body is text: what could read as markup is escaped.
    EXPECT_NE(notified.find("a.txt: Completed (3 pages) -&gt; ~/Documents/Quorvel/a.txt.pdf"),
              std::string::npos)
        << notified;
    EXPECT_NE(notified.find("no&lt;such&gt;.txt: File open failed"), std::string::npos) << notified;
    EXPECT_TRUE(FileExists(File("Documents/Quorvel/a.txt.pdf")));

    // Headless there is no desktop to tell.
    const std::string headless =
        "dbus-monitor --session "
        "interface=org.freedesktop.Notifications >" +
        ShellQuoted(seen) + " 2>/dev/null & m=$!; " + UntilSeen(seen, "member=NameLost") +
        programrun::ProgramCommand({"HOME=" + home.Path()}, {File("b.txt")}) +
        " </dev/null >/dev/null 2>&1; sleep 0.5; kill $m";
    programrun::RunLine("timeout 150 dbus-run-session -- sh -c " + ShellQuoted(headless) +
                        " 2>/dev/null");
    EXPECT_EQ(testsupport::ReadFile(seen).find("member=Notify"), std::string::npos);
}

} // namespace

namespace {

// The faces and inks a document is drawn in, as mutool reads them.
std::string FacesAndInks(const std::string& pdf) {
    return Shell("mutool draw -q -F stext -o - " + ShellQuoted(pdf) +
                 " 2>/dev/null | grep -o -E 'font name=\"[^\"]*\"|color=\"#[0-9a-f]*\"' | sort -u");
}

TEST_F(CommandLineRun, HighlightOptionsTurnItOnForceALanguageAndTurnItOff) {
    const std::string code = "int main(void) { /* note */ return 0; }\n";
    for (const char* name : {"code.c", "notes.txt", "colour.c", "plain.c"})
        WriteFile(File(name), code);
    CRun run = Run({"-E", File("code.c"), "--highlight=c", File("notes.txt"), "--color",
                    File("colour.c"), "--no-highlight", File("plain.c")});
    ASSERT_EQ(run.status, 0) << run.err;
    auto faces = [&](const std::string& name) {
        return FacesAndInks(File("Documents/Quorvel/" + name + ".pdf"));
    };
    const std::string highlighted = faces("code.c");
    EXPECT_NE(highlighted.find("Italic"), std::string::npos) << highlighted;
    EXPECT_EQ(highlighted.find("color=\"#007800\""), std::string::npos) << "black unless asked";
    // A .txt file is no C, unless the language is given.
    EXPECT_NE(faces("notes.txt").find("Italic"), std::string::npos) << faces("notes.txt");
    const std::string coloured = faces("colour.c");
    EXPECT_NE(coloured.find("color=\"#007800\""), std::string::npos) << coloured;
    const std::string plain = faces("plain.c");
    EXPECT_EQ(plain.find("Italic"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("color=\"#007800\""), std::string::npos) << plain;
}

TEST_F(CommandLineRun, AnUnknownLanguageIsAUsageErrorSayingWhereTheNamesComeFrom) {
    for (const char* option : {"--highlight=klingon", "-Eklingon"}) {
        SCOPED_TRACE(option);
        CRun run = Run({option, File("a.txt")});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("\"klingon\" is no language name of GNU Source-highlight"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("lang.map"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(FileExists(File("Documents/Quorvel")));
}

} // namespace
