// A buffered file stream for reading, in text or binary mode, with one byte of push-back.
//
// Text mode reads a CR LF pair as a single LF and ends the file at a Ctrl-Z byte; binary
// mode delivers every byte as stored. A read error ends the file too, and is kept for the
// reader to tell it from the end (Failed).
#pragma once

#include "platform/core/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CFileStream {
public:
    enum class Mode { Text, Binary };

    static constexpr int EndOfFile = -1;
    static constexpr size_t BufferSize = 64 * 1024;

    CFileStream() = default;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;
    virtual ~CFileStream();

    // Opens a regular file for reading; anything else (a FIFO, a directory, a device) is
    // refused at once, without waiting for it. A stream that is open is closed first.
    BOOL Open(const std::string& path, Mode mode);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    // The next byte (0-255), or EndOfFile. Inline for the common case (a byte in the buffer
    // that needs no folding), since composition reads every byte of a file through it.
    int ReadByte() {
        if (m_pushed == EndOfFile && m_index < m_count) {
            const unsigned char byte = m_buffer[m_index];
            if (m_mode == Mode::Binary || (byte != '\r' && byte != kCtrlZ)) {
                ++m_index;
                m_lastCost = 1;
                return byte;
            }
        }
        return ReadByteSlowly();
    }
    // The bytes ahead in the buffer, which reads would give as they lie unless text mode
    // folds them (a CR, a Ctrl-Z): for a reader that takes many plain bytes at once.
    // Empty while a byte is pushed back.
    std::string_view Buffered() const {
        if (m_pushed != EndOfFile || m_index >= m_count)
            return {};
        return {reinterpret_cast<const char*>(m_buffer.get()) + m_index, m_count - m_index};
    }
    // Takes the first count bytes of Buffered as read; none of them may be one that text
    // mode folds.
    void Skip(size_t count) {
        m_index += count;
        m_lastCost = 1;
    }
    // Gives one byte back to be read next; a second one before it is read is refused.
    BOOL PushBack(int byte);
    // Moves the read position to an offset from the start; drops any pushed-back byte.
    BOOL Seek(int64_t offset);

    // How far the reader has got, in bytes of the file: a CR LF read as LF counts two, a
    // pushed-back byte is not yet read.
    int64_t Position() const;
    // The file's length in bytes when it was opened.
    int64_t Length() const { return m_length; }
    // Whether opening or reading failed, and the system's reason for it ("No such file or
    // directory", "Input/output error", "Not a regular file").
    bool Failed() const { return m_error != 0; }
    std::string FailureReason() const;
    // Underlying read calls since the stream was opened, to check buffering.
    uint64_t ReadCalls() const { return m_readCalls; }

private:
    static constexpr unsigned char kCtrlZ = 0x1A;
    static constexpr int kNotRegular = -1;

    int ReadByteSlowly();
    int PeekRaw();
    bool Refill();

    int m_fd = -1;
    Mode m_mode = Mode::Text;
    std::unique_ptr<unsigned char[]> m_buffer;
    size_t m_index = 0;        // next byte in m_buffer
    size_t m_count = 0;        // bytes held in m_buffer
    int64_t m_bufferStart = 0; // file offset of m_buffer[0]
    int64_t m_length = 0;
    bool m_atEnd = false; // the file reported its end (or an error)
    int m_error = 0;      // errno of the failed open or read, or kNotRegular
    int m_pushed = EndOfFile;
    int m_pushedCost = 0; // file bytes the pushed-back byte stood for
    int m_lastCost = 0;   // file bytes the last byte read stood for
    uint64_t m_readCalls = 0;
};
