// The per-run options through the program itself, without a display: what lands in the
// document (read back with poppler's tools), the one document of -o, standard input, and
// the usage errors that print nothing.
#include "tests/support/TestSupport.h"
#include "tests/system/ProgramRun.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

using programrun::CRun;
using programrun::RunQuorvel;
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
    const std::string out = File("font.pdf");
    for (const char* family : {"DejaVu Sans Mono", "Liberation Mono"}) {
        CRun run = Run({"-f", family, "-o", out, File("b.txt")});
        ASSERT_EQ(run.status, 0) << run.err;
        std::string fonts = Shell("pdffonts " + ShellQuoted(out));
        std::string face;
        for (char c : std::string(family))
            if (c != ' ')
                face += c;
        EXPECT_NE(fonts.find(face), std::string::npos) << family << "\n" << fonts;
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
    const std::string seen = File("notifications.txt");
    const std::string program =
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:strict_string_checks=0\" xvfb-run -a -n 170 env -u "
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
