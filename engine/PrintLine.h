// One output line of a logical page, read from the job's file as text or as a
// hexadecimal dump.
#pragma once

#include "engine/OwningList.h"
#include "platform/core/FileStream.h"
#include "platform/core/WinTypes.h"
#include "platform/highlight/SyntaxHighlighter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// A line as it is read: its bytes as the line keeps them and, from its first character
// beyond ASCII in a UTF-8 file on, every character of it decoded for drawing, so that a
// line is decoded once, while it is read. The bytes are kept from line to line, so that
// reading costs no allocation; the characters are written straight into the room of the
// line they are for.
class CLineText {
public:
    // Starts a line whose characters, if it is decoded, go into wideRoom.
    void Clear(std::wstring& wideRoom) {
        m_wide = &wideRoom;
        m_size = 0;
        m_wideLength = 0;
        m_decoded = false;
    }
    std::string_view Bytes() const { return {m_bytes.data(), m_size}; }
    size_t Size() const { return m_size; }
    // Whether Wide holds the line's characters; never for an ANSI file or an ASCII line.
    bool Decoded() const { return m_decoded; }
    std::wstring_view Wide() const { return {m_wide->data(), m_wideLength}; }

    // Bytes that stand for themselves: ASCII, or any byte of an ANSI file.
    void AppendBytes(const char* bytes, size_t count) {
        std::memcpy(ByteRoom(count), bytes, count);
        m_size += count;
        if (m_decoded) {
            wchar_t* wide = WideRoom(count);
            for (size_t i = 0; i < count; ++i)
                wide[i] = wchar_t(static_cast<unsigned char>(bytes[i]));
            m_wideLength += count;
        }
    }
    // Spaces of a tab: a few, written as a block of them where there is room for one.
    void AppendSpaces(size_t count) {
        static constexpr char kSpaces[] = "                ";
        constexpr size_t kSpaceBlock = sizeof kSpaces - 1;
        const bool block = count <= kSpaceBlock;
        char* bytes = ByteRoom(block ? kSpaceBlock : count);
        if (block)
            std::memcpy(bytes, kSpaces, kSpaceBlock);
        else
            std::memset(bytes, ' ', count);
        m_size += count;
        if (m_decoded) {
            std::fill_n(WideRoom(count), count, L' ');
            m_wideLength += count;
        }
    }
    // A character beyond ASCII of a UTF-8 file: its UTF-8 form and the character.
    void AppendDecoded(const char* utf8, size_t length, char32_t c) {
        wchar_t* wide = m_decoded ? WideRoom(1) : StartDecoding(1);
        *wide = wchar_t(c);
        ++m_wideLength;
        std::memcpy(ByteRoom(length), utf8, length);
        m_size += length;
    }

    // For a reader that writes characters itself: decodes the line so far (ASCII) and
    // returns where its next characters go, with room for count of them.
    wchar_t* StartDecoding(size_t count);
    // Where the next characters go, with room for count of them.
    wchar_t* WideRoom(size_t count) {
        if (m_wide->size() < m_wideLength + count)
            GrowWide(m_wideLength + count);
        return m_wide->data() + m_wideLength;
    }
    // Bytes whose characters, when the line is decoded, the reader has written itself,
    // up to wideEnd.
    void AppendWritten(const char* bytes, size_t count, const wchar_t* wideEnd) {
        std::memcpy(ByteRoom(count), bytes, count);
        m_size += count;
        if (m_decoded)
            m_wideLength = size_t(wideEnd - m_wide->data());
    }

private:
    char* ByteRoom(size_t count) {
        if (m_bytes.size() < m_size + count)
            GrowBytes(m_size + count);
        return m_bytes.data() + m_size;
    }
    void GrowBytes(size_t size);
    void GrowWide(size_t size);

    // Room, of which the first m_size bytes and m_wideLength characters are the line's.
    std::string m_bytes;
    size_t m_size = 0;
    std::wstring* m_wide = nullptr; // the line's own
    size_t m_wideLength = 0;
    bool m_decoded = false;
};

// Reads a text file's bytes as characters. A file is UTF-8 when it starts with the UTF-8
// byte-order mark or when its first byte beyond ASCII starts a well-formed UTF-8
// sequence; any other first byte beyond ASCII makes it ANSI. The decision holds for the
// rest of the file. It also keeps the bytes read ahead that the stream's one byte of
// push-back cannot hold: a character of several bytes that did not fit its line, or the
// bytes after a sequence that turned out not to be well-formed.
class CTextReader {
public:
    enum class Encoding { Undecided, Ansi, Utf8 };

