// Real files printed the way the program prints its queue, on a real CUPS server of the
// test's own: the first-run default printer is the server's default destination, each job
// becomes a job on it, and cancelling, a vanished server or no server at all end the job
// with the status a user would see.
#include "engine/PrintJob.h"
#include "settings/PrintSetup.h"
#include "tests/engine/JobTestSupport.h"
#include "tests/platform/CupsTestServer.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

using cupstest::CCupsClient;
using cupstest::CCupsServer;
using cupstest::CJob;
using cupstest::CQueue;
using cupstest::CServerOptions;
using testsupport::FileExists;
using testsupport::PdfPageCount;
using testsupport::PdfText;
using testsupport::WriteFile;

namespace {

std::string NumberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + " of the long file\n";
    return text;
}

// Steps the job until the predicate holds of it; false when the job ended first.
bool StepUntil(CPrintJob& job, const std::function<bool(const CPrintJob&)>& reached) {
    for (int guard = 0; guard < 100000; ++guard) {
        if (reached(job))
            return true;
        if (job.Step() == 0)
            return false;
    }
    return false;
}

bool HasPrinted(const CPrintJob& job, int pages) {
    return job.m_status == "Printed pages 1 - " + std::to_string(pages);
}

class CupsPrintTest : public testing::Test {
protected:
    void SetUp() override {
        CServerOptions options;
        options.queues = {CQueue{"office", "A5", 4, 300, "Office printer", "Room 1", ""},
                          CQueue{"letter", "Letter", 0, 0, "", "", ""}};
        options.defaultQueue = "office";
        m_server = std::make_unique<CCupsServer>(options);
        ASSERT_TRUE(m_server->IsRunning()) << m_server->Error();
        m_client = std::make_unique<CCupsClient>(m_server->Address());
        // Made after the server is there: its WIN.INI, made now, names the default printer.
        m_setup = std::make_unique<CPrintSetup>();
    }
    void TearDown() override {
        if (HasFailure() && m_server)
            std::cerr << "cupsd log:\n" << m_server->Log() << "\n";
    }

    std::unique_ptr<CPrintJob> MakeJob(const std::string& name) {
        auto job = std::make_unique<CPrintJob>();
        job->SetFile(m_home.File(name));
        job->SetSetup(*m_setup);
        return job;
    }

    // Prints the file to its end; the job's final status.
    std::string Print(const std::string& name) {
        std::unique_ptr<CPrintJob> job = MakeJob(name);
        jobtest::RunJob(*job);
        return job->m_status;
    }

    testsupport::TempWindowsDir m_home;
    std::unique_ptr<CCupsServer> m_server;
    std::unique_ptr<CCupsClient> m_client;
    std::unique_ptr<CPrintSetup> m_setup;
};

TEST_F(CupsPrintTest, FilesPrintOnTheServersDefaultDestinationAsTheFirstRunDefaultPrinter) {
    ASSERT_EQ(m_setup->Printer.Name, "office");
    ASSERT_EQ(m_setup->Printer.Driver, "CUPS");
    EXPECT_EQ(m_setup->Printer.Port, "file://" + m_server->OutputOf("office"));
    m_setup->XlateOemToAnsi = 0;
    std::string report = "alpha\tbeta\nfirst page ends\fsecond page\n";
    for (int i = 1; i <= 200; ++i)
        report += "filler " + std::to_string(i) + "\n";
    WriteFile(m_home.File("report.txt"), report);
    WriteFile(m_home.File("short.txt"), "just one line\n");
    const std::string pdf = m_server->OutputOf("office");

    EXPECT_EQ(Print("report.txt"), "Completed (5 pages)");
    std::vector<CJob> jobs = m_server->WaitForJobs("office", 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, "completed");
    EXPECT_EQ(jobs[0].name, "Quorvel: report.txt");
    // Two pages a sheet: five pages on three sheets of the destination's A5, turned to
    // landscape by the setup.
    EXPECT_EQ(PdfPageCount(pdf), 3);
    double width = 0, height = 0;
    ASSERT_TRUE(printtest::PdfPageSize(pdf, &width, &height));
    EXPECT_NEAR(width, 595.3, 1);
    EXPECT_NEAR(height, 419.5, 1);
    std::string text = PdfText(pdf);
    for (const char* expected :
         {"alpha", "first page ends", "second page", "filler 200", "Page 5", "report.txt"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;

    // Each file is a job of its own; the queue's output is now the second one.
    EXPECT_EQ(Print("short.txt"), "Completed (1 pages)");
    jobs = m_server->WaitForJobs("office", 2);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].state, "completed");
    EXPECT_EQ(jobs[1].name, "Quorvel: short.txt");
    EXPECT_EQ(PdfPageCount(pdf), 1);
    EXPECT_NE(PdfText(pdf).find("just one line"), std::string::npos);
}

