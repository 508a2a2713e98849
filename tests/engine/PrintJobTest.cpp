// The print job as a step machine: its steps and status texts on the way to a real PDF,
// its failures with real causes, cancelling, the file's time and the percentage.
#include "engine/PrintJob.h"
#include "platform/print/DevMode.h"
#include "platform/print/Gdi.h"
#include "tests/engine/JobTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::FileExists;
using testsupport::ListDir;
using testsupport::WriteFile;

namespace {

// Lines "line 1" to "line N".
std::string NumberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

// Gives each test a folder of its own, with the printer's port at "out" inside it, and makes jobs
// for files in that folder. The tests drive a job through Step, which returns 1 while there is
// more to do and 0 once the job has ended, whether it completed, failed or was canceled.
class PrintJobTest : public testing::Test {
protected:
    PrintJobTest() {
        jobtest::UseLetterSheet(m_setup, Port());
        m_setup.XlateOemToAnsi = 0;
    }

    std::string Port() const { return m_home.File("out"); }
    std::string Pdf(const std::string& name) const { return jobtest::PdfOf(Port(), name); }
    // Nothing reached the printer's folder: no document, no piece of one.
    bool NothingPrinted() const { return !FileExists(Port()) || ListDir(Port()).empty(); }

    // A job for a file written with these bytes.
    std::unique_ptr<CPrintJob> JobFor(const std::string& name, const std::string& bytes) {
        WriteFile(m_home.File(name), bytes);
        return JobForPath(m_home.File(name));
    }
    std::unique_ptr<CPrintJob> JobForPath(const std::string& path) {
        auto job = std::make_unique<CPrintJob>();
        job->SetFile(path);
        // The job works on its own copy of the setup. A test therefore changes m_setup before it
        // calls JobFor or JobForPath; a later change has to go to job->m_setup.
        job->SetSetup(m_setup);
        return job;
    }

    testsupport::TempWindowsDir m_home;
    CPrintSetup m_setup;
};

} // namespace

TEST(PrintJobNames, FileNameIsTheLastComponentOfThePath) {
    // The path is kept as given and the name is what follows the last "/": "C:\\dir/sub\\z" in the
    // table gives "sub\\z", and a path that ends in "/" gives an empty name.
    struct {
        const char* path;
        const char* name;
    } cases[] = {// Only "/" separates folders: a backslash is part of a file name.
                 {"C:\\TEXT\\A.TXT", "C:\\TEXT\\A.TXT"},
                 {"docs/back\\slash.txt", "back\\slash.txt"},
                 {"docs/a.txt", "a.txt"},
                 {"A:B.TXT", "A:B.TXT"},
                 {"/tmp/mixed\\dir/x y.txt", "x y.txt"},
                 {"C:\\dir/sub\\z", "sub\\z"},
                 {"plain", "plain"},
                 {"trailing/", ""}};
    for (const auto& c : cases) {
        CPrintJob job;
        job.SetFile(c.path);
        EXPECT_EQ(job.m_path, c.path);
        EXPECT_EQ(job.m_fileName, c.name) << c.path;
    }
}

TEST(PrintJobNames, PrintingErrorNames) {
    // Only -1 to -5 have names of their own. A code below them, zero and a positive code all get
    // the same fallback text.
    struct {
        int16_t code;
        const char* name;
    } cases[] = {{-1, "General error"},     {-2, "Application abort"}, {-3, "Print Manager abort"},
                 {-4, "Out of disk space"}, {-5, "Out of memory"},     {-6, "Unknown error"},
                 {0, "Unknown error"},      {1, "Unknown error"}};
    for (const auto& c : cases)
        EXPECT_EQ(CPrintJob::ErrorName(c.code), c.name) << c.code;
}

TEST_F(PrintJobTest, NewJobStartsWithTheOpenStepAtTheTimeItWasMade) {
    // The clock may tick while the job is being made, so its time is checked to lie between two
    // readings instead of being compared with one.
    std::time_t before = std::time(nullptr);
    CPrintJob job;
    std::time_t after = std::time(nullptr);
    EXPECT_GE(job.m_time, before);
    EXPECT_LE(job.m_time, after);
    EXPECT_EQ(job.m_nextPage, 1);
    EXPECT_EQ(job.m_nextLine, 1);
    EXPECT_EQ(job.m_stepCount, 0);
    EXPECT_EQ(job.m_error, 0);
    EXPECT_EQ(job.GetPercent(), 0);
    EXPECT_TRUE(job.m_status.empty());
    EXPECT_EQ(job.m_setup.Family, "Courier New");
}