    explicit CTextReader(Encoding encoding = Encoding::Undecided) : m_encoding(encoding) {}

    Encoding GetEncoding() const { return m_encoding; }

    // The next byte: one read ahead, else the stream's.
    int ReadByte(CFileStream& file) {
        if (m_aheadCount == 0) {
            m_lastFromStream = file.ReadByte();
            return m_lastFromStream;
        }
        m_lastFromStream = CFileStream::EndOfFile;
        const int byte = m_ahead[0];
        --m_aheadCount;
        for (int i = 0; i < m_aheadCount; ++i)
            m_ahead[i] = m_ahead[i + 1];
        return byte;
    }
    // Appends the characters next in the stream that stand for themselves in a line, as
    // they lie in the stream's buffer, to a line at column, up to charsPerLine; tabs that
    // end before it are expanded to tabSize columns. Returns the columns they take. None
    // while bytes are held ahead. A line or form feed, a tab that reaches the line's end
    // and a byte the stream folds are left for ReadByte; so are, in a file not known to be
    // UTF-8, bytes beyond ASCII, and in a UTF-8 file every character beyond ASCII but those
    // of one or two columns that fit whole in the buffer, in the line and, with the line's
    // bytes, below mostBytes.
    int ReadPlain(CFileStream& file, CLineText& line, int column, int charsPerLine, int tabSize,
                  size_t mostBytes);
    // Gives bytes back to be read next, in their order.
    void Unread(CFileStream& file, const BYTE* bytes, int count);
    void Unread(CFileStream& file, int byte);
    int AheadCount() const { return m_aheadCount; }

    // One character whose first byte, beyond ASCII, has been read: its bytes as the line
    // keeps them (the file's own in an ANSI file, else UTF-8) and its columns. A byte that
    // starts no well-formed sequence is one character, its ANSI character.
    struct CChar {
        char32_t code;
        int columns;
        BYTE bytes[4]; // as read from the file
        int length;
        bool ansi; // a single byte standing for its ANSI character
    };
    CChar ReadCharFrom(CFileStream& file, BYTE first);

private:
    // ReadPlain in a UTF-8 file, from at up to end of the buffer: where it stopped, with
    // column moved on.
    const BYTE* ReadUtf8Plain(CLineText& line, const BYTE* at, const BYTE* end, int& column,
                              int charsPerLine, int tabSize, size_t mostBytes);

    Encoding m_encoding;
    BYTE m_ahead[8] = {};
    int m_aheadCount = 0;
    // The byte the stream gave last, while it may go back into the stream's own push-back
    // (which takes only the byte read last); EndOfFile when none may.
    int m_lastFromStream = CFileStream::EndOfFile;
};

class CPrintLine {
public:
    // Results of ReadText and ReadHex.
    static constexpr int16_t EndOfFile = 0; // no byte was left for the line
    static constexpr int16_t LineFull = 1;  // the source line goes on in the next line
    static constexpr int16_t LineEnded = 2; // the source line is complete
    static constexpr int16_t FormFeed = 3;  // a form feed at the start of the line

    // Width of a dump line in characters.
    static constexpr size_t HexLineLength = 75;

    CPrintLine() = default;
    virtual ~CPrintLine() = default;

    // Reads at most charsPerLine columns of text, tabs expanded to tabSize columns, with the
    // file's reader (which decides and remembers the file's encoding).
    int16_t ReadText(CFileStream& file, CTextReader& reader, UINT number, int16_t charsPerLine,
                     int16_t tabSize);
    // The same for a file read as ANSI text, one byte a column.
    int16_t ReadText(CFileStream& file, UINT number, int16_t charsPerLine, int16_t tabSize);
    // Reads up to 16 bytes as one dump line.
    int16_t ReadHex(CFileStream& file, UINT number);

    UINT m_number = 0; // the source line this output line came from
    std::string m_text;
    // m_text is UTF-8 (read from a UTF-8 file); else it holds ANSI characters.
    bool m_utf8 = false;
    // The characters of a UTF-8 line that holds any beyond ASCII, decoded as it was read,
    // for drawing; empty for any other line (ASCII reads the same as ANSI text).
    std::wstring_view Wide() const { return {m_wideRoom.data(), m_wideLength}; }
    // Room for Wide's characters, which reading writes into and keeps for the next line.
    std::wstring m_wideRoom;
    size_t m_wideLength = 0;
    // The syntax styles of m_text's bytes, in order; empty: all of it plain.
    std::vector<CStyleRun> m_runs;
};

class CLineList : public COwningList<CPrintLine> {};
