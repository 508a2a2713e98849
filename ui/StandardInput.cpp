#include "ui/StandardInput.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The saved file's path for the signal handler, which may only unlink it: a program
// stopped by Ctrl-C or kill leaves no copy of what it was given behind.
char g_savedPath[4096];

void RemoveSavedAndStop(int signal) {
    if (g_savedPath[0])
        unlink(g_savedPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void WatchSignals() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction action {};
        action.sa_handler = RemoveSavedAndStop;
        sigemptyset(&action.sa_mask);
        // One the caller chose to ignore stays ignored.
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

bool IsWritableFolder(const char* path) {
    struct stat status;
    return path && *path == '/' && stat(path, &status) == 0 && S_ISDIR(status.st_mode) &&
           access(path, W_OK | X_OK) == 0;
}

std::string TemporaryFolder() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* folder = std::getenv(name);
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
        for (ssize_t done = 0; done < got;) {
            ssize_t put = write(to, buffer + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                error = std::string("cannot be saved: ") + std::strerror(put < 0 ? errno : ENOSPC);
                return false;
            }
            done += put;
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
    if (path.size() >= sizeof g_savedPath) {
        error = "cannot be saved: the temporary folder's name is too long";
        return {};
    }
    int fd = mkstemp(path.data());
    if (fd < 0) {
        error = std::string("cannot be saved: ") + std::strerror(errno);
        return {};
    }
    std::memcpy(g_savedPath, path.c_str(), path.size() + 1);
    WatchSignals();
    bool copied = CopyAll(STDIN_FILENO, fd, error);
    if (close(fd) != 0 && copied) {
        error = std::string("cannot be saved: ") + std::strerror(errno);
        copied = false;
    }
    if (!copied) {
        unlink(path.c_str());
        g_savedPath[0] = '\0';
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
    if (m_path == g_savedPath)
        g_savedPath[0] = '\0';
}
