// The program run as a hostile environment and careless users would run it: files that
// fail part-way, folders it cannot write, names that would command the terminal, signals,
// limits, file systems without hard links, and other runs writing into the same folder.
// Faults of the system come from a small preloaded library (FaultShim.c).
#include "tests/platform/CupsTestServer.h"
#include "tests/system/ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <climits>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using programrun::CBackgroundRun;
using programrun::CRun;
using programrun::ProgramCommand;
using programrun::RunLine;
using programrun::RunQuorvel;
using programrun::Sample;
using programrun::WriteSetups;
using testsupport::FileExists;
using testsupport::ListDir;
using testsupport::PdfText;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The settings that preload the fault library, with its own settings after them.
std::vector<std::string> WithFaults(std::vector<std::string> settings,
                                    const std::string& library = QUORVEL_FAULT_SHIM) {
    // ASAN_OPTIONS may be unset, and a null pointer must not reach std::string, so an empty string
    // stands in for it. Options already set stay in front of the added one rather than being lost.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The sanitizers' runtime wants to come first; the preloaded library does not mind.
    settings.insert(settings.begin(),
                    {"LD_PRELOAD=" + library, "ASAN_OPTIONS=" + std::string(asan ? asan : "") +
                                                  ":verify_asan_link_order=0"});
    return settings;
}

// Gives the path with its symbolic links resolved, or the path as it was given when realpath
// fails. It fails for a file that does not exist yet, so callers make the file or folder first and
// ask afterwards.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : path;
}

// A text file of numbered lines, about bytes long.
std::string LinesFile(const testsupport::TempWindowsDir& home, const std::string& name,
                      size_t bytes) {
    std::string text;
    // The loop stops at the line that reaches the size, so the file overshoots by less than one
    // line. A line is 45 bytes and the digits of its number: 1,000,000 bytes come to 20,223 lines,
    // 200,000 bytes to 4,105.
    for (int line = 1; text.size() < bytes; ++line)
        text += "line " + std::to_string(line) + " of a file that is read part of the way\n";
    WriteFile(home.File(name), text);
    // Written first, resolved second: the path has to exist for its links to be followed. The
    // tests hand this same string to the program and to the fault settings, so that both speak of
    // one path.
    return RealPath(home.File(name));
}

// The list includes hidden names, which HoldsTemporaryFile relies on. A test that compares the
// whole list therefore also proves that no temporary file was left beside the finished ones.
std::vector<std::string> Output(const testsupport::TempWindowsDir& home) {
    return ListDir(home.File("Documents/Quorvel"));
}

bool HoldsTemporaryFile(const std::vector<std::string>& names) {
    // rfind with position 0 can match at the start of the name and nowhere else, so this is a
    // prefix test: a document that merely has ".quorvel-" further on in its name does not count.
    for (const std::string& name : names)
        if (name.rfind(".quorvel-", 0) == 0)
            return true;
    return false;
}

// Settings that hold reads of the file from byte 1000 on until the gate file exists.
std::vector<std::string> Gated(const testsupport::TempWindowsDir& home, const std::string& file) {
    // Nothing here makes the gate file. A test either writes "gate" into home to let the run go
    // on, or ends the run while it is held. The file must be longer than 1000 bytes, or no read
    // would reach the gate.
    return WithFaults({"HOME=" + home.Path(), "QUORVEL_FAULT_FILE=" + file,
                       "QUORVEL_FAULT_READ_GATE=" + home.File("gate"),
                       "QUORVEL_FAULT_READ_GATE_AT=1000"});
}

