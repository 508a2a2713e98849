#include "platform/core/TempFiles.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The text "PID-..." starts with a process id.
bool StartsWithProcessId(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    return i > 0 && i < text.size() && text[i] == '-';
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// flock, not fcntl's locks: closing any other descriptor of the file in this process
// does not drop it. Over NFS the kernel maps it to a lock the server keeps.
bool TryLock(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Whether the name still leads to the open file: a clean-up may have removed it between
// its creation and its lock.
bool NameLeadsTo(int folderFd, const char* name, int fd) {
    struct stat named {};
    struct stat opened {};
    return fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &opened) == 0 &&
           SameFile(named, opened);
}

// Removes one candidate when its lock can be had, that is when its writer has ended.
bool RemoveIfUnlocked(int folderFd, const char* name) {
    // Opened for writing: over NFS the lock needs it. A file of another user cannot be
    // opened so, and stays.
    int fd = openat(folderFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    bool removed = false;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && TryLock(fd) &&
        NameLeadsTo(folderFd, name, fd))
        removed = unlinkat(folderFd, name, 0) == 0;
    close(fd);
    return removed;
}

// The signal handler may only read these: a slot is claimed, its path written, and only
// then marked in use; a slot is marked free before its path changes. Slots are claimed
// atomically, since documents are named on a thread of their own. Enough for the
// documents a run has finished and not yet named, and the one it is writing.
constexpr int kWatchSlots = 64;
constexpr size_t kWatchPathSize = 4352;
constexpr int kSlotFree = 0;
constexpr int kSlotInUse = 1;
constexpr int kSlotClaimed = 2;
char g_watchedPaths[kWatchSlots][kWatchPathSize];
std::atomic<int> g_watchedState[kWatchSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots");
std::atomic<bool> g_handlersInstalled{false};

void RemoveWatchedAndStop(int signal) {
    RemoveWatchedTempFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void InstallSignalHandlers() {
    if (g_handlersInstalled.exchange(true))
        return;
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = RemoveWatchedAndStop;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

} // namespace

int WriteWhole(int fd, const void* data, size_t length) {
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return ENOSPC;
        bytes += written;
        length -= size_t(written);
    }
    return 0;
}

std::string RandomTempSuffix() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[8];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        static unsigned counter = 0;
        unsigned seed = unsigned(getpid()) * 2654435761u ^ unsigned(time(nullptr)) ^ ++counter;
        for (unsigned char& byte : bytes) {
            seed = seed * 1103515245u + 12345u;
            byte = (unsigned char)(seed >> 16);
        }
    }
    std::string suffix;
    for (unsigned char byte : bytes)
        suffix += letters[byte % (sizeof letters - 1)];
    return suffix;
}

std::string TempFileName(std::string_view prefix, std::string_view rest, std::string_view suffix) {
    std::string name(prefix);
    name += std::to_string(getpid());
    name += '-';
    name += rest;
    name += suffix;
    return name;
}

int CreateLockedTempFile(int folderFd, const std::string& name, int mode) {
    for (;;) {
        int fd = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
            return -1;
        if (!TryLock(fd)) {
            // A file system without locks: the file is written unlocked, as before.
            if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS)
                return fd;
            int error = errno;
            close(fd);
            unlinkat(folderFd, name.c_str(), 0);
            errno = error;
            return -1;
        }
        if (NameLeadsTo(folderFd, name.c_str(), fd))
            return fd;
        // Another run's clean-up took it for a leftover before the lock: make it again.
        close(fd);
    }
}

int CreateWatchedTempFile(int folderFd, const std::string& folderPath,
                          const std::function<std::string(int attempt)>& nameOf, std::string* name,
                          int* watch) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = nameOf(attempt);
        *watch = WatchTempFile(folderPath + *name);
        const int fd = CreateLockedTempFile(folderFd, *name, 0666);
        if (fd >= 0)
            return fd;
        UnwatchTempFile(*watch); // sets no errno
        *watch = -1;
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

int RemoveStaleTempFiles(int folderFd, std::string_view prefix, std::string_view suffix) {
    // A descriptor of its own, since reading the folder moves its position.
    int fd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    DIR* folder = fdopendir(fd);
    if (!folder) {
        close(fd);
        return 0;
    }
    int removed = 0;
    while (dirent* entry = readdir(folder)) {
        std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() + suffix.size() ||
            name.substr(0, prefix.size()) != prefix ||
            name.substr(name.size() - suffix.size()) != suffix ||
            !StartsWithProcessId(name.substr(prefix.size())))
            continue;
        if (RemoveIfUnlocked(dirfd(folder), entry->d_name))
            ++removed;
    }
    closedir(folder);
    return removed;
}

int WatchTempFile(const std::string& path) {
    if (path.empty() || path.size() >= kWatchPathSize)
        return -1;
    InstallSignalHandlers();
    for (int slot = 0; slot < kWatchSlots; ++slot) {
        int expected = kSlotFree;
        if (!g_watchedState[slot].compare_exchange_strong(expected, kSlotClaimed))
            continue;
        std::memcpy(g_watchedPaths[slot], path.c_str(), path.size() + 1);
        g_watchedState[slot].store(kSlotInUse);
        return slot;
    }
    return -1;
}

// Async-signal-safe: the signal handler calls it.
void RemoveWatchedTempFiles() {
    for (int slot = 0; slot < kWatchSlots; ++slot)
        if (g_watchedState[slot].load() == kSlotInUse)
            unlink(g_watchedPaths[slot]);
}

void UnwatchTempFile(int slot) {
    if (slot < 0 || slot >= kWatchSlots)
        return;
    g_watchedState[slot].store(kSlotFree);
}