TEST_F(PrintJobTest, SetSetupCopiesWithoutTheDeviceModeBlock) {
    // The setup must really hold a device mode block first; otherwise the check that the job's
    // copy has none would pass without showing anything.
    ASSERT_EQ(m_setup.Printer.GetDeviceMode(), 1);
    m_setup.CharsPerLine = 40;
    CPrintJob job;
    job.SetSetup(m_setup);
    EXPECT_FALSE(job.m_setup.Printer.DevMode);
    EXPECT_TRUE(m_setup.Printer.DevMode);
    EXPECT_EQ(job.m_setup.CharsPerLine, 40);
    EXPECT_EQ(job.m_setup.Printer.Name, m_setup.Printer.Name);
}

// Three logical pages, two to a sheet.
TEST_F(PrintJobTest, ThreePagesTwoToASheetStepByStep) {
    // 60 lines at 20 to a page make three pages, so the second sheet is only half filled and the
    // PDF has two pages.
    m_setup.LinesPerPage = 20;
    auto job = JobFor("three.txt", NumberedLines(60));
    jobtest::CRun run = jobtest::RunJob(*job);
    // Eight steps ask for another one and the ninth ends the job. The page count in the status
    // rises in steps 2, 3 and 6, as each page is composed, and stands still in the steps between.
    std::vector<int16_t> results(8, 1);
    results.push_back(0);
    EXPECT_EQ(run.results, results);
    std::vector<std::string> statuses = {
        "Starting print job",  "Printed pages 1 - 1", "Printed pages 1 - 2",
        "Printed pages 1 - 2", "Printed pages 1 - 2", "Printed pages 1 - 3",
        "Printed pages 1 - 3", "Printed pages 1 - 3", "Completed (3 pages)"};
    EXPECT_EQ(run.statuses, statuses);
    EXPECT_EQ(job->GetPercent(), 100);

    ASSERT_EQ(ListDir(Port()), std::vector<std::string>{"three.txt.pdf"});
    EXPECT_EQ(testsupport::PdfPageCount(Pdf("three.txt")), 2);
    std::string text = testsupport::PdfText(Pdf("three.txt"));
    for (int i = 1; i <= 60; ++i)
        EXPECT_NE(text.find("line " + std::to_string(i) + "\n"), std::string::npos) << i;
    for (const char* heading : {"Page 1", "Page 2", "Page 3", "three.txt"})
        EXPECT_NE(text.find(heading), std::string::npos) << heading;
    // The text ends exactly at the foot of page 3, which must not bring out an empty fourth page.
    EXPECT_EQ(text.find("Page 4"), std::string::npos);
}

TEST_F(PrintJobTest, ABackslashNameIsHeadedAndSavedWhole) {
    auto job = JobFor("back\\slash.txt", "text\n");
    EXPECT_EQ(jobtest::RunJob(*job).statuses.back(), "Completed (1 pages)");
    ASSERT_EQ(ListDir(Port()), std::vector<std::string>{"back\\slash.txt.pdf"});
    EXPECT_NE(testsupport::PdfText(Pdf("back\\slash.txt")).find("back\\slash.txt"),
              std::string::npos);
}

TEST_F(PrintJobTest, PageNumbersAndCountsArePast65535) {
    m_setup.LinesPerPage = 20;
    auto job = JobFor("many.txt", NumberedLines(60));
    // As if 65,534 pages had been printed already.
    job->m_nextPage = 65535;
    jobtest::CRun run = jobtest::RunJob(*job);
    // Three pages after the 65,534 assumed ones make 65,537. A 16-bit page number would go from
    // 65,535 back to 0, which the search for "Page 0" below would find.
    EXPECT_EQ(run.statuses.back(), "Completed (65537 pages)");
    EXPECT_NE(std::find(run.statuses.begin(), run.statuses.end(), "Printed pages 1 - 65536"),
              run.statuses.end());
    std::string text = testsupport::PdfText(Pdf("many.txt"));
    for (const char* heading : {"Page 65535", "Page 65536", "Page 65537"})
        EXPECT_NE(text.find(heading), std::string::npos) << heading;
    EXPECT_EQ(text.find("Page 0"), std::string::npos);
}

