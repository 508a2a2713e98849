#include "platform/print/internal/FolderSink.h"
#include "platform/core/Unicode.h"

#include "platform/print/Gdi.h"
#include "platform/core/TempFiles.h"
#include "platform/core/Unicode.h"
#include "platform/core/UserFolders.h"
#include "platform/print/Gdi.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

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

bool IsUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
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
    return !folder.empty() && MakeDirectories(folder, 0777);
}

int16_t CFolderSink::OpenDocument(const std::string& name) {
    if (m_fd >= 0)
        return SP_ERROR;
    m_delivered.clear();
    std::string folder = ExpandFolder(m_folder);
    if (folder.empty() || !MakeDirectories(folder, 0777))
        return SP_ERROR;
    m_openedFolder = folder;
    m_folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0)
        return ErrorCodeOf(errno);
    m_baseName = DocumentFileName(name, m_extension);
    // What a killed run was writing here is of no use to anyone.
    RemoveStaleTempFiles(m_folderFd, TEMP_PREFIX, TEMP_SUFFIX);
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_tempName = TempFileName(TEMP_PREFIX, RandomSuffix(), TEMP_SUFFIX);
        m_fd =
            openat(m_folderFd, m_tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_writeError = 0;
            m_pending.reserve(WRITE_SIZE);
            return 1;
        }
        if (errno != EEXIST)
            break;
    }
    int16_t code = ErrorCodeOf(errno);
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
    while (length > 0) {
        ssize_t written = write(m_fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            m_writeError = ErrorCodeOf(errno);
            return m_writeError;
        }
        if (written == 0) {
            m_writeError = SP_ERROR;
            return m_writeError;
        }
        data += written;
        length -= size_t(written);
    }
    return 1;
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
        int16_t code = ErrorCodeOf(errno);
        DiscardDocument();
        return code;
    }
    int fd = m_fd;
    m_fd = -1;
    if (close(fd) != 0 && errno != EINTR) {
        int16_t code = ErrorCodeOf(errno);
        DiscardDocument();
        return code;
    }
    int16_t result = Publish();
    if (result < 0)
        unlinkat(m_folderFd, m_tempName.c_str(), 0);
    else
        fsync(m_folderFd); // the new name; a folder that cannot be synced is no error
    close(m_folderFd);
    m_folderFd = -1;
    m_tempName.clear();
    return result;
}

// Gives the finished file its name: "NAME.ext", else "NAME (2).ext", "NAME (3).ext", ...
// Each name is taken atomically, so that a file that appears meanwhile is never replaced.
int16_t CFolderSink::Publish() {
    bool linkOnly = false;
    for (int number = 1; number <= MAX_NUMBER; ++number) {
        std::string name = m_baseName;
        if (number > 1)
            name += " (" + std::to_string(number) + ")";
        name += m_extension;
        if (!linkOnly) {
            if (renameat2(m_folderFd, m_tempName.c_str(), m_folderFd, name.c_str(),
                          RENAME_NOREPLACE) == 0) {
                m_delivered = m_openedFolder + "/" + name;
                return 1;
            }
            if (errno == EEXIST)
                continue;
            if (!IsUnsupported(errno))
                return ErrorCodeOf(errno);
            linkOnly = true; // a file system without RENAME_NOREPLACE
        }
        if (linkat(m_folderFd, m_tempName.c_str(), m_folderFd, name.c_str(), 0) == 0) {
            unlinkat(m_folderFd, m_tempName.c_str(), 0);
            m_delivered = m_openedFolder + "/" + name;
            return 1;
        }
        if (errno != EEXIST)
            return ErrorCodeOf(errno);
    }
    return SP_ERROR;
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
        close(m_folderFd);
        m_folderFd = -1;
    }
    m_tempName.clear();
}
