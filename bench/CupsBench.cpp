// A CUPS job beside the PDF printer, for bench/compare: one text file printed through the
// program's print job on the PDF printer and as a job on a private cupsd (a queue that
// keeps the document it is sent), each timed from the job's start until the document is
// stored (for CUPS: until the server reports the job completed, the transfer included).
//
//   quorvel_bench_cups FILE OUTPUT-FOLDER
//
// prints two lines, "pdf SECONDS BYTES SHEETS" and "cups SECONDS BYTES SHEETS", and leaves
// both documents in the folder (FILE's name plus .pdf and .cups.pdf).
#include "engine/PrintJob.h"
#include "settings/PrintSetup.h"
#include "tests/platform/CupsTestServer.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Steps the job to its end; false when it did not complete.
bool Run(CPrintJob& job) {
    while (job.Step() != 0) {
    }
    return job.m_status.rfind("Completed", 0) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: quorvel_bench_cups FILE OUTPUT-FOLDER\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const std::string file = fs::absolute(argv[1]).string();
    const std::string out = fs::absolute(argv[2]).string();
    const std::string name = fs::path(file).filename().string();
    fs::create_directories(out);

    // The windows folder first: it sets up the environment the server's client then
    // points at the server.
    testsupport::TempWindowsDir home;
    cupstest::CServerOptions options;
    options.queues = {cupstest::CQueue{"bench", "A4", 0, 600, "", "", ""}};
    options.defaultQueue = "bench";
    cupstest::CCupsServer server(options);
    if (!server.IsRunning()) {
        std::fprintf(stderr, "%s\n", server.Error().c_str());
        return 1;
    }
    cupstest::CCupsClient client(server.Address());
    testsupport::WriteFile(home.File("win.ini"),
                           "[windows]\ndevice=PDF File,PDF," + home.File("Printed") + "\n");

    CPrintSetup setup;
    // The PDF printer by name: the system's default printer is the server's.
    setup.Printer.SetDevice("PDF File", "PDF", home.File("Printed"));
    setup.Printer.Default = 0;
    setup.Printer.Landscape = 1;
    setup.Printer.PaperSize = DMPAPER_A4;
    setup.UseFileTime = 1;

    CPrintJob pdfJob;
    pdfJob.SetFile(file);
    pdfJob.SetSetup(setup);
    Clock::time_point start = Clock::now();
    if (!Run(pdfJob)) {
        std::fprintf(stderr, "PDF printer: %s\n", pdfJob.m_status.c_str());
        return 1;
    }
    const double pdfSeconds = Seconds(start);
    const std::string pdf = home.File("Printed/" + name + ".pdf");

    setup.Printer.SetDevice("bench", "CUPS", "local");
    CPrintJob cupsJob;
    cupsJob.SetFile(file);
    cupsJob.SetSetup(setup);
    start = Clock::now();
    if (!Run(cupsJob) || server.WaitForJobs("bench", 1).size() != 1) {
        std::fprintf(stderr, "CUPS: %s\n%s\n", cupsJob.m_status.c_str(), server.Log().c_str());
        return 1;
    }
    const double cupsSeconds = Seconds(start);
    const std::string spooled = server.OutputOf("bench");

    fs::copy_file(pdf, out + "/" + name + ".pdf", fs::copy_options::overwrite_existing);
    fs::copy_file(spooled, out + "/" + name + ".cups.pdf", fs::copy_options::overwrite_existing);
    std::printf("pdf %.3f %ju %d\ncups %.3f %ju %d\n", pdfSeconds, uintmax_t(fs::file_size(pdf)),
                testsupport::PdfPageCount(pdf), cupsSeconds, uintmax_t(fs::file_size(spooled)),
                testsupport::PdfPageCount(spooled));
    return 0;
}
