// How arguments are read: files, the setup option and invalid options, with absolute
// paths read as files.
#include "ui/CommandLine.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* KindName(CArgumentKind kind) {
    switch (kind) {
    case CArgumentKind::File:
        return "File";
    case CArgumentKind::SetupOption:
        return "SetupOption";
    case CArgumentKind::InvalidOption:
        return "InvalidOption";
    case CArgumentKind::StandardInput:
        return "StandardInput";
    case CArgumentKind::QuietOption:
        return "QuietOption";
    case CArgumentKind::HelpOption:
        return "HelpOption";
    case CArgumentKind::VersionOption:
        return "VersionOption";
    }
    return "?";
}

struct CArgumentCase {
    std::string argument;
    CArgumentKind kind;
};

TEST(CommandLine, ArgumentsAreFilesSetupOptionsOrInvalidOptions) {
    testsupport::TempWindowsDir home;
    std::string existing = home.File("notes.txt");
    testsupport::WriteFile(existing, "notes\n");
    const CArgumentCase cases[] = {
        {"notes.txt", CArgumentKind::File},
        {"", CArgumentKind::File},
        {"./-s", CArgumentKind::File},
        {"-s", CArgumentKind::SetupOption},
        {"-S", CArgumentKind::SetupOption},
        {"/s", CArgumentKind::SetupOption},
        {"/S", CArgumentKind::SetupOption},
        {"-setup", CArgumentKind::SetupOption}, // the rest is not looked at
        {"-x", CArgumentKind::InvalidOption},
        {"-", CArgumentKind::StandardInput},
        {"-q", CArgumentKind::QuietOption},
        {"/Q", CArgumentKind::QuietOption},
        {"--help", CArgumentKind::HelpOption},
        {"--version", CArgumentKind::VersionOption},
        {"--helpme", CArgumentKind::InvalidOption}, // only the two long options exist
        {"--quiet", CArgumentKind::InvalidOption},
        {"--", CArgumentKind::InvalidOption},
        {"/x", CArgumentKind::InvalidOption},
        // Absolute paths: a further "/", or an existing file, makes a file.
        {"/home/ann/notes.txt", CArgumentKind::File},
        {"/srv/notes.txt", CArgumentKind::File},
        {"/sx/", CArgumentKind::File},
        {existing, CArgumentKind::File},
        {"/tmp", CArgumentKind::File}, // a folder: its job will say it cannot be opened
        {"/", CArgumentKind::File},
        {"/no-such-file-here", CArgumentKind::InvalidOption},
        {"/setup-that-is-no-file", CArgumentKind::SetupOption},
    };
    for (const CArgumentCase& c : cases)
        EXPECT_STREQ(KindName(ClassifyArgument(c.argument.c_str())), KindName(c.kind))
            << '"' << c.argument << '"';
}

struct CWorkCase {
    std::vector<const char*> arguments;
    bool work;
};

TEST(CommandLine, WorkWithoutAWindowIsAFileOrAnOptionToReport) {
    const CWorkCase cases[] = {
        {{}, false},           {{"-s", "Draft"}, false},
        {{"-s"}, false},       {{"-s", "notes.txt"}, false}, // the setup's name, not a file
        {{"notes.txt"}, true}, {{"-s", "Draft", "notes.txt"}, true},
        {{"-x"}, true},        {{"/home/ann/notes.txt"}, true},
        {{"-"}, true},         {{"-q"}, false},
        {{"-q", "-"}, true},
    };
    for (const CWorkCase& c : cases) {
        std::vector<const char*> argv = {"quorvel"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(CommandLineHasWork(int(argv.size()), argv.data()), c.work)
            << ::testing::PrintToString(c.arguments);
    }
}

struct CScanCase {
    std::vector<const char*> arguments;
    CCommandLineRequest request;
};

TEST(CommandLine, HelpAndVersionWinAnywhereAndStandardInputIsReadOnce) {
    const CScanCase cases[] = {
        {{"notes.txt"}, CCommandLineRequest::Run},
        {{"-x", "--help"}, CCommandLineRequest::Help},
        {{"notes.txt", "--version", "-x"}, CCommandLineRequest::Version},
        {{"-s", "--help"}, CCommandLineRequest::Run}, // a setup's name
        {{"-"}, CCommandLineRequest::Run},
        {{"-", "notes.txt", "-"}, CCommandLineRequest::UsageError},
    };
    for (const CScanCase& c : cases) {
        std::vector<const char*> argv = {"quorvel"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        CCommandLineScan scan = ScanCommandLine(int(argv.size()), argv.data());
        EXPECT_EQ(int(scan.m_request), int(c.request)) << ::testing::PrintToString(c.arguments);
        if (c.request == CCommandLineRequest::UsageError) {
            EXPECT_NE(scan.m_error.find("only once"), std::string::npos) << scan.m_error;
        }
    }
}

} // namespace
