// How arguments are read: files, the setup option and invalid options, with absolute
// paths read as files.
#include "ui/CommandLine.h"

#include "platform/print/DevMode.h"
#include "settings/PrintSetup.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Turns a kind into text so that a failed comparison prints names. There is no default case, which
// lets a compiler warn about a kind left out. Such a kind would give "?", and two of them would
// compare as equal, so add a case here for each new kind.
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
    case CArgumentKind::RunOption:
        return "RunOption";
    case CArgumentKind::EndOfOptions:
        return "EndOfOptions";
    }
    return "?";
}

// The argument is a std::string because one case uses a path made while the test runs.
struct CArgumentCase {
    std::string argument;
    CArgumentKind kind;
};

// Looks at one argument alone, without its neighbours. So a bare "--columns" is a run option here,
// and its missing value is a matter for the scan of the whole line.
TEST(CommandLine, ArgumentsAreFilesSetupOptionsOrInvalidOptions) {
    testsupport::TempWindowsDir home;
    std::string existing = home.File("notes.txt");
    testsupport::WriteFile(existing, "notes\n");
    // A value may be joined on only where the option takes one: "-oout.pdf" is good, "-Cx" and
    // "--quiet=yes" are not. With a leading "/", the path rules go before the option letters:
    // "/sx/" begins like "/s" but has a second "/", so it is a file. "/tmp" has one "/" and is a
    // file because it exists. "/setup-that-is-no-file" meets neither rule and falls back to the
    // setup option, and "/no-such-file-here" is invalid.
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
        {"--helpme", CArgumentKind::InvalidOption},
        {"-h", CArgumentKind::HelpOption},
        {"--quiet", CArgumentKind::QuietOption},
        {"--quiet=yes", CArgumentKind::InvalidOption},
        {"--", CArgumentKind::EndOfOptions},
        {"-2", CArgumentKind::RunOption},
        {"-o", CArgumentKind::RunOption},
        {"-oout.pdf", CArgumentKind::RunOption},
        {"--output=out.pdf", CArgumentKind::RunOption},
        {"--columns", CArgumentKind::RunOption},
        {"--line-numbers=yes", CArgumentKind::InvalidOption}, // a flag takes no value
        {"-Cx", CArgumentKind::InvalidOption},
        {"-3", CArgumentKind::InvalidOption},
        {"--colour", CArgumentKind::InvalidOption},
        {"/o", CArgumentKind::InvalidOption}, // only -s and -q have a "/" form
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
    // The argument is quoted in the message so that the empty one can be seen.
    for (const CArgumentCase& c : cases)
        EXPECT_STREQ(KindName(ClassifyArgument(c.argument.c_str())), KindName(c.kind))
            << '"' << c.argument << '"';
}

struct CWorkCase {
    std::vector<const char*> arguments;
    bool work;
};

// Choosing a setup or asking for quiet is not work by itself. An invalid option is, since it has
// to be reported. The word after -s is used up as the setup's name, so "-s notes.txt" has no file,
// while "-s Draft notes.txt" has one.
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
        // The first entry stands for the program's name, which is not an argument. No null pointer
        // closes the array, so the code under test has to go by the count.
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

// A request for help or the version wins over an invalid option on either side of it, as "-x
// --help" and "notes.txt --version -x" show. The exception is a word already used as a value: in
// "-s --help" it names a setup, and the run goes ahead.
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
        // Compared as int so that a failure prints plain numbers.
        EXPECT_EQ(int(scan.m_request), int(c.request)) << ::testing::PrintToString(c.arguments);
        if (c.request == CCommandLineRequest::UsageError) {
            EXPECT_NE(scan.m_error.find("only once"), std::string::npos) << scan.m_error;
        }
    }
}

} // namespace

