#include "platform/print/internal/FolderSink.h"

#include "platform/core/TempFiles.h"
#include "platform/core/Unicode.h"
#include "platform/core/UserFolders.h"
#include "platform/print/Gdi.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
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

// The same for the naming thread, which must leave the failure to the document's own job:
// the reason is kept with the document.
int16_t FailureOf(int error, std::string* reason, const std::string& path = {}) {
    const std::string text = std::strerror(error);
    *reason = path.empty() ? text : path + ": " + text;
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

    // Whether a document was named in the folder since the last sync. Its descriptor is
    // held open until then, so no other folder can have come to take its place.
    bool Holds(int folderFd) {
        struct stat info {};
        if (fstat(folderFd, &info) != 0)
            return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const CFolder& folder : m_folders)
            if (folder.device == info.st_dev && folder.inode == info.st_ino)
                return true;
        return false;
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

// Gives the finished file its name: "NAME.ext", else "NAME (2).ext", "NAME (3).ext", ...
// Each name is taken atomically, so that a file that appears meanwhile is never replaced:
// by a rename that refuses to replace, else by a hard link, else (a file system with
// neither) by reserving the name with an exclusive create and renaming over the
// reservation.
int16_t Publish(CFinishedDocument& document);

} // namespace

// A document written whole, handed over to be made durable and named.
struct CFinishedDocument {
    int fd = -1; // open, and so locked, until the file has its name
    int folderFd = -1;
    std::string tempName;
    int watch = -1;
    std::string folder; // expanded
    std::string baseName;
    std::string extension;
    // What became of it, once done.
    bool done = false;
    int16_t result = 0;
    std::string reason;
    std::string delivered;
};

namespace {

// The thread that makes finished documents durable and names them, while the window's
// thread goes on with the next document. It takes every document waiting at once: their
// data is sent to the disk together, then each file is synced (the syncs after the first
// mostly find their data written and share the file system's commits), then each takes
// its name. A document is named only once its own sync has succeeded.
class CNamer {
public:
    CNamer() : m_thread([this] { Run(); }) {}
    ~CNamer() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    CNamer(const CNamer&) = delete;
    CNamer& operator=(const CNamer&) = delete;

    // Waits while as many documents wait as the namer takes at a time: each holds two
    // descriptors, a slot for removal on a signal, and a job that waits for its name, so
    // that a disk slow to sync holds the window's thread back rather than piling them up.
    void Hand(std::shared_ptr<CFinishedDocument> document) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_waiting.size() < kMostWaiting; });
        m_waiting.push_back(std::move(document));
        m_changed.notify_all();
    }

    bool IsDone(const CFinishedDocument& document) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return document.done;
    }

    void Wait(const CFinishedDocument& document) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return document.done; });
    }

