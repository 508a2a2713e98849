#include "ui/StandardInput.h"

#include "platform/core/TempFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The saved file's slot for removal on a signal: a program stopped by Ctrl-C or kill
// leaves no copy of what it was given behind.
int g_savedWatch = -1;

bool IsWritableFolder(const char* path) {
    struct stat status;
    return path && *path == '/' && stat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
           access(path, W_OK | X_OK) == 0;
}

// A folder on disk: standard input may be far larger than the runtime folder, which is
// held in memory and small.
std::string TemporaryFolder() {
    for (const char* folder : {static_cast<const char*>(std::getenv("TMPDIR")), "/var/tmp"}) {
        if (IsWritableFolder(folder))
            return folder;
    }
    return "/tmp";
}

bool CopyAll(int from, int to, std::string& error) {
    char buffer[65536];
    for (;;) {
        ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        if (got == 0)
            return true;
        if (const int failed = WriteWhole(to, buffer, size_t(got))) {
            error = std::string("cannot be saved: ") + std::strerror(failed);
            return false;
        }
    }
}

} // namespace

bool StandardInputIsTerminal() {
    return isatty(STDIN_FILENO) == 1;
}

std::string SaveStandardInput(std::string& error) {
    if (StandardInputIsTerminal()) {
        error = "is a terminal; pipe text into the program or name a file";
        return {};
    }
    std::string path = TemporaryFolder() + "/quorvel-stdin-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) {
        error = std::string("cannot be saved: ") + std::strerror(errno);
        return {};
    }
    g_savedWatch = WatchTempFile(path);
    bool copied = CopyAll(STDIN_FILENO, fd, error);
    if (close(fd) != 0 && copied) {
        error = std::string("cannot be saved: ") + std::strerror(errno);
        copied = false;
    }
    if (!copied) {
        unlink(path.c_str());
        UnwatchTempFile(g_savedWatch);
        g_savedWatch = -1;
        return {};
    }
    return path;
}

CStandardInputJob::CStandardInputJob(const std::string& savedFile) {
    SetFile(savedFile);
    m_fileName = "(standard input)";
    m_documentName = "stdin";
}

CStandardInputJob::~CStandardInputJob() {
    unlink(m_path.c_str());
    UnwatchTempFile(g_savedWatch);
    g_savedWatch = -1;
}
