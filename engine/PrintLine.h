// One output line of a logical page, read from the job's file as text or as a
// hexadecimal dump.
#pragma once

#include "engine/OwningList.h"
#include "platform/core/FileStream.h"
#include "platform/core/WinTypes.h"
#include "platform/highlight/SyntaxHighlighter.h"

#include <string>
#include <vector>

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
    // Appends the bytes next in the stream that stand for themselves in a line, at most
    // room of them, as they lie in the stream's buffer; how many. None while bytes are
    // held ahead. A tab, a line or form feed, a byte the stream folds and, unless the
    // file is ANSI, a byte beyond ASCII are left for ReadByte.
    size_t ReadPlain(CFileStream& file, std::string& text, size_t room);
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
    // The syntax styles of m_text's bytes, in order; empty: all of it plain.
    std::vector<CStyleRun> m_runs;
};

class CLineList : public COwningList<CPrintLine> {};
