/*
 * Points the process's home, documents and configuration variables at one folder, then hands out
 * that folder's path. The first WorkFolder call does this work, so a target makes it before
 * running code that reads those variables. A failed step ends in Fail, which prints the place and
 * aborts.
 */
#include "tests/fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace fuzzsupport {

namespace {

std::string MakeWorkFolder() {
    std::string folder;
    if (const char* given = std::getenv("QUORVEL_FUZZ_WORK"); given && *given) {
        folder = given;
        mkdir(folder.c_str(), 0700);
    } else {
        const char* temp = std::getenv("TMPDIR");
        std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/quorvel-fuzz-XXXXXX";
        // mkdtemp overwrites the X's in place, so afterwards pattern is the new folder's real
        // name.
        if (!mkdtemp(pattern.data()))
            Fail("a work folder can be made", __FILE__, __LINE__);
        folder = pattern;
    }
    // Whatever the target touches stays inside the folder.
    setenv("QUORVEL_HOME", folder.c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (folder + "/Documents").c_str(), 1);
    // Unset, it falls back to .config under HOME, which is now this folder.
    unsetenv("XDG_CONFIG_HOME");
    // No CUPS server is ever asked: the first run names the PDF printer.
    setenv("CUPS_SERVER", "/nonexistent/quorvel-fuzz.sock", 1);
    return folder;
}

} // namespace

const std::string& WorkFolder() {
    static const std::string folder = MakeWorkFolder();
    return folder;
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    // The flush pushes buffered bytes out, so a failed open, write or flush shows here.
    if (!file.flush())
        Fail("the input file can be written", __FILE__, __LINE__);
}

void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
    std::abort();
}

} // namespace fuzzsupport
