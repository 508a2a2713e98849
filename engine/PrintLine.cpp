#include "engine/PrintLine.h"

#include "platform/core/FileStream.h"
#include "platform/core/Unicode.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kTab = 0x09;
constexpr int kLineFeed = 0x0A;
constexpr int kFormFeed = 0x0C;

const char kHexDigits[] = "0123456789abcdef";

// Per byte value: whether it stands for itself in a line of an ANSI file, and of a file
// that may be UTF-8.
struct CPlainBytes {
    bool ansi[256];
    bool ascii[256];
};
constexpr CPlainBytes kPlain = [] {
    CPlainBytes plain{};
    for (int b = 0; b < 256; ++b) {
        const bool apart = b == kTab || b == kLineFeed || b == kFormFeed || b == '\r' || b == 0x1A;
        plain.ansi[b] = !apart;
        plain.ascii[b] = !apart && b < 0x80;
    }
    return plain;
}();

void PutHex(std::string& text, size_t column, uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        text[column + size_t(i)] = kHexDigits[value & 0xF];
        value >>= 4;
    }
}

// The bytes of a character as the line keeps them.
void AppendChar(std::string& text, const CTextReader::CChar& c, bool utf8) {
    if (c.ansi && utf8)
        AppendAnsiAsUtf8(c.bytes[0], text);
    else
        text.append(reinterpret_cast<const char*>(c.bytes), size_t(c.length));
}

// Reads one output line into text (see ReadText). Columns count characters: one for a
// byte of an ANSI file or an ASCII byte, and for a character of a UTF-8 file its columns
// (two for a wide character, none for a combining mark).
int16_t ReadTextInto(std::string& text, CFileStream& file, CTextReader& reader,
                     int16_t charsPerLine, int16_t tabSize) {
    // Wider than 16 bits so that a line near the 16-bit limit cannot wrap the column.
    int column = 0;
    while (column <= charsPerLine) {
        // Most of a line is bytes that stand for themselves, taken as they lie.
        if (column < charsPerLine) {
            column += int(reader.ReadPlain(file, text, size_t(charsPerLine - column)));
            if (column == charsPerLine)
                continue;
        }
        int byte = reader.ReadByte(file);
        if (byte == CFileStream::EndOfFile)
            return column > 0 ? CPrintLine::LineEnded : CPrintLine::EndOfFile;
        if (byte == kTab) {
            auto spaces = int16_t(tabSize - int16_t(column % tabSize));
            if (column + spaces < charsPerLine) {
                text.append(size_t(spaces), ' ');
                column += spaces;
                continue;
            }
            // The tab reaches the end of the line: what follows decides whether the
            // source line goes on.
            int next = reader.ReadByte(file);
            if (next == kLineFeed)
                return CPrintLine::LineEnded;
            if (next == CFileStream::EndOfFile)
                return CPrintLine::LineFull;
            reader.Unread(file, next);
            return next == kFormFeed ? CPrintLine::LineEnded : CPrintLine::LineFull;
        }
        if (byte == kLineFeed)
            return CPrintLine::LineEnded;
        if (byte == kFormFeed) {
            if (column == 0)
                return CPrintLine::FormFeed;
            // The next line meets the form feed at its start and ends the page.
            reader.Unread(file, byte);
            return CPrintLine::LineEnded;
        }
        if (byte < 0x80 || reader.GetEncoding() == CTextReader::Encoding::Ansi) {
            ++column;
            if (column > charsPerLine) {
                reader.Unread(file, byte);
                break;
            }
            text.push_back(char(byte));
            continue;
        }
        const CTextReader::CChar c = reader.ReadCharFrom(file, BYTE(byte));
        // The byte-order mark at the start of the file says how it is written; it is
        // not a character of the text.
        if (c.code == 0xFEFF && !c.ansi && file.Position() - reader.AheadCount() == c.length)
            continue;
        const int wanted = column + c.columns;
        if (wanted > charsPerLine && column > 0) {
            // A wide character moves to the next line whole.
            reader.Unread(file, c.bytes, c.length);
            break;
        }
        // A character wider than a whole line still takes one, alone.
        column = wanted > charsPerLine ? charsPerLine : wanted;
        AppendChar(text, c, reader.GetEncoding() == CTextReader::Encoding::Utf8);
        // Characters without width (combining marks) could make a line of any length of
        // the file: beyond what a line of real characters takes, the rest goes on in the
        // next line.
        if (text.size() >= size_t(charsPerLine) * 4 + 256)
            break;
    }
    // The character given back starts the next output line, which keeps this number.
    return CPrintLine::LineFull;
}

} // namespace

