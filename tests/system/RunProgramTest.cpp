// The program itself, run as a user runs it on a machine without a display: what it
// prints, what it reports for each file on standard output and standard error, the exit
// status a script sees, standard input as a file, and --help and --version.
#include "tests/system/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using programrun::CRun;
using programrun::ProgramCommand;
using programrun::RunLine;
using programrun::RunQuorvel;
using programrun::Sample;
using testsupport::FileExists;
using testsupport::ListDir;
using testsupport::PdfText;
using testsupport::ShellQuoted;
using testsupport::WriteFile;

namespace {

TEST(RunProgram, SamplePrintsToThePdfPrinterInDocumentsQuorvelAndSaysWhere) {
    testsupport::TempWindowsDir home;
    CRun run = RunQuorvel(home, {Sample()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hello.txt: Completed (1 pages) -> ~/Documents/Quorvel/hello.txt.pdf\n");
    // No toolkit chatter: the runtime folder is not set, which is no news to the user.
    EXPECT_EQ(run.err, "");
    // First run: WIN.INI names the built-in PDF printer on ~/Documents/Quorvel.
    EXPECT_TRUE(FileExists(home.File(".config/quorvel/win.ini")));
    std::string pdf = home.File("Documents/Quorvel/hello.txt.pdf");
    ASSERT_TRUE(FileExists(pdf));
    std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Hello from Quorvel!"), std::string::npos) << text;
    EXPECT_NE(text.find("hello.txt"), std::string::npos) << text; // the heading
    EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
    EXPECT_EQ(ListDir(home.File("Documents/Quorvel")), std::vector<std::string>{"hello.txt.pdf"});
}

TEST(RunProgram, FoldersComeFromTheEnvironmentWhenSet) {
    testsupport::TempWindowsDir home;
    CRun run =
        RunLine(ProgramCommand({"HOME=" + home.Path(), "QUORVEL_HOME=" + home.File("settings"),
                                "XDG_DOCUMENTS_DIR=" + home.File("Papers")},
                               {Sample(), Sample()}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(FileExists(home.File("settings/win.ini")));
    EXPECT_EQ(ListDir(home.File("Papers/Quorvel")),
              (std::vector<std::string>{"hello.txt (2).pdf", "hello.txt.pdf"}));
    EXPECT_EQ(run.out, "hello.txt: Completed (1 pages) -> ~/Papers/Quorvel/hello.txt.pdf\n"
                       "hello.txt: Completed (1 pages) -> ~/Papers/Quorvel/hello.txt (2).pdf\n");
    EXPECT_FALSE(FileExists(home.File("Documents")));
}

TEST(RunProgram, ADocumentsFolderWithALineBreakPrintsIntoTheHomeFolderRunAfterRun) {
    testsupport::TempWindowsDir home;
    const std::vector<std::string> settings = {"HOME=" + home.Path(),
                                               "XDG_DOCUMENTS_DIR=" + home.Path() + "/My\nDocs"};
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        CRun result = RunLine(ProgramCommand(settings, {Sample()}));
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(testsupport::ReadFile(home.File(".config/quorvel/win.ini")),
                  "[windows]\ndevice=PDF File,PDF," + home.Path() + "/Quorvel\n");
    }
    EXPECT_EQ(ListDir(home.File("Quorvel")),
              (std::vector<std::string>{"hello.txt (2).pdf", "hello.txt.pdf"}));
    EXPECT_NE(PdfText(home.File("Quorvel/hello.txt.pdf")).find("Hello from Quorvel!"),
              std::string::npos);
}

TEST(RunProgram, EachFileIsReportedAsItEndsAndAFailureMakesTheStatusOne) {
    testsupport::TempWindowsDir home;
    WriteFile(home.File("notes.txt"), "one\ntwo\n");
    WriteFile(home.File("empty.txt"), "");
    ASSERT_EQ(testsupport::RunCommand({"mkfifo", home.File("pipe")}).status, 0);
    struct CCase {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
    };
    const std::string notesLine =
        "notes.txt: Completed (1 pages) -> ~/Documents/Quorvel/notes.txt.pdf\n";
    const CCase cases[] = {
        {{"empty.txt"}, 0, "empty.txt: Completed (0 pages)\n", ""},
        {{"nosuch.txt"}, 1, "", "nosuch.txt: File open failed: No such file or directory\n"},
        // A FIFO is refused rather than read: nothing may block the program.
        {{"pipe"}, 1, "", "pipe: File open failed: Not a regular file\n"},
        {{"notes.txt", "nosuch.txt", "empty.txt", "pipe"},
         1,
         notesLine + "empty.txt: Completed (0 pages)\n",
         "nosuch.txt: File open failed: No such file or directory\n"
         "pipe: File open failed: Not a regular file\n"},
        // Quiet: the completed jobs say nothing, the failures still do.
        {{"-q", "nosuch.txt", "empty.txt"},
         1,
         "",
         "nosuch.txt: File open failed: No such file or directory\n"},
        {{"empty.txt", "/Q"}, 0, "", ""},
    };
    for (const CCase& c : cases) {
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments)
            arguments.push_back(argument[0] == '-' || argument[0] == '/' ? argument
                                                                         : home.File(argument));
        CRun run = RunQuorvel(home, arguments);
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(ListDir(home.File("Documents/Quorvel")), std::vector<std::string>{"notes.txt.pdf"});

    // A name too long to be a path is refused with its message, and that is a failure too.
    std::string longName = home.File(std::string(5000, 'n'));
    CRun refused = RunQuorvel(home, {longName, home.File("empty.txt")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "empty.txt: Completed (0 pages)\n");
    EXPECT_EQ(refused.err.rfind("quorvel: File name too long: " + home.Path() + "/nnn", 0), 0u)
        << refused.err;
}

TEST(RunProgram, UsageErrorsExitWithTwoAndPrintNothing) {
    testsupport::TempWindowsDir home;
    struct CCase {
        std::vector<std::string> arguments;
        std::string err;
    };
    const CCase cases[] = {
        {{"-x"}, "quorvel: Invalid option: -x\n"},
        {{Sample(), "-x", Sample()}, "quorvel: Invalid option: -x\n"},
        {{"--quiet=yes"}, "quorvel: Invalid option: --quiet=yes\n"},
        {{"-", Sample(), "-"}, "quorvel: standard input (\"-\") can be printed only once\n"},
    };
    for (const CCase& c : cases) {
        CRun run = RunQuorvel(home, c.arguments, "<" + Sample());
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_FALSE(FileExists(home.File("Documents")));
}

TEST(RunProgram, StandardInputPrintsUnderItsOwnNameAndLeavesNoCopyBehind) {
    testsupport::TempWindowsDir home;
    std::string runtime = home.File("runtime");
    ASSERT_EQ(testsupport::RunCommand({"mkdir", "-m", "700", runtime}).status, 0);
    CRun run = RunLine(
        ProgramCommand({"HOME=" + home.Path(), "XDG_RUNTIME_DIR=" + runtime}, {"-", Sample()}),
        "printf 'piped line one\\npiped line two\\n' |");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "(standard input): Completed (1 pages) -> ~/Documents/Quorvel/stdin.pdf\n"
                       "hello.txt: Completed (1 pages) -> ~/Documents/Quorvel/hello.txt.pdf\n");
    EXPECT_EQ(run.err, "");
    std::string text = PdfText(home.File("Documents/Quorvel/stdin.pdf"));
    EXPECT_NE(text.find("(standard input)"), std::string::npos) << text; // the heading
    EXPECT_NE(text.find("piped line two"), std::string::npos) << text;
    EXPECT_EQ(ListDir(runtime), std::vector<std::string>{});
}

TEST(RunProgram, StandardInputLeavesNoCopyBehindWhenItsJobFails) {
    testsupport::TempWindowsDir home;
    std::string runtime = home.File("runtime");
    ASSERT_EQ(testsupport::RunCommand({"mkdir", "-m", "700", runtime}).status, 0);
    // The PDF printer's port is a file, not a folder: the job cannot get its printer.
    WriteFile(home.File("not-a-folder"), "");
    ASSERT_EQ(testsupport::RunCommand({"mkdir", "-p", home.File(".config/quorvel")}).status, 0);
    WriteFile(home.File(".config/quorvel/win.ini"),
              "[windows]\ndevice=PDF File,PDF," + home.File("not-a-folder") + "\n");
    CRun run = RunLine(ProgramCommand({"HOME=" + home.Path(), "XDG_RUNTIME_DIR=" + runtime}, {"-"}),
                       "printf 'text\\n' |");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "(standard input): Get printer DC failed: " + home.File("not-a-folder") +
                           ": Not a directory\n");
    EXPECT_EQ(ListDir(runtime), std::vector<std::string>{});
}

TEST(RunProgram, ATerminalOnStandardInputIsRefusedAndNothingPrinted) {
    testsupport::TempWindowsDir home;
    // script(1) runs the program on a pseudo-terminal and passes its exit status on.
    std::string command = ProgramCommand({"HOME=" + home.Path()}, {Sample(), "-"});
    testsupport::CommandResult run =
        testsupport::RunCommand({"script", "-qec", command, "/dev/null"});
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("quorvel: standard input is a terminal"), std::string::npos) << run.out;
    EXPECT_FALSE(FileExists(home.File("Documents")));
}

TEST(RunProgram, WithADisplayTheFilesPrintMinimizedAndAreReportedAlike) {
    testsupport::TempWindowsDir home;
    // A private X server for the run; the program sees DISPLAY and opens its window.
    // Under the sanitizers, strict string checks are off for this run: the X keyboard
    // library strndup()s server replies that are not NUL-terminated, which those checks
    // report although strndup reads no further than the length it is given.
    std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:strict_string_checks=0\" "
                          "xvfb-run -a -n 150 -f " +
                          ShellQuoted(home.File("Xauthority")) +
                          " env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QUORVEL_HOME "
                          "-u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR HOME=" +
                          ShellQuoted(home.Path()) + " timeout 120 " +
                          ShellQuoted(QUORVEL_PROGRAM) + " " + ShellQuoted(Sample()) + " " +
                          ShellQuoted(home.File("nosuch.txt"));
    CRun run = RunLine(command);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "hello.txt: Completed (1 pages) -> ~/Documents/Quorvel/hello.txt.pdf\n");
    EXPECT_EQ(run.err, "nosuch.txt: File open failed: No such file or directory\n");
}

TEST(RunProgram, HelpAndVersionAnswerWithoutAWindow) {
    testsupport::TempWindowsDir home;
    CRun help = RunQuorvel(home, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* part : {"Usage: quorvel", "-s SETUP", "-q", "--version", "quorvel.ini",
                             "~/Documents/Quorvel", "Exit status: 0", "2 for a usage error"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
    // The help file beside the program in the build tree.
    EXPECT_NE(help.out.find("Help file: " + std::string(QUORVEL_BUILD_DIR) + "/quorvel.HLP\n"),
              std::string::npos)
        << help.out;

    CRun version = RunQuorvel(home, {"Sample.txt", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out.rfind("quorvel 1.01\nQt 6.", 0), 0u) << version.out;
    for (const char* library : {"fontconfig 2.", "FreeType 2.", "HarfBuzz ", "FriBidi 1.",
                                "libdeflate 1.", "CUPS 2.", "GNU source-highlight 3."})
        EXPECT_NE(version.out.find(library), std::string::npos) << version.out;
    EXPECT_FALSE(FileExists(home.File("Documents")));
    EXPECT_FALSE(FileExists(home.File(".config/quorvel/win.ini"))); // no window was made
}

} // namespace
