#include "platform/core/TempFiles.h"

#include <cerrno>
#include <cstdint>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// The process id in "PID-...", or 0 when the text does not start with one.
pid_t LeadingProcessId(std::string_view text) {
    int64_t id = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        id = id * 10 + (text[i] - '0');
        if (id > INT32_MAX)
            return 0;
    }
    if (i == 0 || i >= text.size() || text[i] != '-')
        return 0;
    return pid_t(id);
}

bool ProcessIsGone(pid_t id) {
    // A process of another user still answers, with EPERM.
    return kill(id, 0) != 0 && errno == ESRCH;
}

} // namespace

std::string TempFileName(std::string_view prefix, std::string_view rest, std::string_view suffix) {
    std::string name(prefix);
    name += std::to_string(getpid());
    name += '-';
    name += rest;
    name += suffix;
    return name;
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
    const pid_t self = getpid();
    while (dirent* entry = readdir(folder)) {
        std::string_view name = entry->d_name;
        if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
            name.substr(name.size() - suffix.size()) != suffix)
            continue;
        pid_t writer = LeadingProcessId(name.substr(prefix.size()));
        if (writer <= 0 || writer == self || !ProcessIsGone(writer))
            continue;
        if (unlinkat(dirfd(folder), entry->d_name, 0) == 0)
            ++removed;
    }
    closedir(folder);
    return removed;
}