namespace {

// Puts the program's name in front and scans the line. implied says whether standard input may
// stand in when no file is named; it is off unless a test turns it on.
CCommandLineScan Scan(std::vector<const char*> arguments, bool implied = false) {
    arguments.insert(arguments.begin(), "quorvel");
    return ScanCommandLine(int(arguments.size()), arguments.data(), implied);
}

// The names to be printed, in command-line order, with standard input as "-". Setup items are left
// out.
std::vector<std::string> Files(const CCommandLineScan& scan) {
    std::vector<std::string> files;
    for (const CCommandItem& item : scan.m_items)
        if (item.kind == CCommandItem::Kind::File || item.kind == CCommandItem::Kind::StandardInput)
            files.push_back(item.argument);
    return files;
}

// Returns a reference into scan, so scan must be a named object that outlives its use, not a
// temporary. The first item with that argument is taken whatever its kind, so a setup must not
// share a name with a file looked up here. A name not found throws, which gtest reports as a
// failure of the test.
const CCommandItem& FileItem(const CCommandLineScan& scan, const std::string& name) {
    for (const CCommandItem& item : scan.m_items)
        if (item.argument == name)
            return item;
    throw std::runtime_error("no item " + name);
}

// Each file carries the options as they stood when it was reached. a.txt comes before them all and
// has none. b.txt has -2, which sets two pages wide, one high and landscape, and line numbers. For
// c.txt, --columns 3 and --rows=4 replace the 2 by 1, and -R turns landscape off again. The line
// mixes the ways to give a value: as the next argument, after "=", and joined to the short name as
// in -n2.
TEST(CommandLine, OptionsApplyLeftToRightToTheFilesAfterThem) {
    CCommandLineScan scan = Scan({"a.txt", "-2", "--line-numbers", "b.txt", "--columns", "3",
                                  "--rows=4", "-R", "-n2", "--pages=2-5,8", "--sides",
                                  "two-sided-short-edge", "-f", "DejaVu Sans Mono", "-B", "c.txt"});
    ASSERT_EQ(int(scan.m_request), int(CCommandLineRequest::Run)) << scan.m_error;
    ASSERT_EQ(Files(scan), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    const CRunOptions& a = FileItem(scan, "a.txt").options;
    EXPECT_FALSE(a.pagesWide || a.landscape || a.lineNumbers);
    const CRunOptions& b = FileItem(scan, "b.txt").options;
    EXPECT_EQ(b.pagesWide, 2);
    EXPECT_EQ(b.pagesHigh, 1);
    EXPECT_EQ(b.landscape, true);
    EXPECT_EQ(b.lineNumbers, true);
    EXPECT_FALSE(b.header);
    const CRunOptions& c = FileItem(scan, "c.txt").options;
    EXPECT_EQ(c.pagesWide, 3);
    EXPECT_EQ(c.pagesHigh, 4);
    EXPECT_EQ(c.landscape, false);
    EXPECT_EQ(c.lineNumbers, true); // still in force
    EXPECT_EQ(c.header, false);
    EXPECT_EQ(c.copies, 2);
    EXPECT_EQ(c.duplex, DMDUP_HORIZONTAL);
    EXPECT_EQ(c.family, "DejaVu Sans Mono");
    // 2-5,8 is tried at its edges: 2, 5 and 8 are in, while 1, 6 and 9, the pages just outside,
    // are not.
    EXPECT_TRUE(c.pages.Contains(2) && c.pages.Contains(5) && c.pages.Contains(8));
    EXPECT_FALSE(c.pages.Contains(1) || c.pages.Contains(6) || c.pages.Contains(9));
}

TEST(CommandLine, EndOfOptionsSetupsAndStandardInput) {
    // After "--" everything is a file name, even "--help", which would otherwise win over the rest
    // of the line. The setup named before it still comes first among the items.
    CCommandLineScan scan = Scan({"-s", "Draft", "--", "-2", "-x", "--help"});
    ASSERT_EQ(int(scan.m_request), int(CCommandLineRequest::Run)) << scan.m_error;
    EXPECT_EQ(Files(scan), (std::vector<std::string>{"-2", "-x", "--help"}));
    EXPECT_EQ(scan.m_items.front().kind, CCommandItem::Kind::Setup);
    EXPECT_EQ(scan.m_items.front().argument, "Draft");

    // No file: standard input is printed, with the options given.
    CCommandLineScan piped = Scan({"-o", "diff.pdf", "-C"}, true);
    ASSERT_EQ(int(piped.m_request), int(CCommandLineRequest::Run)) << piped.m_error;
    ASSERT_EQ(Files(piped), std::vector<std::string>{"-"});
    // The item for standard input is made after the options have been read, so it carries them
    // like a file named last.
    EXPECT_EQ(piped.m_items.back().options.output, "diff.pdf");
    EXPECT_TRUE(piped.m_readsStandardInput);
    // Not when a file is named, nor when the caller says standard input is not for us.
    EXPECT_EQ(Files(Scan({"a.txt"}, true)), std::vector<std::string>{"a.txt"});
    // With no file named and standard input not offered, -C has nothing to apply to, which is an
    // error.
    EXPECT_EQ(int(Scan({"-C"}, false).m_request), int(CCommandLineRequest::UsageError));
    // -q applies to the run, not to files: it may come last.
    EXPECT_TRUE(Scan({"a.txt", "-q"}).m_quiet);
    // A setup may come after the last file, whereas options for files there are refused, as the
    // usage cases below show.
    EXPECT_EQ(int(Scan({"a.txt", "-s", "Draft"}).m_request), int(CCommandLineRequest::Run));
}

struct CUsageCase {
    std::vector<const char*> arguments;
    std::string message; // what the error must say
};

// Each line has one mistake, and the message must give the option as it was typed: "-n" for the
// short form, "--copies" for the long one.
TEST(CommandLine, BadValuesAreUsageErrorsNamingOptionAndValue) {
    testsupport::TempWindowsDir home;
    // Kept in a named string because the case holds only a pointer to its text. What is missing is
    // the folder; an output file that does not exist yet is no mistake.
    const std::string missing = home.File("no-such-folder/out.pdf");
    // A missing value is reported before a wrong place: "a.txt -n" says that -n needs a value,
    // while "a.txt -2" and "a.txt -E", which can stand alone, say that they come after the last
    // file. Page lists are refused when a range runs backwards (5-2), when a piece is empty (2,,3)
    // and for page 0.
    const CUsageCase cases[] = {
        {{"--columns=0", "a.txt"}, "--columns: \"0\""},
        {{"--columns=abc", "a.txt"}, "--columns: \"abc\""},
        {{"--rows=33", "a.txt"}, "--rows: \"33\""},
        {{"-n", "0", "a.txt"}, "-n: \"0\""},
        {{"--copies=-1", "a.txt"}, "--copies: \"-1\""},
        {{"-a", "5-2", "a.txt"}, "-a: \"5-2\""},
        {{"--pages=0", "a.txt"}, "--pages: \"0\""},
        {{"-a", "2,,3", "a.txt"}, "-a: \"2,,3\""},
        {{"--sides=sideways", "a.txt"}, "--sides: \"sideways\""},
        {{"-o", missing.c_str(), "a.txt"}, "does not exist"},
        {{"-o", home.Path().c_str(), "a.txt"}, "is a folder"},
        {{"-o", "a.pdf", "-o", "b.pdf", "a.txt"}, "-o: given twice"},
        {{"a.txt", "-n"}, "-n needs a value"},
        {{"a.txt", "--font"}, "--font needs a value"},
        {{"a.txt", "-o", "out.pdf"}, "-o out.pdf comes after the last file"},
        {{"a.txt", "-2"}, "-2 comes after the last file"},
        {{"-P", "", "a.txt"}, "-P: names no queue"},
        {{"--highlight=nosuch", "a.txt"}, "--highlight: \"nosuch\" is no language name"},
        {{"-E../c.lang", "a.txt"}, "-E: \"../c.lang\" is no language name"},
        {{"a.txt", "-E"}, "-E comes after the last file"},
    };
    for (const CUsageCase& c : cases) {
        CCommandLineScan scan = Scan(c.arguments);
        EXPECT_EQ(int(scan.m_request), int(CCommandLineRequest::UsageError))
            << ::testing::PrintToString(c.arguments);
        EXPECT_NE(scan.m_error.find(c.message), std::string::npos)
            << scan.m_error << " for " << ::testing::PrintToString(c.arguments);
        // A usage error leaves no items at all, even when a.txt was read before the mistake was
        // met, so a caller cannot print part of a refused line.
        EXPECT_TRUE(scan.m_items.empty());
    }
}

// A language can only be joined on, as in --highlight=python or -Esh. It holds for the files that
// follow until the next highlight option: -Esh replaces python for d, and the bare --highlight
// clears sh again for e.py. --color turns highlighting back on after --no-highlight, so g.c has
// both.
TEST(CommandLine, HighlightIsTurnedOnForcedToALanguageColouredAndOff) {
    CCommandLineScan scan =
        Scan({"a.c", "-E", "b.c", "--highlight=python", "c", "-Esh", "d", "--highlight", "e.py",
              "--no-highlight", "f.c", "--color", "g.c"});
    ASSERT_EQ(int(scan.m_request), int(CCommandLineRequest::Run)) << scan.m_error;
    // The argument after a bare --highlight or -E is a file, never its language.
    ASSERT_EQ(Files(scan),
              (std::vector<std::string>{"a.c", "b.c", "c", "d", "e.py", "f.c", "g.c"}));
    struct CExpected {
        const char* file;
        BOOL highlight;
        const char* language;
        BOOL colour;
    };
    const CExpected expected[] = {
        {"a.c", 0, "", 0},  {"b.c", 1, "", 0}, {"c", 1, "python", 0}, {"d", 1, "sh", 0},
        {"e.py", 1, "", 0}, {"f.c", 0, "", 0}, {"g.c", 1, "", 1},
    };
    for (const CExpected& e : expected) {
        SCOPED_TRACE(e.file);
        // A fresh setup for each file, so that what is checked comes from that file's options and
        // not from the one before.
        CPrintSetup setup;
        int byJob = 0;
        ApplyRunOptions(FileItem(scan, e.file).options, setup, byJob);
        EXPECT_EQ(setup.Highlight, e.highlight);
        EXPECT_EQ(setup.HighlightLanguage, e.language);
        EXPECT_EQ(setup.HighlightColour, e.colour);
    }
    // Options left unsaid keep the setup's own highlighting.
    CPrintSetup stored;
    stored.Highlight = 1;
    stored.HighlightColour = 1;
    int byJob = 0;
    // a.c comes before the first option, so its options say nothing about highlighting, and both
    // values set above must survive.
    ApplyRunOptions(FileItem(scan, "a.c").options, stored, byJob);
    EXPECT_EQ(stored.Highlight, 1);
    EXPECT_EQ(stored.HighlightColour, 1);
}

// Contains tells whether a page is printed, IsPastEnd whether no later page can be. With "3", page
// 4 is already past the end; with "7-" there is no end, so even 4000000000, more than a signed
// 32-bit number holds, is not past it.
TEST(CommandLine, PageRangesReadAsWritten) {
    CPageRanges ranges;
    ASSERT_TRUE(ranges.Parse("3"));
    EXPECT_TRUE(ranges.Contains(3));
    EXPECT_FALSE(ranges.Contains(4));
    EXPECT_TRUE(ranges.IsPastEnd(4));
    EXPECT_FALSE(ranges.IsPastEnd(3));
    ASSERT_TRUE(ranges.Parse("7-"));
    EXPECT_FALSE(ranges.Contains(6));
    EXPECT_TRUE(ranges.Contains(100000));
    EXPECT_FALSE(ranges.IsPastEnd(4000000000u));
    // The same object is used throughout and still holds "7-" when the first bad text arrives, so
    // a refused text must also drop the ranges from before. 99999999999 does not fit in 32 bits
    // and has to be refused, not cut down to some smaller page number.
    for (const char* bad : {"", "-3", "3-2", "a", "1,", "1-2-3", "99999999999", "0-2"})
        EXPECT_FALSE(ranges.Parse(bad)) << bad;
    EXPECT_TRUE(ranges.IsEmpty()); // a refused text leaves every page printed
}

// Applies the same options first to a print queue and then to an output file. Only the options
// given replace values of the setup.
TEST(CommandLine, RunOptionsGoOverTheSetupAndCopiesGoWhereTheyCanBeMade) {
    CRunOptions options;
    options.pagesWide = 3;
    options.landscape = false;
    options.lineNumbers = true;
    options.header = false;
    options.copies = 3;
    options.duplex = DMDUP_VERTICAL;
    CPrintSetup setup;
    setup.Printer.SetDevice("office", "CUPS", "ipp://server/printers/office");
    int byJob = 0;
    ApplyRunOptions(options, setup, byJob);
    EXPECT_EQ(setup.PagesWide, 3);
    EXPECT_EQ(setup.PagesHigh, 1); // the setup's own
    EXPECT_FALSE(setup.Printer.Landscape);
    EXPECT_TRUE(setup.LineNumbers);
    EXPECT_FALSE(setup.Header);
    // The copies are made in one place only. For the queue the printer gets 3 and the job prints
    // once; if both had 3, nine copies would come out.
    EXPECT_EQ(setup.Printer.Copies, 3); // the print server makes them
    EXPECT_EQ(byJob, 1);
    EXPECT_EQ(setup.Printer.Duplex, DMDUP_VERTICAL);

    // An output file replaces the printer: its driver is the output driver and its port holds the
    // path. No print server is there to make copies, so the printer's count is 0 and the job's is
    // 3. byJob still holds 1 from the first call and must be overwritten.
    options.output = "out.pdf";
    CPrintSetup file;
    ApplyRunOptions(options, file, byJob);
    EXPECT_EQ(file.Printer.Driver, g_outputDriverName);
    EXPECT_EQ(file.Printer.Port, "out.pdf");
    EXPECT_FALSE(file.Printer.Default);
    EXPECT_EQ(file.Printer.Copies, 0);
    EXPECT_EQ(byJob, 3); // the job prints them into the document
}

// Goes through the option table itself, so a new entry that the usage text leaves out fails here
// without a change to the test. An option may lack a short or a long name, hence the check before
// each is used.
TEST(CommandLine, HelpListsEveryOption) {
    std::string usage = UsageText("quorvel.html");
    for (const CRunOptionSpec& spec : RunOptionTable()) {
        if (spec.shortName) {
            EXPECT_NE(usage.find(std::string("-") + spec.shortName), std::string::npos)
                << spec.shortName;
        }
        if (spec.longName) {
            EXPECT_NE(usage.find(std::string("--") + spec.longName), std::string::npos)
                << spec.longName;
        }
    }
    // Looked for by their own text, with no help from the table. The spaces around "--" matter:
    // without them the start of any long option would match.
    for (const char* other : {"-s SETUP", "  --  ", "-h, --help", "--version"})
        EXPECT_NE(usage.find(other), std::string::npos) << other;
}

// The usage text fits a terminal of 80 columns, the help from the table kept whole: each
// option's text, its lines joined, under its names.
TEST(CommandLine, HelpLinesFitEightyColumnsAndKeepEveryWord) {
    const std::string usage = UsageText("quorvel.html");
    std::string joined;
    size_t start = 0;
    // Takes each line up to its newline; text after the last newline would not be looked at, so
    // the usage text has to end with one.
    for (size_t end = usage.find('\n'); end != std::string::npos;
         start = end + 1, end = usage.find('\n', start)) {
        const std::string line = usage.substr(start, end - start);
        // One less than 80, which leaves the last column free.
        EXPECT_LE(line.size(), 79u) << line;
        const size_t text = line.find_first_not_of(' ');
        // Drops the indent and joins the lines with one space, so "  one" and "    two" become
        // "one two". A line with nothing but spaces has no first letter; it is taken from 0,
        // because substr throws when given npos.
        joined += (joined.empty() ? "" : " ") + line.substr(text == std::string::npos ? 0 : text);
    }
    // The help must be found as one unbroken piece, so the usage text may break it only where it
    // has a single space, and may not shorten it or split a word.
    for (const CRunOptionSpec& spec : RunOptionTable())
        EXPECT_NE(joined.find(spec.help), std::string::npos) << spec.help;
}

} // namespace
