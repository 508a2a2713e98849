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

// An instance of lpoptions ("office/duplex") prints on its queue with the queue's options
// and its own over them, the user's file over the system's, however it is named: -P, -d,
// LPDEST, PRINTER or a Default line; the report names the instance.
TEST_F(CupsCommandLineTest, AnInstanceOfLpOptionsPrintsOnItsQueueWithItsOwnOptions) {
    std::filesystem::create_directories(m_home.File("cups"));
    WriteFile(m_home.File("cups/lpoptions"), "Dest office copies=2 job-priority=40\n"
                                             "Dest office/duplex sides=two-sided-long-edge\n");
    WriteUserLpOptions("Dest office/duplex copies=3\n");
    struct CCase {
        std::vector<std::string> settings;
        std::vector<std::string> options;
        std::string lpoptions; // added to the user's file for this run
        std::string copies;
        std::string sides;
        std::string shown; // the destination the report names
    };
    const CCase cases[] = {
        {{}, {"-P", "office/duplex"}, "", "3", "two-sided-long-edge", "office/duplex"},
        {{}, {"-d", "Office/DUPLEX"}, "", "3", "two-sided-long-edge", "office/duplex"},
        {{"LPDEST=office/duplex", "PRINTER=draft"},
         {},
         "",
         "3",
         "two-sided-long-edge",
         "office/duplex"},
        {{"PRINTER=office/duplex"}, {}, "", "3", "two-sided-long-edge", "office/duplex"},
        {{}, {}, "Default office/duplex\n", "3", "two-sided-long-edge", "office/duplex"},
        // The run's own options over the instance's.
        {{}, {"-n", "5", "-P", "office/duplex"}, "", "5", "two-sided-long-edge", "office/duplex"},
        // The queue alone has its base options only.
        {{"LPDEST=office"}, {}, "", "2", "", "office"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.settings) + ::testing::PrintToString(c.options));
        WriteUserLpOptions("Dest office/duplex copies=3\n" + c.lpoptions);
        CRun run = Print(c.settings, c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        CPrinted printed = NewJob();
        EXPECT_EQ(printed.queue, "office");
        EXPECT_EQ(printed.attributes["copies"], c.copies);
        EXPECT_EQ(printed.attributes["job-priority"], "40");
        if (c.sides.empty())
            EXPECT_NE(printed.attributes["sides"], "two-sided-long-edge");
        else
            EXPECT_EQ(printed.attributes["sides"], c.sides);
        EXPECT_EQ(run.out, "notes.txt: Completed (1 pages) -> " + c.shown + " (job " +
                               printed.attributes["job-id"] + ")\n");
    }

    // An instance that no lpoptions file keeps: refused before printing when -P names it,
    // the job's failure names it when the default does.
    CRun refused = Print({}, {"-P", "office/nosuch"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("\"office/nosuch\" is no instance of the queue \"office\""),
              std::string::npos)
        << refused.err;
    CRun failed = Print({"LPDEST=office/nosuch"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("notes.txt: Printer open failed: office/nosuch: no lpoptions file "
                              "keeps that instance"),
              std::string::npos)
        << failed.err;
    EXPECT_EQ(NewJob().queue, "");
}

// A default the server has no queue for fails with the server's own reason, not a bare
// "Printer open failed".
TEST_F(CupsCommandLineTest, ADefaultQueueTheServerDoesNotHaveFailsWithTheServersReason) {
    for (const std::vector<std::string>& settings :
         {std::vector<std::string>{"LPDEST=nosuch"}, std::vector<std::string>{"PRINTER=gone"}}) {
        SCOPED_TRACE(settings[0]);
        const std::string queue = settings[0].substr(settings[0].find('=') + 1);
        CRun run = Print(settings);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "notes.txt: Printer open failed: " + queue +
                               ": The printer or class does not exist.\n");
    }
    WriteUserLpOptions("Default retired\n");
    CRun run = Print({});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "notes.txt: Printer open failed: retired: The printer or class does not "
                       "exist.\n");
    EXPECT_EQ(NewJob().queue, "");
}

} // namespace
