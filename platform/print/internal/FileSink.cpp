/*
 * Gathers a document's bytes in memory and passes them on in large pieces to a temporary file, a
 * device or pipe, or standard output. OpenDocument picks among the three; a negative m_fd means
 * that nothing is open, and writing or closing then fails. The first write error is kept and
 * returned by later writes until the next OpenDocument, so a document with a gap is not reported
 * as delivered. CloseDocument delivers or cleans up, and the destructor discards what is still
 * open.
 */
#include "platform/print/internal/FileSink.h"

#include "platform/core/TempFiles.h"
#include "platform/print/Gdi.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pieces passed to the file at once.
constexpr size_t kWriteSize = 256 * 1024;

int16_t ErrorOfErrno(int error) {
    NotePrintFailure(std::strerror(error));
    return error == ENOSPC || error == EDQUOT || error == EFBIG ? SP_OUTOFDISK : SP_ERROR;
}

} // namespace

CFileSink::CFileSink(std::string path) : m_path(std::move(path)) {}

CFileSink::~CFileSink() {
    DiscardDocument();
}

int16_t CFileSink::OpenDocument(const std::string&) {
    if (m_fd >= 0)
        return SP_ERROR;
    m_delivered.clear();
    m_writeError = 0;
    m_pending.clear();
    if (ToStandardOutput()) {
        m_fd = STDOUT_FILENO;
        return 1;
    }
    // A link is followed: the file it names gets the document, and the link stays.
    std::string target = m_path;
    char resolved[PATH_MAX];
    if (realpath(m_path.c_str(), resolved))
        target = resolved;
    // What is no regular file (a device such as /dev/null, a named pipe) is written in
    // place, as standard output is: a rename would put a file where it stood.
    struct stat status;
    if (stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        // Opening a named pipe for writing waits here until something opens it for reading.
        m_fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            return ErrorOfErrno(errno);
        m_inPlace = true;
        return 1;
    }
    m_inPlace = false;
    m_target = target;
    size_t slash = target.rfind('/');
    // The folder keeps its slash: out/a.pdf splits into out/ and a.pdf. The temporary file must
    // lie there because a rename cannot cross file systems.
    std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    m_fd = CreateWatchedTempFile(
        AT_FDCWD, "",
        [&](int) { return folder + TempFileName("." + base + ".", RandomTempSuffix(), ""); },
        &m_tempPath, &m_watch);
    if (m_fd >= 0)
        return 1;
    const std::string where = folder.empty()       ? "."
                              : folder.size() == 1 ? folder
                                                   : folder.substr(0, folder.size() - 1);
    NotePrintFailure(where + ": " + std::strerror(errno));
    m_tempPath.clear();
    return SP_ERROR;
}

int16_t CFileSink::Write(const unsigned char* data, size_t length) {
    if (m_fd < 0)
        return SP_ERROR;
    if (m_writeError)
        return m_writeError;
    m_pending.append(reinterpret_cast<const char*>(data), length);
    // A result of 1 may only mean that the bytes are held; a full disk can show up in a later
    // call.
    return m_pending.size() >= kWriteSize ? Flush() : 1;
}

int16_t CFileSink::Flush() {
    if (m_fd < 0)
        return SP_ERROR;
    if (m_writeError)
        return m_writeError;
    int16_t written = WriteOut(m_pending.data(), m_pending.size());
    m_pending.clear();
    return written;
}

int16_t CFileSink::WriteOut(const char* data, size_t length) {
    const int error = WriteWhole(m_fd, data, length);
    if (error == 0)
        return 1;
    m_writeError = ErrorOfErrno(error);
    return m_writeError;
}

int16_t CFileSink::CloseDocument() {
    if (m_fd < 0)
        return SP_ERROR;
    int16_t flushed = Flush();
    if (flushed < 0) {
        DiscardDocument();
        return flushed;
    }
    if (ToStandardOutput()) {
        // The descriptor belongs to the whole process, so it is let go without being closed.
        m_fd = -1;
        m_delivered = m_path;
        return 1;
    }
    if (m_inPlace) {
        const int16_t closed = close(m_fd) == 0 ? 1 : ErrorOfErrno(errno);
        m_fd = -1;
        if (closed == 1)
            m_delivered = m_path;
        return closed;
    }
    // On the disk before it takes the file's place.
    int16_t result = 1;
    // EINVAL means that this kind of file cannot be synced, which does not count as a failure.
    if (fsync(m_fd) != 0 && errno != EINVAL)
        result = ErrorOfErrno(errno);
    // The close stands first in the condition so that it runs even after a failed sync; the first
    // error is the one returned.
    if (close(m_fd) != 0 && result == 1)
        result = ErrorOfErrno(errno);
    m_fd = -1;
    if (result == 1 && rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        result = ErrorOfErrno(errno);
    // Only after the rename, so that a signal before it still removes the temporary file.
    UnwatchTempFile(m_watch);
    m_watch = -1;
    if (result != 1) {
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return result;
    }
    m_tempPath.clear();
    m_delivered = m_path;
    return 1;
}

void CFileSink::DiscardDocument() {
    m_pending.clear();
    // Makes a repeated call harmless, such as the destructor's after CloseDocument.
    if (m_fd < 0)
        return;
    // What went to standard output, a device or a pipe cannot be taken back.
    if (m_inPlace) {
        close(m_fd);
    } else if (!ToStandardOutput()) {
        close(m_fd);
        // Removed before the watch ends, so that a signal in between leaves no file behind.
        unlink(m_tempPath.c_str());
        UnwatchTempFile(m_watch);
        m_watch = -1;
        m_tempPath.clear();
    }
    m_fd = -1;
}
