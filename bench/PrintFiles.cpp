// quorvel_bench_print [-s SETUP] FILE...: prints files the way the program's command line
// does, without a window: each file becomes a print job with a copy of the current setup
// (the start-up setup of quorvel.ini, or the first stored setup whose name begins with
// SETUP, letter case ignored) and is stepped to its end. Prints "file<TAB>status" for each
// to standard error; exit status 0 when every job completed.
#include "engine/PrintJob.h"
#include "settings/NamedSetups.h"
#include "settings/PrintSetup.h"
#include "settings/Profile.h"

#include <strings.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The first stored name that begins with prefix, as the setup list's search finds it.
std::string FindSetup(const std::string& prefix) {
    std::unique_ptr<std::vector<std::string>> names = GetSetupNames(g_appProfile);
    for (const std::string& name : *names) {
        if (name.size() >= prefix.size() &&
            strncasecmp(name.c_str(), prefix.c_str(), prefix.size()) == 0)
            return name;
    }
    return {};
}

bool PrintFile(const std::string& path, const CPrintSetup& setup) {
    CPrintJob job;
    job.SetFile(path);
    job.SetSetup(setup);
    while (job.Step()) {
    }
    std::fprintf(stderr, "%s\t%s\n", job.m_fileName.c_str(), job.m_status.c_str());
    return job.m_status.rfind("Completed", 0) == 0;
}

} // namespace

int main(int argc, char** argv) {
    auto setup = std::make_unique<CPrintSetup>();
    setup->Load(g_appProfile, GetStartupSetupName(g_appProfile));
    bool allCompleted = true;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if ((argument[0] == '-' || argument[0] == '/') && argument.size() > 1 &&
            (argument[1] == 's' || argument[1] == 'S')) {
            if (i + 1 < argc) {
                std::string name = FindSetup(argv[++i]);
                if (!name.empty())
                    setup->Load(g_appProfile, name);
            }
            continue;
        }
        if (argument[0] == '-' || argument[0] == '/') {
            std::fprintf(stderr, "Invalid option: %s\n", argument.c_str());
            return 2;
        }
        allCompleted = PrintFile(argument, *setup) && allCompleted;
    }
    return allCompleted ? 0 : 1;
}
