// The program on a print server of the test's own with several queues: the default printer
// is the one lp would use, looked up on every run (LPDEST before PRINTER, then lpoptions,
// then the server's default), -P and -d choose a queue, and copies and sides, from the
// command line or from lpoptions, reach the server's jobs; the report names the queue and
// the job.
#include "tests/platform/CupsTestServer.h"
#include "tests/support/TestSupport.h"
#include "tests/system/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using cupstest::CCupsClient;
using cupstest::CCupsServer;
using cupstest::CJob;
using cupstest::CServerOptions;
using programrun::CRun;
using programrun::ProgramCommand;
using programrun::RunLine;
using testsupport::WriteFile;

namespace {

const std::vector<std::string> kQueues = {"office", "draft", "third"};

class CupsCommandLineTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CCupsServer::IsInstalled()) << "cupsd is not installed (Debian package cups)";
        CServerOptions options;
        for (const std::string& name : kQueues) {
            cupstest::CQueue queue;
            queue.name = name;
            queue.duplex = true;
            options.queues.push_back(queue);
        }
        options.defaultQueue = "office";
        m_server = std::make_unique<CCupsServer>(options);
        ASSERT_TRUE(m_server->IsRunning()) << m_server->Error();
        m_client = std::make_unique<CCupsClient>(m_server->Address());
        WriteFile(m_home.File("notes.txt"), "a line to print\n");
    }

    // The program with settings such as "LPDEST=third", printing notes.txt after the
    // options given.
    CRun Print(const std::vector<std::string>& settings, std::vector<std::string> options = {}) {
        std::vector<std::string> all = {"HOME=" + m_home.Path()};
        all.insert(all.end(), settings.begin(), settings.end());
        options.push_back(m_home.File("notes.txt"));
        return RunLine(ProgramCommand(all, options));
    }

    // The one new job the run made: which queue took it, and its attributes.
    struct CPrinted {
        std::string queue;
        std::map<std::string, std::string> attributes;
    };
    CPrinted NewJob() {
        CPrinted printed;
        for (const std::string& queue : kQueues) {
            std::vector<CJob> jobs = m_server->Jobs(queue);
            size_t& seen = m_seen[queue];
            if (jobs.size() > seen) {
                EXPECT_TRUE(printed.queue.empty())
                    << "jobs on " << printed.queue << " and " << queue;
                printed.queue = queue;
                printed.attributes = m_server->JobAttributes(jobs.back().id);
                printed.attributes["job-id"] = std::to_string(jobs.back().id);
                seen = jobs.size();
            }
        }
        return printed;
    }

    void WriteUserLpOptions(const std::string& text) {
        std::filesystem::create_directories(m_home.File(".cups"));
        WriteFile(m_home.File(".cups/lpoptions"), text);
    }

    testsupport::TempWindowsDir m_home;
    std::unique_ptr<CCupsServer> m_server;
    std::unique_ptr<CCupsClient> m_client;
    std::map<std::string, size_t> m_seen;
};

TEST_F(CupsCommandLineTest, TheDefaultQueueIsLookedUpOnEveryRunAsLpWould) {
    struct CStep {
        std::vector<std::string> settings;
        std::string lpoptions; // the user's, written before the run
        std::string queue;
    };
    const CStep steps[] = {
        {{}, "", "office"}, // first run: the server's default
        {{"PRINTER=draft"}, "", "draft"},
        {{"LPDEST=third", "PRINTER=draft"}, "", "third"},
        {{"PRINTER=third"}, "", "third"},
        {{}, "Default draft\n", "draft"},
        {{"LPDEST=third"}, "Default draft\n", "third"},
        {{}, "", "office"}, // back to the server's, whatever win.ini the first run wrote
    };
    for (const CStep& step : steps) {
        SCOPED_TRACE(::testing::PrintToString(step.settings) + " lpoptions: " + step.lpoptions);
        WriteUserLpOptions(step.lpoptions);
        CRun run = Print(step.settings);
        ASSERT_EQ(run.status, 0) << run.err;
        CPrinted printed = NewJob();
        EXPECT_EQ(printed.queue, step.queue);
        EXPECT_EQ(run.out, "notes.txt: Completed (1 pages) -> " + step.queue + " (job " +
                               printed.attributes["job-id"] + ")\n");
    }
}

TEST_F(CupsCommandLineTest, PrinterOptionsCopiesAndSidesReachTheJob) {
    struct CCase {
        std::vector<std::string> options;
        std::string queue;
        std::string copies; // as the server holds the job's attributes; empty: none sent
        std::string sides;
    };
    const CCase cases[] = {
        {{"-P", "draft"}, "draft", "", ""},
        {{"-d", "third"}, "third", "", ""},
        {{"--printer=DRAFT"}, "draft", "", ""}, // as the server spells it
        {{"-n", "3", "-P", "third"}, "third", "3", ""},
        {{"--sides=two-sided-long-edge"}, "office", "", "two-sided-long-edge"},
        {{"--copies=2", "--sides", "two-sided-short-edge"}, "office", "2", "two-sided-short-edge"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        CRun run = Print({"LPDEST=office"}, c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        CPrinted printed = NewJob();
        EXPECT_EQ(printed.queue, c.queue);
        if (!c.copies.empty()) {
            EXPECT_EQ(printed.attributes["copies"], c.copies);
        } else {
            EXPECT_TRUE(printed.attributes["copies"].empty() || printed.attributes["copies"] == "1")
                << printed.attributes["copies"];
        }
        if (!c.sides.empty()) {
            EXPECT_EQ(printed.attributes["sides"], c.sides);
        }
        EXPECT_NE(run.out.find("-> " + c.queue + " (job "), std::string::npos) << run.out;
    }
    // A queue the server does not know prints nothing.
    CRun refused = Print({}, {"-P", "nosuch"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("\"nosuch\""), std::string::npos) << refused.err;
    EXPECT_EQ(NewJob().queue, "");
}

TEST_F(CupsCommandLineTest, LpOptionsOfTheQueueGoWithItsJobsUnlessTheRunSaysOtherwise) {
    // The system's file, then the user's over it for the same option.
    std::filesystem::create_directories(m_home.File("cups"));
    WriteFile(m_home.File("cups/lpoptions"), "Dest draft copies=4 job-priority=40\n");
    WriteUserLpOptions("Default draft sides=two-sided-long-edge copies=2\n"
                       "Dest third sides=two-sided-short-edge\n");
    CRun run = Print({});
    ASSERT_EQ(run.status, 0) << run.err;
    CPrinted printed = NewJob();
    EXPECT_EQ(printed.queue, "draft");
    EXPECT_EQ(printed.attributes["sides"], "two-sided-long-edge");
    EXPECT_EQ(printed.attributes["copies"], "2");
    EXPECT_EQ(printed.attributes["job-priority"], "40");

    run = Print({}, {"-n", "5", "--sides=one-sided"});
    ASSERT_EQ(run.status, 0) << run.err;
    printed = NewJob();
    EXPECT_EQ(printed.queue, "draft");
    EXPECT_EQ(printed.attributes["copies"], "5");
    EXPECT_EQ(printed.attributes["sides"], "one-sided");

    // Another queue's options go with its own jobs only.
    run = Print({}, {"-P", "third"});
    ASSERT_EQ(run.status, 0) << run.err;
    printed = NewJob();
    EXPECT_EQ(printed.queue, "third");
    EXPECT_EQ(printed.attributes["sides"], "two-sided-short-edge");
    EXPECT_TRUE(printed.attributes["copies"].empty() || printed.attributes["copies"] == "1");
}

} // namespace
