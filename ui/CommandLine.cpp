#include "ui/CommandLine.h"

#include <cstring>

#include <sys/stat.h>

namespace {

bool Exists(const char* path) {
    struct stat status;
    return stat(path, &status) == 0;
}

} // namespace

CArgumentKind ClassifyArgument(const char* argument) {
    if (!argument || (argument[0] != '-' && argument[0] != '/'))
        return CArgumentKind::File;
    if (argument[0] == '/' && (std::strchr(argument + 1, '/') || Exists(argument)))
        return CArgumentKind::File;
    if (std::strcmp(argument, "-") == 0)
        return CArgumentKind::StandardInput;
    if (std::strcmp(argument, "--help") == 0)
        return CArgumentKind::HelpOption;
    if (std::strcmp(argument, "--version") == 0)
        return CArgumentKind::VersionOption;
    if (argument[1] == 's' || argument[1] == 'S')
        return CArgumentKind::SetupOption;
    if (argument[1] == 'q' || argument[1] == 'Q')
        return CArgumentKind::QuietOption;
    return CArgumentKind::InvalidOption;
}

bool CommandLineHasWork(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        switch (ClassifyArgument(argv[i])) {
        case CArgumentKind::File:
        case CArgumentKind::InvalidOption:
        case CArgumentKind::StandardInput:
        case CArgumentKind::HelpOption:
        case CArgumentKind::VersionOption:
            return true;
        case CArgumentKind::SetupOption:
            ++i; // the setup's name
            break;
        case CArgumentKind::QuietOption:
            break;
        }
    }
    return false;
}

CCommandLineScan ScanCommandLine(int argc, const char* const* argv) {
    CCommandLineScan scan;
    for (int i = 1; i < argc; ++i) {
        switch (ClassifyArgument(argv[i])) {
        case CArgumentKind::HelpOption:
            scan.m_request = CCommandLineRequest::Help;
            return scan;
        case CArgumentKind::VersionOption:
            scan.m_request = CCommandLineRequest::Version;
            return scan;
        case CArgumentKind::SetupOption:
            ++i;
            break;
        case CArgumentKind::StandardInput:
            if (scan.m_readsStandardInput) {
                scan.m_request = CCommandLineRequest::UsageError;
                scan.m_error = "standard input (\"-\") can be printed only once";
            }
            scan.m_readsStandardInput = true;
            break;
        default:
            break;
        }
    }
    return scan;
}

std::string UsageText(const std::string& helpFile) {
    return "Usage: quorvel [-q] [-s SETUP] [FILE | -]...\n"
           "Prints plain text files, several pages to a sheet. With a display the queue\n"
           "window opens; files named here are printed and the program then ends.\n"
           "\n"
           "  FILE        a file to print\n"
           "  -           print what standard input holds (once)\n"
           "  -s SETUP    the stored setup whose name begins with SETUP, for the files\n"
           "              after it (also /s, either case)\n"
           "  -q          report nothing on standard output; errors still show\n"
           "  --help      this text\n"
           "  --version   the program's and its libraries' versions\n"
           "\n"
           "Each finished file is reported on a line of its own, failures on standard\n"
           "error. Setups live in ~/.config/quorvel/quorvel.ini ($QUORVEL_HOME, or\n"
           "$XDG_CONFIG_HOME/quorvel), the default printer in win.ini beside it. The\n"
           "built-in PDF printer writes ~/Documents/Quorvel/FILE.pdf.\n"
           "Help file: " +
           helpFile +
           "\n"
           "\n"
           "Exit status: 0 when every file was printed, 1 when any failed or was\n"
           "cancelled, 2 for a usage error (an invalid option, or no display and no\n"
           "files).\n";
}
