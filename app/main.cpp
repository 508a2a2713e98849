// Quorvel prints plain text files from a small queue window.
#include "app/QuorvelApp.h"
#include "ui/CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Without one, the window system runs offscreen, where nobody can use the window.
bool HasDisplay() {
    if (Set("QT_QPA_PLATFORM")) {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        return std::strncmp(platform, "offscreen", 9) != 0 &&
               std::strncmp(platform, "minimal", 7) != 0;
    }
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv) {
    // Headless, the program ends when its files are printed; with none it would wait for
    // ever for a window nobody can see.
    if (!HasDisplay() && !CommandLineHasWork(argc, argv)) {
        std::fputs("quorvel: no display, and no files to print\n", stderr);
        return 2;
    }
    return AfxWinMain(argc, argv);
}
