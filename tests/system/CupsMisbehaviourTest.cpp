// A print server that misbehaves in every way a test can make it, at every stage of a
// print: the first run's question for the default printer, the destination's defaults,
// the job's creation and the document. Each ends within its deadline: the first run
// falls back to the PDF printer, a job ends with its error status, and no job is left
// running on the server. The deadlines are shortened for the tests, except in one test
// of the real ones.
#include "engine/PrintJob.h"
#include "platform/print/PrinterDriver.h"
#include "settings/PrintSetup.h"
#include "tests/engine/JobTestSupport.h"
#include "tests/platform/CupsTestServer.h"
#include "tests/platform/MisbehavingIppServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <tuple>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using ipptest::CMisbehavingServer;
using ipptest::CMisbehaviour;
using ipptest::CStage;
using testsupport::WriteFile;

namespace {

using Clock = std::chrono::steady_clock;

// The deadlines of these tests, in seconds: connect, answer, progress.
constexpr double CONNECT = 1.0;
constexpr double ANSWER = 1.0;
constexpr double PROGRESS = 1.0;
constexpr const char* DEADLINES = "1,1,1";
// What a loaded machine (or the sanitizers) may add to a deadline.
constexpr double SLACK = 1.5;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The longest a print may take when the server misbehaves at that stage: the deadline of
// the request there, after the requests before it, which the server answers at once.
double LimitOf(CStage stage) {
    switch (stage) {
    case CStage::DefaultQuery:
    case CStage::PrinterQuery:
    case CStage::JobCreation:
        return ANSWER + SLACK;
    case CStage::Document:
        return PROGRESS + ANSWER + SLACK;
    }
    return 0;
}

std::string PdfPrinter(const testsupport::TempWindowsDir& home) {
    return "PDF File,PDF," + home.Path() + "/Documents/Quorvel";
}

class CupsMisbehaviourTest : public testing::TestWithParam<std::tuple<CStage, CMisbehaviour>> {
protected:
    void SetUp() override { setenv("QUORVEL_CUPS_DEADLINES", DEADLINES, 1); }
    void TearDown() override { unsetenv("QUORVEL_CUPS_DEADLINES"); }

    // Prints a file of a few sheets on the server's destination; the final status.
    std::string Print() {
        WriteFile(m_home.File("notes.txt"),
                  std::string(300, 'x') + "\n" + std::string(20000, '\n') + "the end\n");
        CPrintSetup setup;
        setup.Printer.SetDevice(ipptest::MISFIT, "CUPS", "local");
        CPrintJob job;
        job.SetFile(m_home.File("notes.txt"));
        job.SetSetup(setup);
        jobtest::RunJob(job);
        return job.m_status;
    }

    testsupport::TempWindowsDir m_home;
};

TEST_P(CupsMisbehaviourTest, EndsInAnErrorWithinItsDeadlineAndLeavesNoJobRunning) {
    const auto [stage, misbehaviour] = GetParam();
    CMisbehavingServer server(misbehaviour, stage);
    ASSERT_TRUE(server.IsRunning());
    cupstest::CCupsClient client(server.Address());

    const Clock::time_point start = Clock::now();
    if (stage == CStage::DefaultQuery) {
        EXPECT_EQ(FirstRunDefaultDevice(), PdfPrinter(m_home));
    } else {
        const std::string status = Print();
        if (stage == CStage::PrinterQuery)
            EXPECT_EQ(status, "Printer open failed");
        else
            EXPECT_EQ(status, "error: General error");
    }
    const double seconds = SecondsSince(start);
    EXPECT_LT(seconds, LimitOf(stage));
    EXPECT_GT(server.Misbehaved(), 0);
    // A job that was made is cancelled, in the background, within its own deadlines.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.RunningJobs() == 0; },
                                       int((CONNECT + ANSWER + SLACK) * 1000)));
    EXPECT_EQ(server.CompletedJobs(), 0);
    RecordProperty("seconds", std::to_string(seconds));
    std::cout << ipptest::NameOf(misbehaviour) << " at " << ipptest::NameOf(stage) << ": "
              << seconds << " s\n";
}

INSTANTIATE_TEST_SUITE_P(
    EveryStageAndWay, CupsMisbehaviourTest,
    testing::Combine(testing::Values(CStage::DefaultQuery, CStage::PrinterQuery,
                                     CStage::JobCreation, CStage::Document),
                     testing::Values(CMisbehaviour::Stall, CMisbehaviour::Trickle,
                                     CMisbehaviour::EndlessChunks, CMisbehaviour::Close,
                                     CMisbehaviour::Reset, CMisbehaviour::Garbage,
                                     CMisbehaviour::NeverRead, CMisbehaviour::Http500,
                                     CMisbehaviour::IppError)),
    [](const testing::TestParamInfo<CupsMisbehaviourTest::ParamType>& info) {
        return std::string(ipptest::NameOf(std::get<1>(info.param))) + "At" +
               ipptest::NameOf(std::get<0>(info.param));
    });

// The same server, behaving: the job completes once the server has answered its document.
TEST(CupsWellBehavedServer, CompletesTheJobOnceTheServerAcknowledgedTheDocument) {
    testsupport::TempWindowsDir home;
    setenv("QUORVEL_CUPS_DEADLINES", DEADLINES, 1);
    CMisbehavingServer server(CMisbehaviour::None, CStage::Document);
    cupstest::CCupsClient client(server.Address());
    EXPECT_EQ(FirstRunDefaultDevice(),
              std::string(ipptest::MISFIT) + ",CUPS,socket://printer.invalid");
    WriteFile(home.File("notes.txt"), "one line\n");
    CPrintSetup setup;
    setup.Printer.SetDevice(ipptest::MISFIT, "CUPS", "local");
    CPrintJob job;
    job.SetFile(home.File("notes.txt"));
    job.SetSetup(setup);
    jobtest::RunJob(job);
    EXPECT_EQ(job.m_status, "Completed (1 pages)");
    EXPECT_EQ(server.CompletedJobs(), 1);
    EXPECT_EQ(server.RunningJobs(), 0);
    unsetenv("QUORVEL_CUPS_DEADLINES");
}

// A listening port whose queue of connections is full: connecting to it neither succeeds
// nor fails, as with a host that drops every packet.
class CFullPort {
public:
    CFullPort() {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        listen(m_listener, 0);
        m_port = ntohs(address.sin_port);
        // Fill the queue; the last of these connects no more.
        for (int& filler : m_fillers) {
            filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        usleep(100000);
    }
    ~CFullPort() {
        for (int filler : m_fillers)
            close(filler);
        close(m_listener);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_listener = -1;
    int m_port = 0;
    int m_fillers[4] = {-1, -1, -1, -1};
};

// Once, the deadlines as they are without a setting: a server that cannot be reached is
// given up after 5 seconds on the first run, which then names the PDF printer.
TEST(CupsRealDeadlines, AServerThatCannotBeReachedIsGivenUpAfterFiveSeconds) {
    testsupport::TempWindowsDir home;
    unsetenv("QUORVEL_CUPS_DEADLINES");
    CFullPort port;
    cupstest::CCupsClient client(port.Address());
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(FirstRunDefaultDevice(), PdfPrinter(home));
    const double seconds = SecondsSince(start);
    EXPECT_GT(seconds, 4.5);
    EXPECT_LT(seconds, 5 + SLACK);
}

} // namespace