TEST(Reliability, AFileThatCannotBeReadOnFailsWithItsReasonAndLeavesNothing) {
    testsupport::TempWindowsDir home;
    const std::string file = LinesFile(home, "long.txt", 1000000);
    struct CCase {
        std::vector<std::string> settings;
        std::string path;
        std::string err;
    };
    // Both cases run in the same home, and neither may leave a name in the output folder. The run
    // that succeeds comes after the loop, since its PDF would spoil that check.
    const CCase cases[] = {
        // Reads fail from byte 700,000 on: two thirds of the file would print.
        {WithFaults({"HOME=" + home.Path(), "QUORVEL_FAULT_FILE=" + file,
                     "QUORVEL_FAULT_READ_ERROR_AT=700000"}),
         file, "long.txt: error: File read failed: Input/output error\n"},
        // A file that opens and has no length, whose first read fails.
        {{"HOME=" + home.Path()},
         "/proc/self/mem",
         "mem: error: File read failed: Input/output error\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.path);
        CRun run = RunLine(ProgramCommand(c.settings, {c.path}));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(Output(home), std::vector<std::string>{});
    }
    // The same file read whole prints whole.
    CRun whole = RunQuorvel(home, {file});
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_NE(PdfText(home.File("Documents/Quorvel/long.txt.pdf")).find("line 19000 "),
              std::string::npos);
}

TEST(Reliability, FailuresGiveTheSystemsReasonAfterTheStatus) {
    testsupport::TempWindowsDir home;
    ASSERT_EQ(testsupport::RunCommand({"mkdir", home.File("folder")}).status, 0);
    ASSERT_EQ(testsupport::RunCommand({"mkfifo", home.File("pipe")}).status, 0);
    // Three kinds of path that cannot be printed, in one run: the messages must come in the order
    // of the arguments, and one refusal must not keep the next file from being tried. Opening a
    // FIFO for reading would ordinarily wait for a writer, and this one has none.
    CRun run = RunQuorvel(home, {home.File("nosuch.txt"), home.File("folder"), home.File("pipe")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "nosuch.txt: File open failed: No such file or directory\n"
                       "folder: File open failed: Is a directory\n"
                       "pipe: File open failed: Not a regular file\n");
}

TEST(Reliability, AnOutputFolderThatCannotBeWrittenIsNamedWithTheReason) {
    testsupport::TempWindowsDir home;
    // Root writes anywhere: the run is made as the user nobody, in a home of its own.
    if (getuid() == 0 && testsupport::RunCommand({"setpriv", "--reuid=65534", "--regid=65534",
                                                  "--clear-groups", "true"})
                                 .status != 0)
        GTEST_SKIP() << "cannot run as another user here (setpriv failed)";
    const std::string folder = home.File("read-only");
    ASSERT_EQ(testsupport::RunCommand({"mkdir", "-p", folder, home.File(".config/quorvel")}).status,
              0);
    // The device line makes the read-only folder the port of the PDF printer. The output then goes
    // there instead of to Documents/Quorvel, and the error has to name this folder.
    WriteFile(home.File(".config/quorvel/win.ini"),
              "[windows]\ndevice=PDF File,PDF," + folder + "\n");
    WriteFile(home.File("notes.txt"), "notes\n");
    ASSERT_EQ(testsupport::RunCommand({"chown", "-R", "65534:65534", home.Path()}).status, 0);
    // Mode 555 still allows the folder to be listed but lets its owner make no entry in it. It
    // comes last because nothing could be set up inside the folder afterwards without root's
    // rights.
    ASSERT_EQ(testsupport::RunCommand({"chmod", "555", folder}).status, 0);
    std::string command = ProgramCommand({"HOME=" + home.Path()}, {home.File("notes.txt")});
    if (getuid() == 0)
        command = "setpriv --reuid=65534 --regid=65534 --clear-groups " + command;
    CRun run = RunLine(command);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "notes.txt: error: General error: " + folder + ": Permission denied\n");
    EXPECT_EQ(ListDir(folder), std::vector<std::string>{});
}

TEST(Reliability, AJobTheServerRefusesGivesTheServersMessage) {
    cupstest::CServerOptions options;
    options.queues = {cupstest::CQueue{"office", "A4", 0, 0, "", "", ""}};
    options.defaultQueue = "office";
    cupstest::CCupsServer server(options);
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    // The queue stays in place and the server keeps answering; cupsreject just makes it turn new
    // jobs away. The failure so comes from the server's reply and not from a missing printer or a
    // lost connection.
    ASSERT_EQ(testsupport::RunCommand({"cupsreject", "-h", server.Address(), "office"}).status, 0);
    testsupport::TempWindowsDir home;
    CRun run = RunLine(
        ProgramCommand({"HOME=" + home.Path(), "CUPS_SERVER=" + server.Address()}, {Sample()}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "hello.txt: error: General error: Destination \"office\" is not accepting jobs.\n");
    EXPECT_TRUE(server.Jobs("office").empty());
}

TEST(Reliability, NamesAreEscapedInReportLinesOneLineAFile) {
    testsupport::TempWindowsDir home;
    struct CCase {
        std::string name;
        std::string shown;
    };
    const CCase cases[] = {
        {"title\x1b]0;owned\x07.txt", "title\\x1b]0;owned\\x07.txt"},
        {"cr\rFAKE: Completed.txt", "cr\\x0dFAKE: Completed.txt"},
        {"new\nline.txt", "new\\x0aline.txt"},
        {"del\x7f.txt", "del\\x7f.txt"},
        {"csi\xc2\x9b"
         "31m.txt",
         "csi\\u009b31m.txt"},
        {"raw\x9b"
         "31m.txt",
         "raw\\x9b31m.txt"},
        {"rlo\xe2\x80\xaetxt.exe", "rlo\\u202etxt.exe"},
        {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac.txt"},
    };
    std::vector<std::string> files;
    for (const CCase& c : cases) {
        files.push_back(home.File(c.name));
        WriteFile(files.back(), "text\n");
    }
    // This name is not written to disk, so it fails to open. It brings an escape character into
    // the error stream as well and is the reason the run's status is 1.
    files.push_back(home.File("gone\x1b[2J.txt"));
    CRun run = RunQuorvel(home, files);
    EXPECT_EQ(run.status, 1);
    std::string lines;
    for (const CCase& c : cases)
        lines += c.shown + ": Completed (1 pages) -> ~/Documents/Quorvel/";
    std::vector<std::string> outLines;
    // Cuts the output at its line breaks. Text after the last break would be dropped here, so a
    // report line counts only once it is ended.
    for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos;
         start = end + 1)
        outLines.push_back(run.out.substr(start, end - start));
    // A line break let through from "new\nline.txt" would give nine lines instead of eight. The
    // check has to be fatal, because the loop below uses the line's index to look into cases.
    ASSERT_EQ(outLines.size(), std::size(cases)) << run.out;
    for (size_t i = 0; i < outLines.size(); ++i) {
        EXPECT_EQ(outLines[i].rfind(cases[i].shown + ": Completed (1 pages) -> ", 0), 0u)
            << outLines[i];
        // The cast matters where char is signed: the bytes of the accented and Japanese letters
        // are 0x80 and above, would turn negative and would be taken for control characters below
        // 0x20.
        for (char c : outLines[i])
            EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << outLines[i];
    }
    EXPECT_EQ(run.err, "gone\\x1b[2J.txt: File open failed: No such file or directory\n");

    // The program's own messages on the terminal likewise.
    CRun invalid = RunQuorvel(home, {"-\x1b]0;owned\x07"});
    EXPECT_EQ(invalid.status, 2);
    EXPECT_EQ(invalid.err, "quorvel: Invalid option: -\\x1b]0;owned\\x07\n");
}

TEST(Reliability, AReportThatCannotBeWrittenMakesTheStatusOne) {
    testsupport::TempWindowsDir home;
    // Each write to /dev/full fails for want of space, while opening it succeeds. The document
    // itself can be printed; what is lost is the line that reports it, and a script must learn of
    // that from the status.
    CRun lost = RunLine(ProgramCommand({"HOME=" + home.Path()}, {Sample()}) + " >/dev/full");
    EXPECT_EQ(lost.status, 1);
    // Quiet, nothing was to be written: nothing was lost.
    CRun quiet = RunLine(ProgramCommand({"HOME=" + home.Path()}, {"-q", Sample()}) + " >/dev/full");
    EXPECT_EQ(quiet.status, 0) << quiet.err;
}

TEST(Reliability, AFileSizeLimitEndsThatJobAndTheNextFilePrints) {
    testsupport::TempWindowsDir home;
    const std::string big = LinesFile(home, "big.txt", 4000000);
    // The limit holds for this shell and the program it starts. Going over it raises SIGXFSZ,
    // which by default ends the process, so the program has to outlive that signal and see the
    // write fail with "File too large" to reach the second file.
    CRun run =
        RunLine("ulimit -f 100 && " + ProgramCommand({"HOME=" + home.Path()}, {big, Sample()}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "big.txt: error: Out of disk space: File too large\n");
    EXPECT_EQ(run.out, "hello.txt: Completed (1 pages) -> ~/Documents/Quorvel/hello.txt.pdf\n");
    EXPECT_EQ(Output(home), std::vector<std::string>{"hello.txt.pdf"});
}

TEST(Reliability, WithoutHardLinksOrRenamesThatRefuseToReplaceNothingIsOverwritten) {
    testsupport::TempWindowsDir home;
    ASSERT_EQ(testsupport::RunCommand({"mkdir", "-p", home.File("Documents/Quorvel")}).status, 0);
    // The first name the job would choose is taken, and its contents are known, so that an
    // overwrite would show. The sample is then printed twice: the second job must also step past
    // the (2) that the first has just made.
    WriteFile(home.File("Documents/Quorvel/hello.txt.pdf"), "someone else's file");
    CRun run = RunLine(ProgramCommand(
        WithFaults({"HOME=" + home.Path(), "QUORVEL_FAULT_NO_LINKS=1"}), {Sample(), Sample()}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "hello.txt: Completed (1 pages) -> ~/Documents/Quorvel/hello.txt (2).pdf\n"
                       "hello.txt: Completed (1 pages) -> ~/Documents/Quorvel/hello.txt (3).pdf\n");
    EXPECT_EQ(ReadFile(home.File("Documents/Quorvel/hello.txt.pdf")), "someone else's file");
    // The expected names are in byte order, where a space comes before a dot: "hello.txt (2).pdf"
    // stands ahead of "hello.txt.pdf".
    EXPECT_EQ(Output(home), (std::vector<std::string>{"hello.txt (2).pdf", "hello.txt (3).pdf",
                                                      "hello.txt.pdf"}));
    EXPECT_NE(PdfText(home.File("Documents/Quorvel/hello.txt (3).pdf")).find("Hello from Quorvel!"),
              std::string::npos);
}

TEST(Reliability, ASignalDuringAPrintRemovesThePartialFile) {
    struct CCase {
        int signal;
        bool intoOneFile; // -o: the run's document, beside the file it will replace
    };
    const CCase cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGTERM, true}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.signal) + (c.intoOneFile ? " -o" : ""));
        testsupport::TempWindowsDir home;
        const std::string file = LinesFile(home, "long.txt", 200000);
        const std::string folder = home.File(c.intoOneFile ? "out" : "Documents/Quorvel");
        // The folder is made before the run starts, so the empty list at the end speaks of a
        // folder that exists and not of one the run never came to make.
        ASSERT_EQ(testsupport::RunCommand({"mkdir", "-p", folder}).status, 0);
        std::vector<std::string> arguments = {file};
        if (c.intoOneFile)
            arguments = {"-o", folder + "/all.pdf", file};
        // The gate file is not made in this test. The job stays held part-way through its input
        // and cannot finish before the signal arrives, however slow the machine.
        CBackgroundRun run(Gated(home, file), arguments, home.File("out.txt"), home.File("err"));
        auto temporary = [&] {
            // Any hidden name counts here, not just one with the prefix HoldsTemporaryFile looks
            // for. Waiting for it makes sure that the signal meets a partial file, as otherwise an
            // empty folder would prove nothing.
            for (const std::string& name : ListDir(folder))
                if (name[0] == '.')
                    return true;
            return false;
        };
        ASSERT_TRUE(testsupport::WaitUntil(temporary, 60000)) << ReadFile(home.File("err"));
        ASSERT_EQ(kill(run.Pid(), c.signal), 0);
        int status = run.Wait();
        // The run must die of the signal itself. A handler that cleaned up and then called exit
        // would leave the folder just as empty, but the parent would see an ordinary exit and not
        // an interrupted program.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_EQ(ListDir(folder), std::vector<std::string>{});
    }
}

