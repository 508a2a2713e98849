#include "tests/fuzz/FuzzSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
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
        if (!mkdtemp(pattern.data()))
            Fail("a work folder can be made", __FILE__, __LINE__);
        folder = pattern;
    }
    // Whatever the target touches stays inside the folder.
    setenv("QUORVEL_HOME", folder.c_str(), 1);
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (folder + "/Documents").c_str(), 1);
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
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail("the input file can be written", __FILE__, __LINE__);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail("the input file can be written", __FILE__, __LINE__);
        done += size_t(n);
    }
    close(fd);
}

void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
    std::abort();
}

} // namespace fuzzsupport
