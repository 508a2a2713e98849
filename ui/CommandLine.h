// How the program reads its arguments: files to print, the setup option "-s NAME" (or
// "/s NAME", either case), the quiet option "-q", "-" for standard input, the two long
// options "--help" and "--version", and everything else that begins with "-" or "/",
// which is an invalid option.
#pragma once

#include <string>

enum class CArgumentKind {
    File,
    SetupOption, // the next argument names the setup
    InvalidOption,
    StandardInput, // "-": print what standard input holds
    QuietOption,   // no report lines on standard output for the jobs that complete
    HelpOption,    // "--help"
    VersionOption, // "--version"
};

// Absolute paths begin with "/" here, so an argument beginning with "/" is a file when it
// names an existing file or holds a further "/"; only otherwise is it an option.
CArgumentKind ClassifyArgument(const char* argument);

// Whether the arguments after the program name give the program something to do without
// a window: a file to print, or an invalid option to report (which ends the program).
bool CommandLineHasWork(int argc, const char* const* argv);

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
    std::string m_error;
};

CCommandLineScan ScanCommandLine(int argc, const char* const* argv);

// The text --help prints. helpFile: where the program found its help file.
std::string UsageText(const std::string& helpFile);