TEST(Reliability, StandardInputFarLargerThanTheRuntimeFolderPrints) {
    testsupport::TempWindowsDir home;
    const std::string runtime = home.File("runtime");
    ASSERT_EQ(testsupport::RunCommand({"mkdir", "-m", "700", runtime}).status, 0);
    // The runtime folder is a file system of 2 MB, as small as a user's often is.
    const std::string mounted = "unshare --user --map-root-user --mount sh -c "
                                "'mount -t tmpfs -o size=2m tmpfs \"$0\" && exec \"$@\"' " +
                                testsupport::ShellQuoted(runtime);
    // The same prefix is tried with "true" first. The path after the quoted script becomes its $0,
    // the mount point, and the words after that become "$@", the command to run. The mount belongs
    // to that run's own namespace and goes away with it.
    if (RunLine(mounted + " true").status != 0)
        GTEST_SKIP() << "no file system can be mounted here (unshare failed)";
    // 20 MB of form feeds, which make no pages of their own, then one line.
    CRun run =
        RunLine(mounted + " " +
                    ProgramCommand({"HOME=" + home.Path(), "XDG_RUNTIME_DIR=" + runtime}, {"-"}),
                "{ head -c 20000000 /dev/zero | tr '\\0' '\\f'; echo 'the last line'; } |");
    // The input is 20,000,000 bytes and the runtime folder holds 2 MB, so a copy kept whole in
    // that folder could not succeed. The PDF lands in Documents, outside the small mount, and can
    // be read after the run.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "(standard input): Completed (1 pages) -> ~/Documents/Quorvel/stdin.pdf\n");
    EXPECT_NE(PdfText(home.File("Documents/Quorvel/stdin.pdf")).find("the last line"),
              std::string::npos);
}

