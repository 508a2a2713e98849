// How the program reads its arguments: files to print, the setup option "-s NAME" (or
// "/s NAME", either case), the per-run options of RunOptionTable that apply, left to
// right, to the files after them on top of their setup, the quiet option, "-" for
// standard input, "--" that ends the options, --help and --version, and everything else
// that begins with "-" or "/", which is an invalid option.
#pragma once

#include "engine/PageRanges.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CPrintSetup;

enum class CArgumentKind {
    File,
    SetupOption, // the next argument names the setup
    InvalidOption,
    StandardInput, // "-": print what standard input holds
    QuietOption,   // no report lines on standard output for the jobs that complete
    HelpOption,    // "--help", "-h"
    VersionOption, // "--version"
    RunOption,     // an option of RunOptionTable
    EndOfOptions,  // "--": every argument after it is a file
};

// Absolute paths begin with "/" here, so an argument beginning with "/" is a file when it
// names an existing file or holds a further "/"; only otherwise is it an option.
CArgumentKind ClassifyArgument(const char* argument);

// What the per-run options say of the files after them. Unset values leave the setup's.
struct CRunOptions {
    std::optional<int16_t> pagesWide;
    std::optional<int16_t> pagesHigh;
    std::optional<bool> landscape;
    std::string family;
    std::optional<bool> lineNumbers;
    std::optional<bool> header;
    int16_t copies = 0; // 0: one, or what the printer makes by itself
    CPageRanges pages;
    int16_t duplex = 0;  // DMDUP_ value, 0: the printer's own
    std::string printer; // a queue, as the print server names it
    std::string output;  // the one document of the run, "-" for standard output
    // Syntax highlighting; highlightLanguage (when highlight is on): the language whatever
    // the file's name, empty for the file's own.
    std::optional<bool> highlight;
    std::string highlightLanguage;
    std::optional<bool> highlightColour;
};

// One option of the table: its short letter (0 for none) and long name (null for none),
// whether it takes a value, what --help says of it, and how it changes the options (an
// empty text, or why the value is refused). Options that apply to no file are usage
// errors unless perRun is false.
struct CRunOptionSpec {
    char shortName;
    const char* longName;
    const char* valueName; // null: the option takes no value
    const char* help;
    std::string (*apply)(CRunOptions& options, const std::string& value);
    bool perRun = true;
    // The value is optional and only ever in the same argument ("-Epython",
    // "--highlight=python"); without one the option is a flag.
    bool valueOptional = false;
};

// The options of the table, in the order --help lists them.
const std::vector<CRunOptionSpec>& RunOptionTable();

// What one argument of the command line stands for, as the window processes them.
struct CCommandItem {
    enum class Kind { File, StandardInput, Setup, Quiet, Invalid };
    Kind kind = Kind::File;
    std::string argument; // the file, the setup's name or the invalid option
    CRunOptions options;  // for a file: the per-run options in force
};

// What the arguments ask for before any window is made.
enum class CCommandLineRequest {
    Run,
    Help,       // --help anywhere: the usage text, and nothing else
    Version,    // --version anywhere
    UsageError, // a command line that cannot run, m_error says why
};

struct CCommandLineScan {
    CCommandLineRequest m_request = CCommandLineRequest::Run;
    bool m_readsStandardInput = false;
    bool m_quiet = false;
    std::string m_error;
    std::vector<CCommandItem> m_items;
    // Every document output (-o) and queue (-P) named, for checks that need the printers.
    std::vector<std::string> m_outputs;
    std::vector<std::string> m_printers;
};

// Reads the whole command line. implyStandardInput: with no file named, standard input
// is printed as if "-" came last (no display, and standard input is no terminal).
// Processing stops at the first invalid option, as the window does.
CCommandLineScan ScanCommandLine(int argc, const char* const* argv,
                                 bool implyStandardInput = false);

// Whether the program's own start found standard input to print when no file is named
// (no display, and standard input is no terminal); the window reads its command line
// with it. False unless set.
void SetStandardInputImplied(bool implied);
bool StandardInputImplied();

// Whether the arguments give the program something to do without a window: a file to
// print, or an invalid option to report (which ends the program).
bool CommandLineHasWork(int argc, const char* const* argv);

// Puts the options over a job's copy of its setup. The copies a file printer cannot make
// are left to the job: copiesByJob is then the number of copies, else 1.
void ApplyRunOptions(const CRunOptions& options, CPrintSetup& setup, int& copiesByJob);

// A printer -P named, as the check before the window found it among the printers.
struct CNamedPrinter {
    std::string name;
    std::string driver;
    std::string port;
};
// ApplyRunOptions prints on these; a queue not among them is taken as a CUPS queue.
void SetKnownPrinters(std::vector<CNamedPrinter> printers);

// The printer a run's document (-o FILE) is written by: its driver and device names.
extern const char* const g_outputDriverName;

// The text --help prints. helpFile: where the program found its help file.
std::string UsageText(const std::string& helpFile);
