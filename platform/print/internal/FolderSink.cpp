#include "platform/print/internal/FolderSink.h"

#include "platform/core/TempFiles.h"
#include "platform/core/Unicode.h"
#include "platform/core/UserFolders.h"
#include "platform/print/Gdi.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* PRINTED_FILE_PREFIX = "Quorvel: ";
constexpr const char* FALLBACK_NAME = "document";
constexpr size_t NAME_LIMIT = 255; // bytes in one name on Linux file systems
constexpr size_t NUMBER_ROOM = 8;  // " (9999)"
constexpr int MAX_NUMBER = 9999;
// A document is written as ".quorvel-PID-RANDOM.part" until it is complete.
constexpr const char* TEMP_PREFIX = ".quorvel-";
constexpr const char* TEMP_SUFFIX = ".part";
constexpr size_t WRITE_SIZE = 64 * 1024; // bytes gathered for one write

int16_t ErrorCodeOf(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return SP_OUTOFDISK;
    case ENOMEM:
        return SP_OUTOFMEMORY;
    default:
        return SP_ERROR;
    }
}

// Gives the system's reason, with the path it concerns when there is one, and the
// printing error code for it.
int16_t Failure(int error, const std::string& path = {}) {
    std::string reason = std::strerror(error);
    NotePrintFailure(path.empty() ? reason : path + ": " + reason);
    return ErrorCodeOf(error);
}

std::string ExpandFolder(const std::string& folder) {
    if (folder.empty()) {
        return DocumentsDirectory();
    }
    if (folder == "~" || folder.rfind("~/", 0) == 0) {
        return HomeDirectory() + folder.substr(1);
    }
    return folder;
}

std::string RandomSuffix() {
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

// Folders that took new names whose entries are yet to reach the disk. A file is synced
// before it takes its name, so after a crash a file under its final name is whole; the
// name itself reaches the disk with the next file's sync, or at the latest when the
// program ends, when each folder is synced once: a run of many documents into one
// folder pays for one sync of each file, not two.
class CFolderSyncs {
public:
    ~CFolderSyncs() { SyncAll(); }

    void Add(int folderFd) {
        struct stat info {};
        if (fstat(folderFd, &info) != 0) {
            fsync(folderFd);
            return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const CFolder& folder : m_folders)
            if (folder.device == info.st_dev && folder.inode == info.st_ino)
                return;
        int fd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            fsync(folderFd);
            return;
        }
        m_folders.push_back({info.st_dev, info.st_ino, fd});
        if (m_folders.size() > kMostFolders)
            SyncLocked();
    }

    void SyncAll() {
        std::lock_guard<std::mutex> lock(m_mutex);
        SyncLocked();
    }

private:
    struct CFolder {
        dev_t device;
        ino_t inode;
        int fd;
    };
    static constexpr size_t kMostFolders = 16;

    void SyncLocked() {
        for (const CFolder& folder : m_folders) {
            fsync(folder.fd); // a folder that cannot be synced is no error
            close(folder.fd);
        }
        m_folders.clear();
    }

    std::mutex m_mutex;
    std::vector<CFolder> m_folders;
};

CFolderSyncs& FolderSyncs() {
    static CFolderSyncs syncs;
    return syncs;
}

bool IsUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Hard links refused: FAT and a number of FUSE and network file systems.
bool CannotLink(int error) {
    return error == EPERM || error == EXDEV || error == EMLINK || IsUnsupported(error);
}

} // namespace

std::string DocumentFileName(const std::string& documentName, const std::string& extension) {
    std::string name = documentName;
    const std::string prefix = PRINTED_FILE_PREFIX;
    if (name.rfind(prefix, 0) == 0)
        name.erase(0, prefix.size());
    // The name as the heading and the job show it: a name that is not UTF-8 becomes its
    // ANSI characters, so that the file is named as the user reads it.
    name = NameAsPlainUtf8(name);
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\0", 2)) != std::string::npos)
        return FALLBACK_NAME;
    const size_t room = NAME_LIMIT - NUMBER_ROOM - extension.size();
    if (name.size() > room) {
        // Cut at a character boundary of UTF-8, the usual encoding of file names.
        name.resize(Utf8PrefixLength(name, room));
    }
    return name;
}

CFolderSink::CFolderSink(std::string folder, std::string extension)
    : m_folder(std::move(folder)), m_extension(std::move(extension)) {}

CFolderSink::~CFolderSink() {
    DiscardDocument();
}

bool CFolderSink::PrepareFolder() const {
    std::string folder = ExpandFolder(m_folder);
    if (folder.empty())
        return false;
    if (MakeDirectories(folder, 0777))
        return true;
    Failure(errno == EEXIST ? ENOTDIR : errno, folder);
    return false;
}

int16_t CFolderSink::OpenDocument(const std::string& name) {
    if (m_fd >= 0)
        return SP_ERROR;
    m_delivered.clear();
    std::string folder = ExpandFolder(m_folder);
    if (folder.empty())
        return SP_ERROR;
    if (!PrepareFolder())
        return SP_ERROR;
    m_openedFolder = folder;
    m_folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0)
        return Failure(errno, folder);
    m_baseName = DocumentFileName(name, m_extension);
    // What a killed run was writing here is of no use to anyone.
    RemoveStaleTempFiles(m_folderFd, TEMP_PREFIX, TEMP_SUFFIX);
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_tempName = TempFileName(TEMP_PREFIX, RandomSuffix(), TEMP_SUFFIX);
        // Watched before it exists, so that no signal finds it made and not yet watched.
        m_watch = WatchTempFile(m_openedFolder + "/" + m_tempName);
        m_fd = CreateLockedTempFile(m_folderFd, m_tempName, 0666);
        if (m_fd >= 0) {
            m_writeError = 0;
            m_pending.reserve(WRITE_SIZE);
            return 1;
        }
        UnwatchTempFile(m_watch); // sets no errno
        m_watch = -1;
        if (errno != EEXIST)
            break;
    }
    int16_t code = Failure(errno, folder);
    m_tempName.clear();
    close(m_folderFd);
    m_folderFd = -1;
    return code;
}

