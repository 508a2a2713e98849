/*
 * Serves a regular file's bytes one at a time from a block buffer filled by raw reads. The
 * header's inline read takes plain bytes; the slow path here handles a pushed-back byte, an empty
 * buffer and text-mode folding, fetching blocks through PeekRaw and Refill. The read position is
 * the buffer's file offset plus the index into it, so whatever replaces the buffer's contents must
 * update both.
 */
#include "platform/core/FileStream.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CFileStream::~CFileStream() {
    Close();
}

BOOL CFileStream::Open(const std::string& path, Mode mode) {
    Close();
    if (path.empty()) {
        m_error = ENOENT;
        return FALSE;
    }
    // O_NONBLOCK so that opening a FIFO without a writer returns at once; it is refused
    // below like every other file that is not a regular one.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        m_error = errno;
        return FALSE;
    }
    struct stat status;
    if (fstat(fd, &status) != 0) {
        // Saved before close, which may itself change errno.
        m_error = errno;
        close(fd);
        return FALSE;
    }
    if (!S_ISREG(status.st_mode)) {
        m_error = S_ISDIR(status.st_mode) ? EISDIR : kNotRegular;
        close(fd);
        return FALSE;
    }
    // Non-blocking mode served only the open; reads are to wait for their data.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        m_error = errno;
        close(fd);
        return FALSE;
    }
    // Close keeps the buffer, so a reopened stream uses it again.
    if (!m_buffer)
        m_buffer = std::make_unique<unsigned char[]>(BufferSize);
    m_fd = fd;
    m_mode = mode;
    m_length = int64_t(status.st_size);
    return TRUE;
}

void CFileStream::Close() {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_index = 0;
    m_count = 0;
    m_bufferStart = 0;
    m_length = 0;
    m_atEnd = false;
    // Open closes first and records its own error afterwards, so a failed open's reason lasts
    // until the next Close or Open.
    m_error = 0;
    m_pushed = EndOfFile;
    m_pushedCost = 0;
    m_lastCost = 0;
    m_readCalls = 0;
}

std::string CFileStream::FailureReason() const {
    if (m_error == 0)
        return {};
    return m_error == kNotRegular ? "Not a regular file" : std::strerror(m_error);
}

bool CFileStream::Refill() {
    if (m_atEnd)
        return false;
    // Must come before m_count is cleared: after a full first block the start goes from 0 to
    // 65536. At the end of the file Position therefore stays put.
    m_bufferStart += int64_t(m_count);
    m_index = 0;
    m_count = 0;
    ssize_t got;
    do {
        got = read(m_fd, m_buffer.get(), BufferSize);
        ++m_readCalls;
    } while (got < 0 && errno == EINTR);
    // An error ends the file for good, like the end itself, and is kept.
    if (got <= 0) {
        if (got < 0)
            m_error = errno;
        m_atEnd = true;
        return false;
    }
    m_count = size_t(got);
    return true;
}

int CFileStream::PeekRaw() {
    if (m_index == m_count && !Refill())
        return EndOfFile;
    return m_buffer[m_index];
}

int CFileStream::ReadByteSlowly() {
    if (m_pushed != EndOfFile) {
        int byte = m_pushed;
        m_pushed = EndOfFile;
        m_lastCost = m_pushedCost;
        m_pushedCost = 0;
        return byte;
    }
    m_lastCost = 0;
    if (m_fd < 0)
        return EndOfFile;
    int byte = PeekRaw();
    if (byte == EndOfFile)
        return EndOfFile;
    if (m_mode == Mode::Text && byte == kCtrlZ) {
        // The Ctrl-Z stays unread, so the text stays ended and the position shows where.
        return EndOfFile;
    }
    ++m_index;
    m_lastCost = 1;
    // The CR is already taken, so this peek may refill the buffer and a pair split between two
    // blocks still folds. A lone CR is returned as it is.
    if (m_mode == Mode::Text && byte == '\r' && PeekRaw() == '\n') {
        ++m_index;
        m_lastCost = 2;
        return '\n';
    }
    return byte;
}

BOOL CFileStream::PushBack(int byte) {
    if (m_fd < 0 || byte == EndOfFile || m_pushed != EndOfFile)
        return FALSE;
    m_pushed = byte & 0xFF;
    // For a folded CR LF the cost is 2: with 10 bytes taken, Position answers 8 until the byte is
    // read again.
    m_pushedCost = m_lastCost;
    m_lastCost = 0;
    return TRUE;
}

BOOL CFileStream::Seek(int64_t offset) {
    if (m_fd < 0 || offset < 0)
        return FALSE;
    if (lseek(m_fd, off_t(offset), SEEK_SET) < 0)
        return FALSE;
    m_bufferStart = offset;
    m_index = 0;
    m_count = 0;
    m_atEnd = false;
    m_pushed = EndOfFile;
    m_pushedCost = 0;
    m_lastCost = 0;
    return TRUE;
}

int64_t CFileStream::Position() const {
    if (m_fd < 0)
        return 0;
    int64_t position = m_bufferStart + int64_t(m_index);
    if (m_pushed != EndOfFile)
        position -= m_pushedCost;
    return position;
}
