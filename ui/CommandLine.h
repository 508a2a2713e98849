// How the program reads its arguments: files to print, the setup option "-s NAME" (or
// "/s NAME", either case) and everything else that begins with "-" or "/", which is an
// invalid option.
#pragma once

enum class CArgumentKind {
    File,
    SetupOption, // the next argument names the setup
    InvalidOption,
};

// Absolute paths begin with "/" here, so an argument beginning with "/" is a file when it
// names an existing file or holds a further "/"; only otherwise is it an option.
CArgumentKind ClassifyArgument(const char* argument);

// Whether the arguments after the program name give the program something to do without
// a window: a file to print, or an invalid option to report (which ends the program).
bool CommandLineHasWork(int argc, const char* const* argv);