TEST_F(CupsPrintTest, AnotherDestinationPrintsOnItsOwnPaper) {
    m_setup->Printer.SetDevice("letter", "CUPS", "local");
    m_setup->Printer.Landscape = 0;
    m_setup->PagesWide = 1;
    WriteFile(m_home.File("memo.txt"), "a memo on letter paper\n");
    EXPECT_EQ(Print("memo.txt"), "Completed (1 pages)");
    std::vector<CJob> jobs = m_server->WaitForJobs("letter", 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, "completed");
    EXPECT_EQ(jobs[0].media, "na_letter_8.5x11in");
    const std::string pdf = m_server->OutputOf("letter");
    double width = 0, height = 0;
    ASSERT_TRUE(printtest::PdfPageSize(pdf, &width, &height));
    EXPECT_NEAR(width, 612, 1);
    EXPECT_NEAR(height, 792, 1);
    EXPECT_NE(PdfText(pdf).find("a memo on letter paper"), std::string::npos);
    EXPECT_TRUE(m_server->Jobs("office").empty());
}

// The document a job spools is our PDF writer's, as the PDF printer's file is: objects in
// object streams, no other program's producer, no larger than that file, and it renders
// the same; the job completes.
TEST_F(CupsPrintTest, TheSpooledDocumentIsTheWritersOwnAndRendersAsThePdfPrintersFile) {
    std::string text;
    for (int i = 1; i <= 300; ++i)
        text += "line " + std::to_string(i) +
                " of the memo, Gr\xC3\xBC\xC3\x9F"
                "e \xE2\x80\x94 5 \xE2\x82\xAC\n";
    WriteFile(m_home.File("memo.txt"), text);
    m_setup->Printer.SetDevice("letter", "CUPS", "local");
    m_setup->XlateOemToAnsi = 0;
    EXPECT_EQ(Print("memo.txt"), "Completed (5 pages)");
    std::vector<CJob> jobs = m_server->WaitForJobs("letter", 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, "completed");
    const std::string spooled = m_server->OutputOf("letter");

    m_setup->Printer.SetDevice("PDF File", "PDF", m_home.File("Printed"));
    m_setup->Printer.PaperSize = DMPAPER_LETTER;
    EXPECT_EQ(Print("memo.txt"), "Completed (5 pages)");
    const std::string printed = m_home.File("Printed/memo.txt.pdf");

    const std::string bytes = testsupport::ReadFile(spooled);
    EXPECT_EQ(bytes.rfind("%PDF-1.6\n", 0), 0u);
    EXPECT_NE(bytes.find("/Type/ObjStm"), std::string::npos) << "objects in object streams";
    const std::string info = testsupport::RunCommand({"pdfinfo", spooled}).out;
    EXPECT_EQ(info.find("Producer:"), std::string::npos) << info;
    EXPECT_NE(info.find("Creator:         Quorvel"), std::string::npos) << info;
    // The same writer on the same text: the sizes differ only where the creation dates
    // compress differently.
    EXPECT_LE(bytes.size(), testsupport::ReadFile(printed).size() + 16);
    EXPECT_EQ(testsupport::RunCommand({"qpdf", "--check", spooled}).status, 0);
    ASSERT_EQ(PdfPageCount(spooled), PdfPageCount(printed));
    for (int page = 1; page <= PdfPageCount(spooled); ++page) {
        printtest::CGreyImage a, b;
        ASSERT_TRUE(printtest::RenderPdfPage(printed, page, 100, &a));
        ASSERT_TRUE(printtest::RenderPdfPage(spooled, page, 100, &b));
        const auto [inked, differ] = printtest::CompareRenderings(a, b);
        EXPECT_GT(inked, 500);
        EXPECT_EQ(differ, 0) << "page " << page;
    }
}