void CTextReader::Unread(CFileStream& file, const BYTE* bytes, int count) {
    if (count <= 0)
        return;
    // A single byte goes back into the stream while nothing else is ahead, so that an ANSI
    // file is read exactly as the stream gives it; but only the byte the stream gave last,
    // so that its position stays right (not an earlier byte after the end was met).
    if (count == 1 && m_aheadCount == 0 && bytes[0] == m_lastFromStream &&
        file.PushBack(bytes[0])) {
        m_lastFromStream = CFileStream::EndOfFile;
        return;
    }
    const int kept = m_aheadCount;
    const int room = int(sizeof m_ahead);
    if (count + kept > room)
        count = room - kept; // cannot happen: at most one character is ever given back
    for (int i = kept - 1; i >= 0; --i)
        m_ahead[i + count] = m_ahead[i];
    for (int i = 0; i < count; ++i)
        m_ahead[i] = bytes[i];
    m_aheadCount = kept + count;
}

size_t CTextReader::ReadPlain(CFileStream& file, std::string& text, size_t room) {
    if (m_aheadCount > 0)
        return 0;
    const std::string_view ahead = file.Buffered();
    const bool* plain = m_encoding == Encoding::Ansi ? kPlain.ansi : kPlain.ascii;
    const size_t limit = std::min(room, ahead.size());
    size_t count = 0;
    while (count < limit && plain[static_cast<unsigned char>(ahead[count])])
        ++count;
    if (count == 0)
        return 0;
    text.append(ahead.data(), count);
    file.Skip(count);
    m_lastFromStream = static_cast<unsigned char>(ahead[count - 1]);
    return count;
}

void CTextReader::Unread(CFileStream& file, int byte) {
    const BYTE b = BYTE(byte);
    Unread(file, &b, 1);
}

CTextReader::CChar CTextReader::ReadCharFrom(CFileStream& file, BYTE first) {
    CChar c{AnsiCharToUnicode(first), 1, {first, 0, 0, 0}, 1, true};
    if (m_encoding == Encoding::Ansi)
        return c;
    BYTE low = 0;
    BYTE high = 0;
    const int length = Utf8SequenceLength(first, &low, &high);
    int got = 1;
    bool wellFormed = length > 0;
    while (wellFormed && got < length) {
        const int next = ReadByte(file);
        const bool fits = next != CFileStream::EndOfFile &&
                          (got == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80);
        if (!fits) {
            // The bytes after the first are read again: each may start a character.
            if (next != CFileStream::EndOfFile)
                c.bytes[got++] = BYTE(next);
            Unread(file, c.bytes + 1, got - 1);
            wellFormed = false;
            break;
        }
        c.bytes[got++] = BYTE(next);
    }
    if (m_encoding == Encoding::Undecided)
        m_encoding = wellFormed ? Encoding::Utf8 : Encoding::Ansi;
    if (!wellFormed)
        return c;
    c.code = DecodeUtf8Sequence(c.bytes, length);
    c.columns = CharColumns(c.code);
    c.length = length;
    c.ansi = false;
    return c;
}

int16_t CPrintLine::ReadText(CFileStream& file, CTextReader& reader, UINT number,
                             int16_t charsPerLine, int16_t tabSize) {
    // Below 1 a line could take no byte at all and a tab would have no width, so the page
    // would never end; such values act as 1.
    if (charsPerLine < 1)
        charsPerLine = 1;
    if (tabSize < 1)
        tabSize = 1;
    m_number = number;
    // The line is built here and copied into m_text once, so that it costs at most one
    // allocation however long it grows.
    thread_local std::string line;
    line.clear();
    int16_t result = ReadTextInto(line, file, reader, charsPerLine, tabSize);
    m_text.assign(line);
    m_utf8 = reader.GetEncoding() == CTextReader::Encoding::Utf8;
    return result;
}

int16_t CPrintLine::ReadText(CFileStream& file, UINT number, int16_t charsPerLine,
                             int16_t tabSize) {
    CTextReader ansi(CTextReader::Encoding::Ansi);
    return ReadText(file, ansi, number, charsPerLine, tabSize);
}

int16_t CPrintLine::ReadHex(CFileStream& file, UINT number) {
    m_number = number;
    m_text.clear();
    std::string text(HexLineLength, ' ');
    int64_t position = file.Position();
    // Positions take five digits and two spaces before the bytes. From 0x100000 on they
    // take six digits and one space, and beyond 0xFFFFFF the low six digits are shown,
    // so the byte and character columns never move.
    if (position < 0x100000)
        PutHex(text, 0, uint64_t(position), 5);
    else
        PutHex(text, 0, uint64_t(position) & 0xFFFFFF, 6);
    int count = 0;
    while (count < 16) {
        int byte = file.ReadByte();
        if (byte == CFileStream::EndOfFile)
            break;
        PutHex(text, size_t(7 + 3 * count + count / 4), uint64_t(byte), 2);
        text[size_t(59 + count)] = byte >= 0x20 && byte <= 0x7E ? char(byte) : '.';
        ++count;
    }
    if (count == 0)
        return EndOfFile;
    m_text = std::move(text);
    return LineEnded;
}
