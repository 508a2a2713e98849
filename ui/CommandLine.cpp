/*
 * Turns the argument vector into an ordered list of items to print, and later lays each item's
 * options over a print setup. ScanCommandLine sorts the arguments with ClassifyArgument and
 * MatchOption, which look options up in g_runOptions; the matching row's apply function checks the
 * value and stores it in one running CRunOptions, of which each file takes a copy. ApplyRunOptions
 * then puts such a copy onto a CPrintSetup, looking queue names up among the printers left by
 * SetKnownPrinters, which therefore has to be called first. The usage text is built from the same
 * table.
 */
#include "ui/CommandLine.h"

#include "platform/highlight/SyntaxHighlighter.h"
#include "platform/print/DevMode.h"
#include "platform/print/Gdi.h"
#include "settings/PrintSetup.h"

#include <cctype>
#include <cstring>

#include <strings.h>
#include <sys/stat.h>

const char* const g_outputDriverName = "OUTPUT";

namespace {

// The error and help texts spell out this limit, and the 999 for copies, as literal text, so a
// changed limit has to be changed there too.
constexpr int kMaxPagesAcross = 32;
constexpr int kMaxCopies = 999;

bool Exists(const char* path) {
    struct stat status;
    return stat(path, &status) == 0;
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that can't be
// examined counts as none.
bool IsFolder(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// A whole number from low to high, digits only.
std::optional<int> NumberIn(const std::string& value, int low, int high) {
    // Six digits at most keep the sum below within an int, 999999 being the largest. Leading zeros
    // count towards the length: 007 is 7, but 0000007 is refused.
    if (value.empty() || value.size() > 6)
        return std::nullopt;
    int number = 0;
    for (char c : value) {
        // isdigit is undefined for negative values, which a plain char above 127 may have, hence
        // the cast. Signs and blanks are refused here as well.
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < low || number > high)
        return std::nullopt;
    return number;
}

std::string Quoted(const std::string& value) {
    return "\"" + value + "\"";
}

// Like the other functions that apply an option, returns an empty string on success and otherwise
// the reason, to which ScanCommandLine adds the option as written. A refused value leaves the
// field as it was.
std::string PagesAcross(std::optional<int16_t>& field, const std::string& value) {
    std::optional<int> number = NumberIn(value, 1, kMaxPagesAcross);
    if (!number)
        return Quoted(value) + " is not a number from 1 to 32";
    field = int16_t(*number);
    return {};
}

std::string Flag(std::optional<bool>& field, bool on) {
    field = on;
    return {};
}

// Overwrites these three fields and nothing else, so order decides: "-2 --rows 3" gives 2 x 3
// pages on landscape, while "--rows 3 -2" gives 2 x 1.
std::string Layout(CRunOptions& options, int16_t wide, int16_t high, bool landscape) {
    options.pagesWide = wide;
    options.pagesHigh = high;
    options.landscape = landscape;
    return {};
}

// A file after both -o and -P would have to go into the document and to the queue: the
// run does not guess which the user meant.
std::string BothOutputAndPrinter(const std::string& value, const std::string& other) {
    return Quoted(value) + " and " + other +
           " would both take the files after them; give either the document or the queue";
}

// Checks what can be known before anything is printed, so that a mistyped folder fails the command
// line and not a job halfway through. "-" stands for standard output and skips the path checks.
std::string Output(CRunOptions& options, const std::string& value) {
    if (!options.output.empty())
        return "given twice: a run writes one document, every file after -o goes into it";
    if (value.empty())
        return "names no file";
    if (value != "-") {
        if (value.back() == '/' || IsFolder(value))
            return Quoted(value) + " is a folder, not a file";
        // The folder is what precedes the last slash: out/a.pdf gives "out", a.pdf gives ".", and
        // /a.pdf gives an empty string, which has to become "/" to be found.
        size_t slash = value.rfind('/');
        std::string folder = slash == std::string::npos ? "." : value.substr(0, slash);
        if (folder.empty())
            folder = "/";
        if (!IsFolder(folder))
            return Quoted(value) + ": the folder " + Quoted(folder) + " does not exist";
    }
    options.output = value;
    // The printer is not cleared between files, so -o is refused after -P even when files stand
    // between the two.
    if (!options.printer.empty())
        return BothOutputAndPrinter(value, "the queue " + Quoted(options.printer) + " of -P");
    return {};
}

// Unlike -o this may be repeated: the later queue replaces the earlier one for the files that
// follow. The name is not looked up here; ApplyRunOptions does that.
std::string Printer(CRunOptions& options, const std::string& value) {
    if (value.empty())
        return "names no queue";
    options.printer = value;
    if (!options.output.empty())
        return BothOutputAndPrinter(value, "the document " + Quoted(options.output) + " of -o");
    return {};
}

// The family as the Settings dialog's Font... button would take it typed: one of the
// fixed-pitch families with the ANSI characters that it lists, in any case.
std::string Font(CRunOptions& options, const std::string& value) {
    if (value.empty())
        return "names no font family";
    // The list of families is fetched on the first use of the option and kept, so several font
    // options cost one enumeration.
    static const std::vector<std::string> faces = ChoosableFaceNames(nullptr, true, true);
    std::string face = FindFaceName(faces, value);
    if (face.empty())
        return "There is no font with the name " + Quoted(value) +
               ". Choose a fixed-pitch family, as fc-list :spacing=mono family lists them";
    // Stores the spelling FindFaceName returned, not the one the user typed.
    options.family = face;
    return {};
}

std::string Copies(CRunOptions& options, const std::string& value) {
    std::optional<int> number = NumberIn(value, 1, kMaxCopies);
    if (!number)
        return Quoted(value) + " is not a number of copies from 1 to 999";
    options.copies = int16_t(*number);
    return {};
}

std::string Pages(CRunOptions& options, const std::string& value) {
    if (!options.pages.Parse(value))
        return Quoted(value) + " is not a list of pages such as 2-5,8 (from 1, each range "
                               "in order)";
    return {};
}

std::string Sides(CRunOptions& options, const std::string& value) {
    static const struct {
        const char* name;
        int16_t duplex;
    } kSides[] = {{"one-sided", DMDUP_SIMPLEX},
                  {"two-sided-long-edge", DMDUP_VERTICAL},
                  {"two-sided-short-edge", DMDUP_HORIZONTAL}};
    // The names are compared exactly, so "Two-Sided-Long-Edge" is refused.
    for (const auto& side : kSides) {
        if (value == side.name) {
            options.duplex = side.duplex;
            return {};
        }
    }
    return Quoted(value) + " is none of one-sided, two-sided-long-edge, two-sided-short-edge";
}

// -E, --highlight[=LANG]: the library is asked only about a language named here, and
// only a name of its language map is taken.
std::string Highlight(CRunOptions& options, const std::string& language) {
    if (!language.empty() && !CSyntaxHighlighter::IsLanguage(language))
        return Quoted(language) + " is no language name of GNU Source-highlight; the names " +
               "are those of its language map, " + CSyntaxHighlighter::LanguageMapFile();
    // An empty language is stored too, so a plain -E after "-Ec" drops the earlier choice of c.
    options.highlight = true;
    options.highlightLanguage = language;
    return {};
}

// One row per option: parsing, error messages and the usage text all read it, and the help lists
// the options in this order. Rows may share an apply function, as -P and -d do. A row without a
// short letter holds 0 there, and one without a long name holds nullptr.
const std::vector<CRunOptionSpec> g_runOptions = {
    {'o', "output", "FILE",
     "every file after it into this one document: PDF, PostScript when FILE ends in .ps; "
     "- for PDF on standard output; not with -P",
     Output},
    {'P', "printer", "QUEUE",
     "print on that CUPS queue (as lpstat -p names it), or an instance lpoptions keeps "
     "(office/duplex); not with -o",
     Printer},
    {'d', nullptr, "QUEUE", "the same as -P", Printer},
    {'2', nullptr, nullptr, "two pages side by side on a landscape sheet (the \"2 up\" preset)",
     [](CRunOptions& o, const std::string&) { return Layout(o, 2, 1, true); }},
    {'4', nullptr, nullptr, "2 x 2 pages on a portrait sheet (the \"4 up\" preset)",
     [](CRunOptions& o, const std::string&) { return Layout(o, 2, 2, false); }},
    {0, "columns", "N", "pages wide on a sheet, 1 to 32",
     [](CRunOptions& o, const std::string& v) { return PagesAcross(o.pagesWide, v); }},
    {0, "rows", "N", "pages high on a sheet, 1 to 32",
     [](CRunOptions& o, const std::string& v) { return PagesAcross(o.pagesHigh, v); }},
    {'r', "landscape", nullptr, "landscape sheets",
     [](CRunOptions& o, const std::string&) { return Flag(o.landscape, true); }},
    {'R', "portrait", nullptr, "portrait sheets",
     [](CRunOptions& o, const std::string&) { return Flag(o.landscape, false); }},
    {'f', "font", "FAMILY",
     "the printing font's family, a fixed-pitch one as the font dialog lists it, in any case",
     Font},
    {'C', "line-numbers", nullptr, "number the lines",
     [](CRunOptions& o, const std::string&) { return Flag(o.lineNumbers, true); }},
    {'B', "no-header", nullptr, "no heading on the pages",
     [](CRunOptions& o, const std::string&) { return Flag(o.header, false); }},
    {'n', "copies", "N", "copies, 1 to 999 (collated in a document)", Copies},
    {'a', "pages", "RANGE", "only the pages so numbered in their heading, such as 2-5,8", Pages},
    {0, "sides", "SIDES",
     "one-sided, two-sided-long-edge or two-sided-short-edge, as the job's sides", Sides},
    {'E', "highlight", "LANG",
     "highlight the syntax: keywords bold, comments italic; the language by the file's "
     "name or #! line, or LANG (c, cpp, python, sh, ..., as GNU Source-highlight names them)",
     Highlight, true, true},
    {0, "no-highlight", nullptr, "no syntax highlighting",
     [](CRunOptions& o, const std::string&) { return Flag(o.highlight, false); }},
    {0, "color", nullptr, "highlight the syntax in colour",
     [](CRunOptions& o, const std::string&) {
         // Colour implies highlighting, so both fields are set. A later --no-highlight clears only
         // the first of them and leaves the colour choice standing.
         o.highlight = true;
         return Flag(o.highlightColour, true);
     }},
    {'q', "quiet", nullptr, "report nothing on standard output; failures still show",
     [](CRunOptions&, const std::string&) { return std::string(); }, false},
};

// The pointer leads into the constant table and stays valid while the program runs; nobody has to
// free it.
const CRunOptionSpec* FindShort(char letter) {
    for (const CRunOptionSpec& spec : g_runOptions)
        if (spec.shortName == letter)
            return &spec;
    return nullptr;
}

const CRunOptionSpec* FindLong(const std::string& name) {
    for (const CRunOptionSpec& spec : g_runOptions)
        if (spec.longName && name == spec.longName)
            return &spec;
    return nullptr;
}

// An option of the table as written in one argument: "-n", "-n3", "--copies",
// "--copies=3". attached: the value given in the same argument, if any.
struct COptionMatch {
    const CRunOptionSpec* spec = nullptr;
    std::string written; // "-n" or "--copies"
    std::optional<std::string> attached;
};

// spec stays null when the argument is no option of the table or is written in a form the option
// does not allow. Callers must test it before reading the rest.
COptionMatch MatchOption(const char* argument) {
    COptionMatch match;
    // A bare "-" must not get as far as FindShort: its second character is 0, which would match
    // the first row that has no short letter.
    if (argument[0] != '-' || argument[1] == '\0')
        return match;
    if (argument[1] == '-') {
        std::string name = argument + 2;
        // The first "=" divides name from value, so "--output=a=b.pdf" names the file a=b.pdf.
        // "--copies=" gives an attached empty value, which differs from no value at all.
        size_t equals = name.find('=');
        if (equals != std::string::npos) {
            match.attached = name.substr(equals + 1);
            name.resize(equals);
        }
        match.spec = FindLong(name);
        match.written = "--" + name;
        // A flag given a value is not that flag.
        if (match.spec && !match.spec->valueName && match.attached)
            match.spec = nullptr;
        return match;
    }
    const CRunOptionSpec* spec = FindShort(argument[1]);
    if (!spec)
        return match;
    match.written = std::string("-") + argument[1];
    // Everything after the letter is the value: "-n3" gives 3, but "-n=3" gives "=3", which is
    // then refused as a number. Flags can't be run together, so "-rC" matches nothing.
    if (argument[2] != '\0') {
        if (!spec->valueName)
            return match; // "-Cx" is no option of ours
        match.attached = argument + 2;
    }
    match.spec = spec;
    return match;
}

bool IsHelp(const char* argument) {
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

} // namespace

const std::vector<CRunOptionSpec>& RunOptionTable() {
    return g_runOptions;
}

// The order of the tests matters, since the setup and quiet tests look at one letter and would
// also claim longer words beginning with it. "--sides" escapes them because its second character
// is "-", whereas "-sides" is taken as a setup option.
CArgumentKind ClassifyArgument(const char* argument) {
    if (!argument || (argument[0] != '-' && argument[0] != '/'))
        return CArgumentKind::File;
    // A slash begins both paths and old-style options. With a second slash, or when something of
    // that name exists, it is a path; so /s selects a setup unless there is a /s in the root
    // folder.
    if (argument[0] == '/' && (std::strchr(argument + 1, '/') || Exists(argument)))
        return CArgumentKind::File;
    if (std::strcmp(argument, "-") == 0)
        return CArgumentKind::StandardInput;
    if (std::strcmp(argument, "--") == 0)
        return CArgumentKind::EndOfOptions;
    if (IsHelp(argument))
        return CArgumentKind::HelpOption;
    if (std::strcmp(argument, "--version") == 0)
        return CArgumentKind::VersionOption;
    // The setup and quiet options look at their second character only, in either case and
    // after "-" or "/".
    if (argument[1] == 's' || argument[1] == 'S')
        return CArgumentKind::SetupOption;
    // Decided before the table is consulted, so ScanCommandLine never calls the apply function of
    // the table's quiet row; that row supplies the help text.
    if (argument[1] == 'q' || argument[1] == 'Q' || std::strcmp(argument, "--quiet") == 0)
        return CArgumentKind::QuietOption;
    // Options of the table are accepted after "-" only: "/n3" ends up invalid unless such a file
    // exists.
    if (argument[0] == '-' && MatchOption(argument).spec)
        return CArgumentKind::RunOption;
    return CArgumentKind::InvalidOption;
}

// Goes through the arguments twice: first for a request for help or the version, then to build the
// items. Both passes must agree on which arguments are values, or the first would find a request
// where the second sees a value.
CCommandLineScan ScanCommandLine(int argc, const char* const* argv, bool implyStandardInput) {
    CCommandLineScan scan;
    // --help and --version win wherever they stand, but not as an option's value.
    for (int i = 1; i < argc; ++i) {
        CArgumentKind kind = ClassifyArgument(argv[i]);
        if (kind == CArgumentKind::EndOfOptions)
            break;
        if (kind == CArgumentKind::SetupOption) {
            // Skips the setup's name, so "-s --help" looks for a setup called --help.
            ++i;
        } else if (kind == CArgumentKind::RunOption) {
            COptionMatch match = MatchOption(argv[i]);
            // Only a value standing in the next argument is skipped: "-n --help" makes --help the
            // value of -n, while "-n3 --help" and "-E --help" both show the help.
            if (match.spec->valueName && !match.attached && !match.spec->valueOptional)
                ++i;
        } else if (kind == CArgumentKind::HelpOption || kind == CArgumentKind::VersionOption) {
            scan.m_request = kind == CArgumentKind::HelpOption ? CCommandLineRequest::Help
                                                               : CCommandLineRequest::Version;
            return scan;
        }
    }
    // Dropping the items makes a usage error all or nothing: files before the bad option are not
    // printed either. An unknown option is handled differently below and keeps the items before
    // it.
    auto fail = [&scan](const std::string& error) {
        scan.m_request = CCommandLineRequest::UsageError;
        scan.m_error = error;
        scan.m_items.clear();
        return scan;
    };
    // Never reset during the scan. In "-n 2 a.txt -C b.txt" the first file gets two copies, and
    // the second gets two copies and line numbers.
    CRunOptions options;
    // The last per-run option given after the last file so far, as the user wrote it.
    std::string unapplied;
    bool filesOnly = false;
    bool anyFile = false;
    // Copies the options as they stand now, so later ones can't reach back to this file. Having a
    // file to apply to also settles the options seen so far.
    auto addFile = [&](CCommandItem::Kind kind, const std::string& argument) {
        scan.m_items.push_back({kind, argument, options});
        unapplied.clear();
        anyFile = true;
    };
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        CArgumentKind kind = filesOnly ? CArgumentKind::File : ClassifyArgument(argument);
        switch (kind) {
        case CArgumentKind::File:
            addFile(CCommandItem::Kind::File, argument);
            break;
        case CArgumentKind::StandardInput:
            if (scan.m_readsStandardInput)
                return fail("standard input (\"-\") can be printed only once");
            scan.m_readsStandardInput = true;
            addFile(CCommandItem::Kind::StandardInput, argument);
            break;
        case CArgumentKind::EndOfOptions:
            filesOnly = true;
            break;
        case CArgumentKind::SetupOption:
            if (i + 1 >= argc)
                break; // a setup option with no name after it is ignored
            ++i;
            // The setup item carries empty options and leaves the running ones alone: an option
            // given before -s still applies to the files after it.
            scan.m_items.push_back({CCommandItem::Kind::Setup, argv[i], {}});
            break;
        case CArgumentKind::QuietOption:
            scan.m_quiet = true;
            scan.m_items.push_back({CCommandItem::Kind::Quiet, argument, {}});
            break;
        case CArgumentKind::HelpOption:
        case CArgumentKind::VersionOption:
            break; // answered above
        case CArgumentKind::InvalidOption:
            // The window reports it and ends; nothing after it is read.
            scan.m_items.push_back({CCommandItem::Kind::Invalid, argument, {}});
            return scan;
        case CArgumentKind::RunOption: {
            COptionMatch match = MatchOption(argument);
            std::string value;
            if (match.spec->valueName) {
                if (match.attached) {
                    value = *match.attached;
                } else if (match.spec->valueOptional) {
                    // A flag here: the argument after it is not its value.
                } else if (i + 1 < argc) {
                    value = argv[++i];
                } else {
                    return fail(match.written + " needs a value (" + match.spec->valueName + ")");
                }
            }
            // The options may already hold the new value when a reason comes back, as with -o
            // after -P. That does no harm, because fail discards the items and the local options
            // go with them.
            std::string why = match.spec->apply(options, value);
            if (!why.empty())
                return fail(match.written + ": " + why);
            // The apply function identifies the option here, so -d is recorded among the printers
            // together with -P, without a test for each name.
            if (match.spec->valueName && match.spec->apply == &Output)
                scan.m_outputs.push_back(value);
            if (match.spec->valueName && match.spec->apply == &Printer)
                scan.m_printers.push_back(value);
            // Remembered as the user wrote it for the message below: "--copies 3" when a value was
            // given, even if it was written "--copies=3".
            if (match.spec->perRun)
                unapplied = match.spec->valueName && !value.empty() ? match.written + " " + value
                                                                    : match.written;
            break;
        }
        }
    }
    // Has to come before the check for unapplied options: with input implied, "-n 2" alone applies
    // to standard input, and otherwise it is an error.
    if (!anyFile && implyStandardInput) {
        scan.m_readsStandardInput = true;
        addFile(CCommandItem::Kind::StandardInput, "-");
    }
    if (!unapplied.empty())
        return fail(unapplied + " comes after the last file and would apply to none: give "
                                "the options before the files they are for");
    return scan;
}

// A request for help or the version and a usage error count as work, as does an invalid option.
// Setup and quiet options alone do not.
bool CommandLineHasWork(int argc, const char* const* argv) {
    CCommandLineScan scan = ScanCommandLine(argc, argv);
    if (scan.m_request != CCommandLineRequest::Run)
        return true;
    for (const CCommandItem& item : scan.m_items) {
        if (item.kind == CCommandItem::Kind::File ||
            item.kind == CCommandItem::Kind::StandardInput ||
            item.kind == CCommandItem::Kind::Invalid)
            return true;
    }
    return false;
}

namespace {

// Replaced as a whole by SetKnownPrinters and read by ApplyRunOptions. While it is empty, queue
// names are used just as they were typed.
std::vector<CNamedPrinter> g_knownPrinters;
bool g_standardInputImplied = false;

} // namespace

void SetStandardInputImplied(bool implied) {
    g_standardInputImplied = implied;
}

bool StandardInputImplied() {
    return g_standardInputImplied;
}

void SetKnownPrinters(std::vector<CNamedPrinter> printers) {
    g_knownPrinters = std::move(printers);
}

// A field the user did not set leaves the setup's own value in place, except for duplex, which is
// assigned from the options each time. copiesByJob is always written, whatever the caller had in
// it.
void ApplyRunOptions(const CRunOptions& options, CPrintSetup& setup, int& copiesByJob) {
    if (options.pagesWide)
        setup.PagesWide = *options.pagesWide;
    if (options.pagesHigh)
        setup.PagesHigh = *options.pagesHigh;
    if (options.landscape)
        setup.Printer.Landscape = *options.landscape ? TRUE : FALSE;
    if (!options.family.empty())
        setup.Family = options.family;
    if (options.lineNumbers)
        setup.LineNumbers = *options.lineNumbers ? TRUE : FALSE;
    if (options.header)
        setup.Header = *options.header ? TRUE : FALSE;
    // The language travels with the switch: whenever highlighting is set either way, the setup's
    // stored language is replaced, if need be by an empty one.
    if (options.highlight) {
        setup.Highlight = *options.highlight ? TRUE : FALSE;
        setup.HighlightLanguage = options.highlightLanguage;
    }
    if (options.highlightColour)
        setup.HighlightColour = *options.highlightColour ? TRUE : FALSE;
    CPrinterInfo& printer = setup.Printer;
    // At most one of output and printer is set in options from ScanCommandLine, which refuses the
    // pair, so this order settles no conflict there.
    if (!options.output.empty()) {
        printer.SetDevice("Output File", g_outputDriverName, options.output);
        printer.Default = FALSE;
    } else if (!options.printer.empty()) {
        // An unlisted name is taken for a CUPS queue, with the name as its port. A listed one,
        // matched in any case, replaces all three parts with the stored spelling, driver and port;
        // if several match, the last wins.
        CNamedPrinter named{options.printer, "CUPS", options.printer};
        for (const CNamedPrinter& known : g_knownPrinters)
            if (strcasecmp(known.name.c_str(), options.printer.c_str()) == 0)
                named = known;
        printer.SetDevice(named.name, named.driver, named.port);
        printer.Default = FALSE;
    }
    printer.Duplex = options.duplex;
    // A print server makes its copies itself; into a file the job prints them.
    copiesByJob = 1;
    if (options.copies) {
        // Tests the driver the lines above may just have set, so this has to follow SetDevice.
        // With "-n 3" a CUPS queue gets Copies 3 and the job runs once; any other driver leaves
        // Copies alone and sets copiesByJob to 3.
        if (printer.Driver == "CUPS")
            printer.Copies = options.copies;
        else
            copiesByJob = options.copies;
    }
}

namespace {

// The rows written by hand in UsageText start their help at this same column, so a change here has
// to be made there too.
constexpr size_t kHelpIndent = 26;
constexpr size_t kHelpWidth = 79;

// An option's help in lines that end before the terminal's 80th column, the lines after
// the first indented under it.
std::string Wrapped(const std::string& help) {
    std::string text;
    size_t column = kHelpIndent;
    size_t at = 0;
    while (at < help.size()) {
        size_t end = help.find(' ', at);
        if (end == std::string::npos)
            end = help.size();
        const std::string word = help.substr(at, end - at);
        // From column 70 a word of 8 letters ends at 79 and stays; one of 9 moves to the next
        // line. The first word of a line is never moved, so one too long for the width runs over
        // instead of leaving an empty line.
        if (column > kHelpIndent && column + 1 + word.size() > kHelpWidth) {
            text += "\n" + std::string(kHelpIndent, ' ');
            column = kHelpIndent;
        } else if (column > kHelpIndent) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        // Steps over the space. After the last word this lies beyond the end of the text, which
        // stops the loop.
        at = end + 1;
    }
    return text;
}

std::string OptionLines() {
    std::string lines;
    for (const CRunOptionSpec& spec : g_runOptions) {
        std::string names;
        const std::string value = !spec.valueName      ? std::string()
                                  : spec.valueOptional ? std::string("[=") + spec.valueName + "]"
                                                       : std::string("=") + spec.valueName;
        // With both names the value is shown twice, as in "-n N, --copies=N". An optional value
        // appears with the long name only, since a separate argument after the short one would be
        // read as a file.
        if (spec.shortName)
            names =
                std::string("-") + spec.shortName +
                (spec.valueName && !spec.valueOptional ? std::string(" ") + spec.valueName : "");
        if (spec.longName) {
            if (!names.empty())
                names += ", ";
            names += std::string("--") + spec.longName + value;
        }
        std::string line = "  " + names;
        // Names that reach the help column get a line to themselves. "  -n N, --copies=N" has 18
        // characters and is padded to 26; "  -P QUEUE, --printer=QUEUE" has 27, so its help starts
        // on the next line.
        if (line.size() < kHelpIndent)
            line.resize(kHelpIndent, ' ');
        else
            line += "\n" + std::string(kHelpIndent, ' ');
        lines += line + Wrapped(spec.help) + "\n";
    }
    return lines;
}

} // namespace

// Options from the table appear through OptionLines. Those that ClassifyArgument recognises by
// itself, such as -s and --version, are written out here and have to be kept in step by hand.
std::string UsageText(const std::string& helpFile) {
    return "Usage: quorvel [OPTION]... [-s SETUP] [FILE | -]...\n"
           "Prints plain text files, several pages to a sheet. With a display and no file\n"
           "the queue window opens; files named here are printed and the program then ends.\n"
           "With no file, no display and standard input not a terminal, standard input is\n"
           "printed.\n"
           "\n"
           "Options apply, left to right, to the files after them, on top of their setup;\n"
           "nothing is stored.\n"
           "  FILE                    a file to print\n"
           "  -                       print what standard input holds (once)\n"
           "  -s SETUP                the stored setup whose name begins with SETUP, for\n"
           "                          the files after it (also /s, either case)\n" +
           OptionLines() +
           "  --                      ends the options: every argument after it is a file\n"
           "  -h, --help              this text\n"
           "  --version               the program's and its libraries' versions\n"
           "\n"
           "Each finished file is reported on a line of its own, failures on standard\n"
           "error. Setups live in ~/.config/quorvel/quorvel.ini ($QUORVEL_HOME, or\n"
           "$XDG_CONFIG_HOME/quorvel). The default printer is the system's: $LPDEST,\n"
           "$PRINTER, the Default of ~/.cups/lpoptions or of the system's lpoptions (a\n"
           "queue or an instance such as office/duplex), the print server's default, else\n"
           "the device line of win.ini beside quorvel.ini.\n"
           "The built-in PDF printer writes ~/Documents/Quorvel/FILE.pdf.\n"
           "Help file: " +
           helpFile +
           "\n"
           "\n"
           "Exit status: 0 when every file was printed, 1 when any failed or was\n"
           "cancelled, 2 for a usage error (an invalid option or value, or no display and\n"
           "no files).\n";
}