TEST(Reliability, MemoryRunningOutEndsThatJobWithItsErrorAndLeavesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers allocate on their own, not through the failing malloc";
#endif
    testsupport::TempWindowsDir home;
    // The failure is set for byte 1,300,000 of 2,000,000, or 65 per cent of the way, when the
    // document is well under way. A failure at the start would not show whether a partly written
    // file is removed.
    const std::string file = LinesFile(home, "long.txt", 2000000);
    // One allocation of 4 KiB or more fails once two thirds of the file have been read.
    CRun run = RunLine(ProgramCommand(
        WithFaults({"HOME=" + home.Path(), "QUORVEL_FAULT_FILE=" + file,
                    "QUORVEL_FAULT_ALLOC_FAIL_AT=1300000", "QUORVEL_FAULT_ALLOC_LIMIT=4096"},
                   QUORVEL_FAULT_ALLOC_SHIM),
        {file, Sample()}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "long.txt: error: Out of memory\n");
    // The second file has to print in the same process after the failure: running out of memory
    // may end the job but not the program, and must leave it fit to start another.
    EXPECT_EQ(run.out, "hello.txt: Completed (1 pages) -> ~/Documents/Quorvel/hello.txt.pdf\n");
    EXPECT_EQ(Output(home), std::vector<std::string>{"hello.txt.pdf"});
}

TEST(Reliability, ALongSetupNameSelectsItsOwnSetup) {
    testsupport::TempWindowsDir home;
    // Two names alike in their first 255 bytes: numbered lines in the longer one only.
    const std::string shorter(255, 's');
    const std::string longer = shorter + " with line numbers";
    WriteSetups(home, {{shorter, "Page.LineNumbers=no\n"}, {longer, "Page.LineNumbers=yes\n"}});
    CRun run = RunQuorvel(home, {"-s", longer, Sample()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(
        PdfText(home.File("Documents/Quorvel/hello.txt.pdf")).find("0001: Hello from Quorvel!"),
        std::string::npos);
    // The opposite choice is tested too, as a lookup that always took the longer name would pass
    // the first half. The first PDF is still there, so this one is named hello.txt (2).pdf.
    CRun other = RunQuorvel(home, {"-s", shorter, Sample()});
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(PdfText(home.File("Documents/Quorvel/hello.txt (2).pdf")).find("0001:"),
              std::string::npos);
}

// Setups and surroundings no job can print with: each fails before its document starts,
// and nothing is written.
TEST(Reliability, WhatCannotPrintFailsBeforeTheDocumentAndLeavesNothing) {
    testsupport::TempWindowsDir home;
    WriteFile(home.File("empty-fonts.conf"),
              "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
    struct CCase {
        const char* what;
        std::string setup; // keys of the setup "Hand edited"
        std::vector<std::string> settings;
        std::string err;
    };
    const std::string noLayout = "hello.txt: Page layout does not fit\n";
    // 2,000,000,000 leaves 37,888 when divided by 65,536, which as a signed 16-bit number is
    // -27,648. The values 20000 and -30000 fit 16 bits by themselves; it is the layout worked out
    // from them that does not, so checking the keys alone would not be enough.
    const CCase cases[] = {
        // Numbers whose layout does not fit 16 bits; the margin reads as -27648.
        {"margin", "Sheet.HMargin=2000000000\n", {}, noLayout},
        {"offset", "Sheet.VOffset=20000\n", {}, noLayout},
        {"gutter", "Sheet.HGutter=-30000\n", {}, noLayout},
        {"no font at all",
         "",
         {"FONTCONFIG_FILE=" + home.File("empty-fonts.conf")},
         "hello.txt: No font to print with\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSetups(home, {{"Hand edited", c.setup}});
        std::vector<std::string> settings = c.settings;
        settings.push_back("HOME=" + home.Path());
        CRun run = RunLine(ProgramCommand(settings, {"-s", "Hand edited", Sample()}));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(FileExists(home.File("Documents/Quorvel/hello.txt.pdf")));
    }
}

TEST(Reliability, ADocumentsFolderThatCannotBeMadeIsNamedAndNotKept) {
    testsupport::TempWindowsDir home;
    CRun unusable =
        RunLine(ProgramCommand({"HOME=" + home.Path(), "XDG_DOCUMENTS_DIR=/dev/null"}, {Sample()}));
    EXPECT_EQ(unusable.status, 1);
    EXPECT_EQ(unusable.err,
              "hello.txt: Get printer DC failed: /dev/null/Quorvel: Not a directory\n");
    // The failed run must not have saved its settings. Had it written win.ini, the port under
    // /dev/null would have outlived the bad environment, and the next run would fail although
    // nothing was wrong with it any more.
    EXPECT_FALSE(FileExists(home.File(".config/quorvel/win.ini")));
    // The next run, in a usable environment, prints where it should.
    CRun mended = RunQuorvel(home, {Sample()});
    EXPECT_EQ(mended.status, 0) << mended.err;
    EXPECT_EQ(mended.out, "hello.txt: Completed (1 pages) -> ~/Documents/Quorvel/hello.txt.pdf\n");
}

// A process id that no process of this namespace has: a run in a namespace of its own
// is given it, as a container's processes have ids the host does not know.
bool PassesCheck(const std::string& pdf) {
    // qpdf ends with 0 when it finds neither errors nor warnings. A file it can repair but warns
    // about therefore fails this check as well, which is what finds a PDF cut short.
    return testsupport::RunCommand({"qpdf", "--check", pdf}).status == 0;
}

// Copies of the sample under the names given, in home; their paths.
std::vector<std::string> SampleCopies(const testsupport::TempWindowsDir& home,
                                      const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        // The copies have the sample's contents under different names, so each prints as one page
        // and its report line and PDF can be told from the others.
        WriteFile(home.File(name), ReadFile(Sample()));
        paths.push_back(home.File(name));
    }
    return paths;
}

TEST(Reliability, ARunKilledAnywhereLeavesNoFinalNameOnAPartialFile) {
    // The input files have a folder of their own, because they serve all eight rounds while each
    // round gets a fresh home with an empty output folder.
    testsupport::TempWindowsDir inputs;
    std::vector<std::string> files;
    for (int f = 1; f <= 24; ++f)
        files.push_back(LinesFile(inputs, "f" + std::to_string(f) + ".txt", 30000));
    // Killed at points spread over the run: once a file is being written, once so many are
    // named, each a little later by a random time.
    std::mt19937 random(22);
    std::uniform_int_distribution<int> jitterUs(0, 20000);
    int checked = 0;
    int killedBetweenFiles = 0;
    for (size_t namedBefore : {0, 0, 1, 3, 6, 10, 15, 21}) {
        testsupport::TempWindowsDir home;
        const int jitter = jitterUs(random);
        SCOPED_TRACE("killed " + std::to_string(jitter) + " us after " +
                     std::to_string(namedBefore) + " files");
        CBackgroundRun run({"HOME=" + home.Path()}, files, home.File("out"), home.File("err"));
        testsupport::WaitUntil(
            [&] {
                std::vector<std::string> names = Output(home);
                // The count includes hidden names: for namedBefore 3 it takes four names with a
                // temporary one among them, such as three finished files and one being written.
                // The last condition ends the wait when the run has got through all its files and
                // no temporary file will appear again.
                return names.size() > namedBefore &&
                       (HoldsTemporaryFile(names) || names.size() >= files.size());
            },
            60000);
        std::this_thread::sleep_for(std::chrono::microseconds(jitter));
        kill(run.Pid(), SIGKILL);
        const int status = run.Wait();
        int named = 0;
        for (const std::string& name : Output(home)) {
            // SIGKILL cannot be caught, so the run has no chance to clean up and a hidden leftover
            // is allowed. What is not allowed is a final name on a file that is incomplete.
            if (name[0] == '.')
                continue;
            ++named;
            EXPECT_TRUE(PassesCheck(home.File("Documents/Quorvel/" + name))) << name;
        }
        checked += named;
        // A round counts as cut in the middle when the signal really ended the run and some files,
        // but not all 24, had their names. A run that finished before the kill does not count.
        if (WIFSIGNALED(status) && named > 0 && named < int(files.size()))
            ++killedBetweenFiles;
        // The next run removes what the killed one was writing, and prints whole.
        if (namedBefore == 3) {
            CRun again = RunQuorvel(home, {files[0]});
            ASSERT_EQ(again.status, 0) << again.err;
            EXPECT_FALSE(HoldsTemporaryFile(Output(home)));
        }
    }
    // Without these two checks the test could pass on nothing: if each kill came too early there
    // would be no PDF to examine, and if each came too late no run would have been interrupted.
    EXPECT_GT(checked, 0);
    EXPECT_GT(killedBetweenFiles, 0) << "no kill fell in the middle of the run";
}

TEST(Reliability, EachReportLineFollowsItsFileAndTheRunEndsWithEveryFileNamed) {
    testsupport::TempWindowsDir home;
    const std::vector<std::string> names = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"};
    const std::vector<std::string> files = SampleCopies(home, names);
    const std::string lines = home.File("lines");
    ASSERT_EQ(testsupport::RunCommand({"mkfifo", lines}).status, 0);
    // Each sync takes a tenth of a second more: a line told before its file were named
    // would find no file, and a run that ended before the last one it.
    CBackgroundRun run(WithFaults({"HOME=" + home.Path(), "QUORVEL_FAULT_FSYNC_DELAY_MS=100"}),
                       files, lines, home.File("err"));
    // Opening a FIFO for reading waits until someone opens it for writing, so the run has to be
    // started first. Reading line by line then lets the test look at the folder while the run is
    // still going on.
    std::FILE* reader = std::fopen(lines.c_str(), "r");
    ASSERT_NE(reader, nullptr);
    std::vector<std::string> told;
    char line[4096];
    while (std::fgets(line, sizeof line, reader)) {
        std::string text = line;
        told.push_back(text);
        const size_t arrow = text.find(" -> ~/");
        ASSERT_NE(arrow, std::string::npos) << text;
        // " -> ~" is five characters, so the path starts at the slash after the tilde, and the
        // length leaves out the line break. For a.txt the arrow is at 26 in a line of 60
        // characters, and 60 - 26 - 6 gives the 28 of "/Documents/Quorvel/a.txt.pdf".
        const std::string path = home.Path() + text.substr(arrow + 5, text.size() - arrow - 6);
        EXPECT_TRUE(FileExists(path)) << text;
        EXPECT_TRUE(PassesCheck(path)) << text;
    }
    std::fclose(reader);
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(home.File("err"));
    std::vector<std::string> expected;
    for (const std::string& name : names)
        expected.push_back(name + ": Completed (1 pages) -> ~/Documents/Quorvel/" + name +
                           ".pdf\n");
    EXPECT_EQ(told, expected);
    std::vector<std::string> pdfs;
    for (const std::string& name : names)
        pdfs.push_back(name + ".pdf");
    EXPECT_EQ(Output(home), pdfs);
}

TEST(Reliability, ASyncOrANameThatFailsIsThatJobsFailure) {
    struct CCase {
        std::string fault;
        std::string reason; // after the folder, when the failure names it
        bool namesFolder;
    };
    // The expected lines count on the second sync and the second rename belonging to b.txt. If a
    // job came to make more of these calls, the fault would fall on another file and the numbers
    // here would have to follow.
    const CCase cases[] = {
        {"QUORVEL_FAULT_FSYNC_FAIL_AT=2", "Input/output error", false},
        {"QUORVEL_FAULT_RENAME_FAIL_AT=2", "Input/output error", true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.fault);
        testsupport::TempWindowsDir home;
        const std::vector<std::string> files = SampleCopies(home, {"a.txt", "b.txt", "c.txt"});
        CRun run = RunLine(ProgramCommand(WithFaults({"HOME=" + home.Path(), c.fault}), files));
        // Resolved after the run, because the run is what makes this folder: asked earlier,
        // realpath would fail and links in the path would remain.
        const std::string folder = RealPath(home.File("Documents/Quorvel"));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "a.txt: Completed (1 pages) -> ~/Documents/Quorvel/a.txt.pdf\n"
                           "c.txt: Completed (1 pages) -> ~/Documents/Quorvel/c.txt.pdf\n");
        EXPECT_EQ(run.err, "b.txt: error: General error: " +
                               (c.namesFolder ? folder + ": " : std::string()) + c.reason + "\n");
        EXPECT_EQ(Output(home), (std::vector<std::string>{"a.txt.pdf", "c.txt.pdf"}));
    }
}

// Finds an id that neither a process here nor its successor uses, as the run is given the id after
// the one written. Returns 0 when there is none, which the test takes as a reason to skip.
int UnusedProcessId() {
    int highest = std::atoi(ReadFile("/proc/sys/kernel/pid_max").c_str());
    // Signal 0 sends nothing and just asks whether the process exists. The errno matters: a
    // process of another user also fails the call, but with EPERM, and its id is in use. Steps of
    // 97 try 103 ids near the top of the range; with a limit of 32768 they start at 32668 and
    // 32571.
    for (int id = highest - 100; id > highest - 10000; id -= 97)
        if (kill(id, 0) != 0 && errno == ESRCH && kill(id + 1, 0) != 0 && errno == ESRCH)
            return id;
    return 0;
}

TEST(Reliability, ARunInAnotherProcessNamespaceKeepsTheFileItIsWriting) {
    testsupport::TempWindowsDir home;
    const std::vector<std::string> unshare = {"unshare", "--user", "--map-root-user",
                                              "--pid",   "--fork", "--mount-proc"};
    std::vector<std::string> probe = unshare;
    probe.push_back("true");
    const int id = UnusedProcessId();
    if (testsupport::RunCommand(probe).status != 0 || id == 0)
        GTEST_SKIP() << "no process namespace can be made here (unshare failed)";
    // The run's process gets the id after the one written, inside its namespace.
    std::vector<std::string> launcher = unshare;
    // The final "sh" becomes the script's $0, and the program's command line follows as "$@". echo
    // is built into the shell and uses up no id between the write and the start of the program.
    launcher.insert(launcher.end(),
                    {"sh", "-c",
                     "echo " + std::to_string(id) + " >/proc/sys/kernel/ns_last_pid && \"$@\"",
                     "sh"});
    const std::string file = LinesFile(home, "long.txt", 200000);
    CBackgroundRun writer(Gated(home, file), {file}, home.File("out"), home.File("err"), launcher);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return HoldsTemporaryFile(Output(home)); }, 60000))
        << ReadFile(home.File("err"));

    // A run here prints into the same folder meanwhile; the other's file is no leftover.
    CRun here = RunQuorvel(home, {Sample()});
    EXPECT_EQ(here.status, 0) << here.err;
    // The writer is still held at its gate, so its temporary file must be there. A run that judged
    // by the process id alone would find no such process here, take the file for a leftover and
    // remove it.
    EXPECT_TRUE(HoldsTemporaryFile(Output(home)));

    // Making the gate file lets the held reads go on. This has to come after the other run has
    // ended, or the writer might finish first and the two would not have met in the folder.
    WriteFile(home.File("gate"), "");
    int status = writer.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(home.File("err"));
    // All 4,105 lines must come out, 63 pages of them, which shows that the other run did not
    // disturb the document while it was being written.
    EXPECT_EQ(ReadFile(home.File("out")),
              "long.txt: Completed (63 pages) -> ~/Documents/Quorvel/long.txt.pdf\n");
    EXPECT_EQ(Output(home), (std::vector<std::string>{"hello.txt.pdf", "long.txt.pdf"}));
}

} // namespace
