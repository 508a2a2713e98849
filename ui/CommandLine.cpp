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
    if (argument[1] == 's' || argument[1] == 'S')
        return CArgumentKind::SetupOption;
    return CArgumentKind::InvalidOption;
}

bool CommandLineHasWork(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        switch (ClassifyArgument(argv[i])) {
        case CArgumentKind::File:
        case CArgumentKind::InvalidOption:
            return true;
        case CArgumentKind::SetupOption:
            ++i; // the setup's name
            break;
        }
    }
    return false;
}