private:
    static constexpr size_t kMostWaiting = 16;

    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_stopping || !m_waiting.empty(); });
            if (m_waiting.empty())
                return;
            std::vector<std::shared_ptr<CFinishedDocument>> group(m_waiting.begin(),
                                                                  m_waiting.end());
            m_waiting.clear();
            m_changed.notify_all();
            lock.unlock();
            NameGroup(group);
            lock.lock();
            for (const auto& document : group)
                document->done = true;
            m_changed.notify_all();
        }
    }

    static void NameGroup(const std::vector<std::shared_ptr<CFinishedDocument>>& group) {
        for (const auto& document : group)
            sync_file_range(document->fd, 0, 0, SYNC_FILE_RANGE_WRITE); // a hint only
        // The data must be on the disk before the file takes its name.
        for (const auto& document : group)
            if (fsync(document->fd) != 0 && errno != EINVAL)
                document->result = FailureOf(errno, &document->reason);
        for (const auto& document : group) {
            CFinishedDocument& d = *document;
            if (d.result == 0)
                d.result = Publish(d);
            // Its data is on the disk already, so what close says no longer matters.
            close(d.fd);
            d.fd = -1;
            if (d.result < 0)
                unlinkat(d.folderFd, d.tempName.c_str(), 0);
            else
                FolderSyncs().Add(d.folderFd);
            UnwatchTempFile(d.watch);
            d.watch = -1;
            close(d.folderFd);
            d.folderFd = -1;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<CFinishedDocument>> m_waiting;
    bool m_stopping = false;
    std::thread m_thread; // last: it starts once the rest is made
};

// The namer of this process, started on first use. Made after the folders' syncs, so that
// it has named every document before they run at the end. A child forked from a process
// that had one makes its own: the parent's thread is not in it.
CNamer& Namer() {
    struct CSlot {
        std::unique_ptr<CNamer> namer;
        pid_t owner = 0;
        ~CSlot() {
            if (owner != getpid())
                (void)namer.release();
        }
    };
    FolderSyncs();
    static CSlot slot;
    if (!slot.namer || slot.owner != getpid()) {
        (void)slot.namer.release();
        slot.owner = getpid();
        slot.namer = std::make_unique<CNamer>();
    }
    return *slot.namer;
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
    // What a killed run was writing here is of no use to anyone. Looked for once a run
    // in each folder: a run of many documents would read the growing folder each time.
    if (!FolderSyncs().Holds(m_folderFd))
        RemoveStaleTempFiles(m_folderFd, TEMP_PREFIX, TEMP_SUFFIX);
    m_fd = CreateWatchedTempFile(
        m_folderFd, m_openedFolder + "/",
        [](int) { return TempFileName(TEMP_PREFIX, RandomTempSuffix(), TEMP_SUFFIX); }, &m_tempName,
        &m_watch);
    if (m_fd >= 0) {
        m_writeError = 0;
        m_pending.reserve(WRITE_SIZE);
        return 1;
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

// The open document, written whole, goes to the namer: 0 while it is being made durable
// and named, then 1, or the error that stopped it (and then nothing of it is left).
int16_t CFolderSink::PollClose() {
    if (!m_finished) {
        if (m_fd < 0)
            return SP_ERROR;
        int16_t flushed = Flush();
        if (flushed < 0) {
            DiscardDocument();
            return flushed;
        }
        auto document = std::make_shared<CFinishedDocument>();
        document->fd = m_fd;
        document->folderFd = m_folderFd;
        document->tempName = std::move(m_tempName);
        document->watch = m_watch;
        document->folder = m_openedFolder;
        document->baseName = m_baseName;
        document->extension = m_extension;
        m_fd = m_folderFd = m_watch = -1;
        m_tempName.clear();
        m_pending.clear();
        m_pending.shrink_to_fit();
        m_finished = document;
        Namer().Hand(std::move(document));
    }
    if (!Namer().IsDone(*m_finished))
        return 0;
    return TakeResult();
}

int16_t CFolderSink::CloseDocument() {
    int16_t result = PollClose();
    if (result != 0)
        return result;
    Namer().Wait(*m_finished);
    return TakeResult();
}

int16_t CFolderSink::TakeResult() {
    std::shared_ptr<CFinishedDocument> document = std::move(m_finished);
    if (document->result < 0) {
        // Its own reason, whatever a job that ran meanwhile left behind.
        ClearPrintFailure();
        NotePrintFailure(document->reason);
        return document->result;
    }
    m_delivered = document->delivered;
    return 1;
}

namespace {

// 1 when the document took the name, 0 when the name is taken, else an error code.
int16_t PublishOverReservation(CFinishedDocument& d, const std::string& name) {
    int reservation =
        openat(d.folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (reservation < 0)
        return errno == EEXIST ? 0 : FailureOf(errno, &d.reason, d.folder);
    close(reservation);
    // The empty reservation goes too should the program be stopped before the rename.
    const std::string path = d.folder + "/" + name;
    int watch = WatchTempFile(path);
    bool renamed = renameat(d.folderFd, d.tempName.c_str(), d.folderFd, name.c_str()) == 0;
    int error = errno;
    if (!renamed)
        unlinkat(d.folderFd, name.c_str(), 0);
    UnwatchTempFile(watch);
    if (!renamed)
        return FailureOf(error, &d.reason, d.folder);
    d.delivered = path;
    return 1;
}

int16_t Publish(CFinishedDocument& d) {
    enum class Way { RenameNoReplace, Link, Reserve } way = Way::RenameNoReplace;
    for (int number = 1; number <= MAX_NUMBER; ++number) {
        std::string name = d.baseName;
        if (number > 1)
            name += " (" + std::to_string(number) + ")";
        name += d.extension;
        if (way == Way::RenameNoReplace) {
            if (renameat2(d.folderFd, d.tempName.c_str(), d.folderFd, name.c_str(),
                          RENAME_NOREPLACE) == 0) {
                d.delivered = d.folder + "/" + name;
                return 1;
            }
            if (errno == EEXIST)
                continue;
            if (!IsUnsupported(errno))
                return FailureOf(errno, &d.reason, d.folder);
            way = Way::Link;
        }
        if (way == Way::Link) {
            if (linkat(d.folderFd, d.tempName.c_str(), d.folderFd, name.c_str(), 0) == 0) {
                unlinkat(d.folderFd, d.tempName.c_str(), 0);
                d.delivered = d.folder + "/" + name;
                return 1;
            }
            if (errno == EEXIST)
                continue;
            if (!CannotLink(errno))
                return FailureOf(errno, &d.reason, d.folder);
            way = Way::Reserve;
        }
        int16_t reserved = PublishOverReservation(d, name);
        if (reserved != 0)
            return reserved;
    }
    d.reason = d.folder + ": no free name for " + d.baseName + d.extension;
    return SP_ERROR;
}

} // namespace

void CFolderSink::DiscardDocument() {
    if (m_finished) {
        // Handed over already: what it became is undone.
        Namer().Wait(*m_finished);
        if (m_finished->result > 0)
            unlink(m_finished->delivered.c_str());
        m_finished.reset();
    }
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