TEST_F(PrintJobTest, EveryStepReadsABoundedAmountOfTheFile) {
    // Form feeds in the millions, then a little text: the job still steps in small pieces.
    const size_t feeds = 8 * size_t(CPrintPage::InputPerFill);
    auto job = JobFor("feeds.txt", std::string(feeds, '\f') + "end\n");
    int steps = 0;
    int64_t before = 0;
    // The limit of 1000 steps ends the loop even if the job never returns 0; the status check
    // after it then fails instead of the test hanging.
    for (int16_t more = 1; more && steps < 1000; ++steps) {
        more = job->Step();
        // Once the job has closed the file there is no position to ask for, so the last known one
        // is kept and that step counts as having read nothing.
        int64_t now = job->m_file.IsOpen() ? job->m_file.Position() : before;
        EXPECT_LE(now - before, CPrintPage::InputPerFill + 64) << "step " << steps;
        before = now;
    }
    // The form feeds alone are eight fills of input, at about one fill a step; opening, rendering
    // and finishing come on top.
    EXPECT_GE(steps, 10);
    // The leading form feeds make no pages of their own: only the page with the text is counted.
    EXPECT_EQ(job->m_status, "Completed (1 pages)");
    EXPECT_NE(testsupport::PdfText(Pdf("feeds.txt")).find("end"), std::string::npos);
}

TEST_F(PrintJobTest, CancelWhileSkippingFormFeedsEndsAtTheNextStep) {
    // With 40 fills of form feeds, nearly all of the file is still unread after the first stretch,
    // so the cancel surely falls in the middle of the skipping.
    auto job = JobFor("feeds.txt", std::string(40 * size_t(CPrintPage::InputPerFill), '\f'));
    EXPECT_EQ(job->Step(), 1); // open
    EXPECT_EQ(job->Step(), 1); // the first stretch of form feeds
    job->Cancel();
    jobtest::CRun run = jobtest::RunJob(*job);
    EXPECT_EQ(run.results, (std::vector<int16_t>{1, 0}));
    EXPECT_EQ(run.statuses, (std::vector<std::string>{"Canceled", "Canceled"}));
    EXPECT_TRUE(NothingPrinted());
}

TEST_F(PrintJobTest, EmptyFileCompletesWithNoPagesAndNoDocument) {
    // Three steps are enough here: the open, one composing step that meets the end of the file at
    // once, and the finish. No sheet is rendered in between.
    auto job = JobFor("empty.txt", "");
    jobtest::CRun run = jobtest::RunJob(*job);
    EXPECT_EQ(run.results, (std::vector<int16_t>{1, 1, 0}));
    EXPECT_EQ(run.statuses, (std::vector<std::string>{"Starting print job", "Printed pages 1 - 0",
                                                      "Completed (0 pages)"}));
    // With a length of zero there is nothing to take a percentage of, so the value stays 0 even
    // though the job completed.
    EXPECT_EQ(job->GetPercent(), 0);
    EXPECT_TRUE(NothingPrinted());
}