int16_t CFolderSink::Write(const unsigned char* data, size_t length) {
    if (m_fd < 0)
        return SP_ERROR;
    if (m_writeError)
        return m_writeError;
    if (m_pending.size() + length < WRITE_SIZE) {
        m_pending.append(reinterpret_cast<const char*>(data), length);
        return 1;
    }
    int16_t flushed = Flush();
    if (flushed < 0)
        return flushed;
    if (length >= WRITE_SIZE)
        return WriteOut(data, length);
    m_pending.append(reinterpret_cast<const char*>(data), length);
    return 1;
}

int16_t CFolderSink::Flush() {
    if (m_fd < 0)
        return SP_ERROR;
    if (m_writeError)
        return m_writeError;
    int16_t written =
        WriteOut(reinterpret_cast<const unsigned char*>(m_pending.data()), m_pending.size());
    m_pending.clear();
    return written;
}

int16_t CFolderSink::WriteOut(const unsigned char* data, size_t length) {
    const int error = WriteWhole(m_fd, data, length);
    if (error == 0)
        return 1;
    m_writeError = Failure(error);
    return m_writeError;
}

int16_t CFolderSink::CloseDocument() {
    if (m_fd < 0)
        return SP_ERROR;
    int16_t flushed = Flush();
    if (flushed < 0) {
        DiscardDocument();
        return flushed;
    }
    // The data must be on the disk before the file takes its name.
    if (fsync(m_fd) != 0 && errno != EINVAL) {
        int16_t code = Failure(errno);
        DiscardDocument();
        return code;
    }
    // The file stays open, and so locked, until it has its name: another run's clean-up
    // takes an unlocked temporary file for a leftover.
    // Its data is on the disk already, so what close says no longer matters.
    int16_t result = Publish();
    close(m_fd);
    m_fd = -1;
    if (result < 0)
        unlinkat(m_folderFd, m_tempName.c_str(), 0);
    else
        FolderSyncs().Add(m_folderFd);
    UnwatchTempFile(m_watch);
    m_watch = -1;
    close(m_folderFd);
    m_folderFd = -1;
    m_tempName.clear();
    return result;
}

// Gives the finished file its name: "NAME.ext", else "NAME (2).ext", "NAME (3).ext", ...
// Each name is taken atomically, so that a file that appears meanwhile is never replaced:
// by a rename that refuses to replace, else by a hard link, else (a file system with
// neither) by reserving the name with an exclusive create and renaming over the
// reservation.
int16_t CFolderSink::Publish() {
    enum class Way { RenameNoReplace, Link, Reserve } way = Way::RenameNoReplace;
    for (int number = 1; number <= MAX_NUMBER; ++number) {
        std::string name = m_baseName;
        if (number > 1)
            name += " (" + std::to_string(number) + ")";
        name += m_extension;
        if (way == Way::RenameNoReplace) {
            if (renameat2(m_folderFd, m_tempName.c_str(), m_folderFd, name.c_str(),
                          RENAME_NOREPLACE) == 0) {
                m_delivered = m_openedFolder + "/" + name;
                return 1;
            }
            if (errno == EEXIST)
                continue;
            if (!IsUnsupported(errno))
                return Failure(errno, m_openedFolder);
            way = Way::Link;
        }
        if (way == Way::Link) {
            if (linkat(m_folderFd, m_tempName.c_str(), m_folderFd, name.c_str(), 0) == 0) {
                unlinkat(m_folderFd, m_tempName.c_str(), 0);
                m_delivered = m_openedFolder + "/" + name;
                return 1;
            }
            if (errno == EEXIST)
                continue;
            if (!CannotLink(errno))
                return Failure(errno, m_openedFolder);
            way = Way::Reserve;
        }
        int16_t reserved = PublishOverReservation(name);
        if (reserved != 0)
            return reserved;
    }
    NotePrintFailure(m_openedFolder + ": no free name for " + m_baseName + m_extension);
    return SP_ERROR;
}

// 1 when the document took the name, 0 when the name is taken, else an error code.
int16_t CFolderSink::PublishOverReservation(const std::string& name) {
    int reservation =
        openat(m_folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (reservation < 0)
        return errno == EEXIST ? 0 : Failure(errno, m_openedFolder);
    close(reservation);
    // The empty reservation goes too should the program be stopped before the rename.
    const std::string path = m_openedFolder + "/" + name;
    int watch = WatchTempFile(path);
    bool renamed = renameat(m_folderFd, m_tempName.c_str(), m_folderFd, name.c_str()) == 0;
    int error = errno;
    if (!renamed)
        unlinkat(m_folderFd, name.c_str(), 0);
    UnwatchTempFile(watch);
    if (!renamed)
        return Failure(error, m_openedFolder);
    m_delivered = path;
    return 1;
}

void CFolderSink::DiscardDocument() {
    m_pending.clear();
    m_pending.shrink_to_fit();
    m_writeError = 0;
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
    if (m_folderFd >= 0) {
        if (!m_tempName.empty())
            unlinkat(m_folderFd, m_tempName.c_str(), 0);
        UnwatchTempFile(m_watch);
        m_watch = -1;
        close(m_folderFd);
        m_folderFd = -1;
    }
    m_tempName.clear();
}