TEST_F(CupsPrintTest, ACancelledJobIsCancelledOnTheServerAndLeavesNoOutput) {
    WriteFile(m_home.File("long.txt"), NumberedLines(2000));
    std::unique_ptr<CPrintJob> job = MakeJob("long.txt");
    // Two sheets are drawn and on their way to the server.
    ASSERT_TRUE(StepUntil(*job, [](const CPrintJob& j) { return HasPrinted(j, 5); }));
    // The job is made on the server in the background, with the document's first bytes.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !m_server->Jobs("office").empty(); }));
    job->Cancel();
    jobtest::RunJob(*job);
    EXPECT_EQ(job->m_status, "Canceled");
    std::vector<CJob> jobs = m_server->WaitForJobs("office", 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, "canceled");
    EXPECT_EQ(jobs[0].name, "Quorvel: long.txt");
    EXPECT_FALSE(FileExists(m_server->OutputOf("office")));
}

TEST_F(CupsPrintTest, AServerStoppedMidDocumentEndsTheJobWithAnError) {
    WriteFile(m_home.File("long.txt"), NumberedLines(2000));
    std::unique_ptr<CPrintJob> job = MakeJob("long.txt");
    ASSERT_TRUE(StepUntil(*job, [](const CPrintJob& j) { return HasPrinted(j, 5); }));
    m_server->Kill();
    jobtest::RunJob(*job);
    EXPECT_EQ(job->m_status, "error: General error");
    EXPECT_FALSE(FileExists(m_server->OutputOf("office")));
}

TEST_F(CupsPrintTest, AServerStoppedBeforeTheJobEndsItWithoutPrinting) {
    WriteFile(m_home.File("notes.txt"), NumberedLines(10));
    // Stopped once the printer was opened: the job's first sheet finds no server.
    std::unique_ptr<CPrintJob> opened = MakeJob("notes.txt");
    ASSERT_TRUE(
        StepUntil(*opened, [](const CPrintJob& j) { return j.m_status == "Starting print job"; }));
    m_server->Kill();
    jobtest::RunJob(*opened);
    EXPECT_EQ(opened->m_status, "error: General error");
    // Stopped before the job began: the printer cannot be opened at all.
    std::unique_ptr<CPrintJob> later = MakeJob("notes.txt");
    jobtest::CRun run = jobtest::RunJob(*later);
    EXPECT_EQ(std::count(run.statuses.begin(), run.statuses.end(), "Starting print job"), 0);
    EXPECT_EQ(later->m_status, "Printer open failed");
}

// --- no server ---------------------------------------------------------------------------

TEST(CupsPrintWithoutServer, EverythingElseStillPrintsAndCupsPrintersFailToOpen) {
    testsupport::TempWindowsDir home;
    cupstest::CClosedPort closed;
    CCupsClient client(closed.Address());
    CPrintSetup setup;
    EXPECT_EQ(setup.Printer.Name, "PDF File");
    EXPECT_EQ(setup.Printer.Driver, "PDF");
    ASSERT_EQ(setup.Printer.Port, home.Path() + "/Documents/Quorvel");
    WriteFile(home.File("plain.txt"), "printed without a print server\n");

    CPrintJob pdfJob;
    pdfJob.SetFile(home.File("plain.txt"));
    pdfJob.SetSetup(setup);
    jobtest::RunJob(pdfJob);
    EXPECT_EQ(pdfJob.m_status, "Completed (1 pages)");
    const std::string pdf = jobtest::PdfOf(setup.Printer.Port, "plain.txt");
    EXPECT_NE(PdfText(pdf).find("printed without a print server"), std::string::npos);

    setup.Printer.SetDevice("office", "CUPS", "local");
    CPrintJob cupsJob;
    cupsJob.SetFile(home.File("plain.txt"));
    cupsJob.SetSetup(setup);
    jobtest::RunJob(cupsJob);
    EXPECT_EQ(cupsJob.m_status, "Printer open failed");
}

} // namespace