TEST_F(PrintJobTest, FileThatCannotBeReadFailsAtOnceWithoutBlocking) {
    // An ordinary open of a FIFO for reading waits until someone opens it for writing. Nobody does
    // here, so a job that opened it that way would hang the test.
    ASSERT_EQ(mkfifo(m_home.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(m_home.File("folder").c_str(), 0700), 0);
    for (const char* name : {"missing.txt", "fifo", "folder"}) {
        SCOPED_TRACE(name);
        auto job = JobForPath(m_home.File(name));
        EXPECT_EQ(job->Step(), 0);
        EXPECT_EQ(job->m_status, "File open failed");
        EXPECT_EQ(job->GetPercent(), 0);
    }
    auto job = JobForPath("");
    EXPECT_EQ(job->Step(), 0);
    EXPECT_EQ(job->m_status, "File open failed");
    EXPECT_TRUE(NothingPrinted());
}

TEST_F(PrintJobTest, PrinterThatCannotBeOpenedFailsBeforeAnythingIsSent) {
    WriteFile(m_home.File("a.txt"), "text\n");
    struct {
        const char* driver;
        bool withBlock;
        const char* status;
    } cases[] = {
        {"", false, "Printer open failed"},
        {"NOSUCH", false, "Printer open failed"},
        // A block of its own skips the driver's device mode; no context comes of the name.
        {"NOSUCH", true, "Get printer DC failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        m_setup.Printer.SetDevice("Some printer", c.driver, Port());
        auto job = JobForPath(m_home.File("a.txt"));
        if (c.withBlock) {
            // The block goes straight into the job's setup because SetSetup leaves a block behind.
            // calloc zeroes it, so dmSize is the only field that says anything.
            job->m_setup.Printer.DevMode.reset(
                static_cast<DEVMODE*>(std::calloc(1, sizeof(DEVMODE))));
            job->m_setup.Printer.DevMode->dmSize = sizeof(DEVMODE);
        }
        EXPECT_EQ(job->Step(), 0);
        EXPECT_EQ(job->m_status, c.status);
        EXPECT_FALSE(job->m_device.IsOpen());
    }
    EXPECT_TRUE(NothingPrinted());
}

TEST_F(PrintJobTest, LayoutThatDoesNotFitEndsTheJobBeforeTheDocumentStarts) {
    // No characters at all and far more than the sheet has room for are both refused in the very
    // first step.
    for (int16_t chars : {0, 5000}) {
        m_setup.CharsPerLine = chars;
        auto job = JobFor("wide.txt", NumberedLines(3));
        EXPECT_EQ(job->Step(), 0);
        EXPECT_EQ(job->m_status, "Page layout does not fit");
    }
    EXPECT_TRUE(NothingPrinted());
}

// A port that names a file where the output folder should be: the printer cannot be
// opened, so the job ends before a document starts, and the file is left alone.
TEST_F(PrintJobTest, PortThatCannotBeAFolderCannotMakeTheDeviceContext) {
    WriteFile(Port(), "not a folder");
    auto job = JobFor("a.txt", NumberedLines(3));
    EXPECT_EQ(job->Step(), 0);
    EXPECT_EQ(job->m_status, "Get printer DC failed");
    EXPECT_FALSE(job->m_device.IsOpen());
    EXPECT_EQ(testsupport::ReadFile(Port()), "not a folder");
}

// A full disk while a sheet is written: the sheet's end reports it, and the document is
// dropped. In a child, so that the file-size limit stays there.
TEST_F(PrintJobTest, DiskFullAtTheEndOfASheetAbortsTheDocument) {
    // The text is varied so that compression cannot make a sheet small. A sheet holds 2 x 66 lines
    // of 80 characters, 10,560 in all; with 90 different characters, evenly spread, that is still
    // over 8,000 bytes, more than the limit of 6000 set below. The fixed seed gives the same text
    // on every run.
    std::string text;
    unsigned seed = 12345;
    for (int line = 0; line < 66 * 8; ++line) {
        for (int i = 0; i < 80; ++i) {
            // The unsigned product wraps around by design. The character is taken from the upper
            // bits, since the low bits of such a generator repeat after short periods; the range
            // runs from '!' to 'z', without spaces or control characters.
            seed = seed * 1103515245u + 12345u;
            text += char('!' + (seed >> 16) % 90);
        }
        text += '\n';
    }
    auto job = JobFor("big.txt", text);
    int fds[2];
    // A failed expectation in the child would not reach the parent's test result, so the child
    // sends its results and status texts through a pipe and the parent judges them.
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves by _exit only. A normal return would run the rest of the tests and the
    // fixture's cleanup a second time, in a copy of the process.
    if (child == 0) {
        close(fds[0]);
        if (job->Step() != 1)
            _exit(2);
        // Fonts and the document's start are settled; from here on the file may not grow.
        signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with an error the job can report;
        // otherwise the signal would kill the child. The limit holds for each file the child
        // writes, not for their sum.
        struct rlimit small = {6000, 6000};
        setrlimit(RLIMIT_FSIZE, &small);
        std::string report;
        for (int guard = 0; guard < 10000; ++guard) {
            int16_t result = job->Step();
            report += std::to_string(result) + " " + job->m_status + "\n";
            if (result == 0)
                break;
        }
        // The file-size limit does not apply to a pipe, so the report gets through whole.
        if (write(fds[1], report.data(), report.size()) != ssize_t(report.size()))
            _exit(3);
        _exit(0);
    }
    // The parent must give up its own writing end, or the read loop below would never see the end
    // of the data.
    close(fds[1]);
    std::string report;
    char buffer[4096];
    // The pipe is read to its end before waitpid. The other way round, a report larger than the
    // pipe's buffer would leave child and parent waiting for each other.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit code 2 means that the open step did not go through, 3 that the report could not be
    // written.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The render step that ended the sheet set the error; the finish step kept it.
    const std::string ending = "1 error: Out of disk space\n0 error: Out of disk space\n";
    // A report shorter than the expected ending would make the subtraction below wrap around and
    // substr throw.
    ASSERT_GE(report.size(), ending.size()) << report;
    EXPECT_EQ(report.substr(report.size() - ending.size()), ending) << report;
    // The streamed message is evaluated only when the check fails, and then the folder has at
    // least one entry, so front() is valid.
    EXPECT_TRUE(NothingPrinted()) << ListDir(Port()).front();
}

TEST_F(PrintJobTest, CancelBeforeTheFirstStepStartsAndAbortsTheDocument) {
    auto job = JobFor("a.txt", NumberedLines(3));
    // Cancel does not end the job by itself: one more step returns 1 with the status "Canceled",
    // and the step after it returns 0.
    job->Cancel();
    jobtest::CRun run = jobtest::RunJob(*job);
    EXPECT_EQ(run.results, (std::vector<int16_t>{1, 0}));
    EXPECT_EQ(run.statuses, (std::vector<std::string>{"Canceled", "Canceled"}));
    EXPECT_TRUE(NothingPrinted());
}

TEST_F(PrintJobTest, CancelWhileComposingFinishesTheSheetsPagesThenAborts) {
    // 40 lines at 5 to a page make eight pages, so the cancel after page 1 comes in the middle of
    // the first of four sheets.
    m_setup.LinesPerPage = 5;
    auto job = JobFor("a.txt", NumberedLines(40));
    EXPECT_EQ(job->Step(), 1); // open
    EXPECT_EQ(job->Step(), 1); // page 1
    job->Cancel();
    jobtest::CRun run = jobtest::RunJob(*job);
    EXPECT_EQ(run.results, (std::vector<int16_t>{1, 0}));
    EXPECT_EQ(run.statuses, (std::vector<std::string>{"Canceled", "Canceled"}));
    EXPECT_EQ(job->m_nextPage, 3); // the sheet's second page was still composed
    EXPECT_TRUE(NothingPrinted());
}

TEST_F(PrintJobTest, CancelAfterTheLastSheetAbortsAndKeepsTheStatus) {
    auto job = JobFor("a.txt", NumberedLines(3));
    // The second composing step finds the end of the file and adds no page, so the status still
    // speaks of one page after it.
    for (int step = 0; step < 4; ++step) // open, compose twice, render the only sheet
        ASSERT_EQ(job->Step(), 1) << step;
    ASSERT_EQ(job->m_status, "Printed pages 1 - 1");
    // Only the finishing step is left. It drops the document although its one sheet has been
    // rendered, and the status text is not changed to "Canceled".
    job->Cancel();
    EXPECT_EQ(job->Step(), 0);
    EXPECT_EQ(job->m_status, "Printed pages 1 - 1");
    EXPECT_TRUE(NothingPrinted());
}

TEST_F(PrintJobTest, DeletingAJobInTheMiddleLeavesNoDocument) {
    m_setup.LinesPerPage = 5;
    auto job = JobFor("a.txt", NumberedLines(40));
    for (int step = 0; step < 4; ++step)
        ASSERT_EQ(job->Step(), 1);
    // The job is destroyed without a Cancel and without its last step, so its destruction alone
    // has to drop whatever was begun.
    job.reset();
    EXPECT_TRUE(NothingPrinted());
}

TEST_F(PrintJobTest, FileTimeIsTakenOnlyWhenAskedAndReadable) {
    WriteFile(m_home.File("old.txt"), "x\n");
    const std::time_t fileTime = 1000000000; // 2001
    struct timespec times[2] = {{fileTime, 0}, {fileTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, m_home.File("old.txt").c_str(), times, 0), 0);

    // The test does not touch UseFileTime before this job, so the fixture's setup has to come with
    // it switched on.
    auto job = JobForPath(m_home.File("old.txt"));
    const std::time_t made = job->m_time;
    ASSERT_EQ(job->Step(), 1);
    EXPECT_EQ(job->m_time, fileTime);

    m_setup.UseFileTime = 0;
    job = JobForPath(m_home.File("old.txt"));
    // The new job gets the first job's time, a known value to compare with that does not depend on
    // the clock.
    job->m_time = made;
    ASSERT_EQ(job->Step(), 1);
    EXPECT_EQ(job->m_time, made);

    // A file whose status cannot be read: the time the job was made stays.
    job = JobForPath(m_home.File("old.txt"));
    job->m_time = made;
    ASSERT_EQ(unlink(m_home.File("old.txt").c_str()), 0);
    // Called directly, because Step would already fail at opening the deleted file and never show
    // what happens to the time.
    job->ReadFileTime();
    EXPECT_EQ(job->m_time, made);
}

TEST_F(PrintJobTest, PercentIsHowFarCompositionHasRead) {
    m_setup.HexDump = 1; // read byte by byte below, exactly as stored
    auto job = JobFor("bytes.bin", std::string(1000, 'a'));
    ASSERT_EQ(job->Step(), 1);
    EXPECT_EQ(job->GetPercent(), 0);
    // Reading moves the job's own file position, from which the percentage is worked out: 500 of
    // 1000 bytes give 50.
    for (int i = 0; i < 500; ++i)
        ASSERT_NE(job->m_file.ReadByte(), CFileStream::EndOfFile);
    EXPECT_EQ(job->GetPercent(), 50);
    while (job->m_file.ReadByte() != CFileStream::EndOfFile) {
    }
    EXPECT_EQ(job->GetPercent(), 100);
}

// Past 21 MB the position times 100 no longer fits 32 bits, and past 2 GiB the length
// itself does not.
TEST_F(PrintJobTest, PercentOfAFileLargerThanTwoGibibytes) {
    // The cast comes before the shift because 3 << 30, or 3,221,225,472, does not fit a 32-bit
    // int.
    const int64_t length = int64_t(3) << 30;
    const std::string path = m_home.File("sparse.bin");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, length), 0); // sparse: no disk is used
    close(fd);

    auto job = JobForPath(path);
    ASSERT_EQ(job->Step(), 1);
    EXPECT_EQ(job->m_fileLength, length);
    // Percentages are rounded down. 30 << 20 is 31,457,280 bytes, about 0.98 percent, and gives 0,
    // while its product with 100 is already beyond a signed 32-bit number. One byte before the end
    // still gives 99; only the full length gives 100.
    struct {
        int64_t position;
        int32_t percent;
    } cases[] = {{30 << 20, 0},        {length / 4, 25}, {length / 2, 50},
                 {length * 3 / 4, 75}, {length - 1, 99}, {length, 100}};
    for (const auto& c : cases) {
        ASSERT_TRUE(job->m_file.Seek(c.position));
        EXPECT_EQ(job->GetPercent(), c.percent) << c.position;
    }
}

// The line-number format comes from the program's profile; one it cannot use is replaced.
TEST_F(PrintJobTest, LineNumberFormatIsReadFromTheProfile) {
    m_setup.LineNumbers = 1;
    // The width counts the label with its colon and the space behind it: "0001: " is 6 and "00001:
    // " is 7. The last format would take a number for a pointer, so the default label appears in
    // its place.
    struct {
        const char* format;
        const char* label;
        UINT width;
    } cases[] = {
        {nullptr, "0001: first", 6}, {"%05d", "00001: first", 7}, {"%s%s%n", "0001: first", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The case without a format has to come first: it needs the profile to be absent, and the
        // file written for a later case stays in the folder.
        if (c.format)
            WriteFile(m_home.File("quorvel.ini"),
                      std::string("[Quorvel]\nLineNumberFmt=") + c.format + "\n");
        auto job = JobFor("n.txt", "first\nsecond\n");
        jobtest::CRun run = jobtest::RunJob(*job);
        ASSERT_EQ(run.statuses.back(), "Completed (1 pages)");
        EXPECT_EQ(job->m_numberWidth, c.width);
        std::string text = testsupport::PdfText(Pdf("n.txt"));
        EXPECT_NE(text.find(c.label), std::string::npos) << text;
        // Removed so that the next round reads the text of its own PDF, not one left from this
        // round.
        std::remove(Pdf("n.txt").c_str());
    }
}
