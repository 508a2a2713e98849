#include "engine/PrintLine.h"

#include "platform/core/FileStream.h"

#include <cstdint>

namespace {

constexpr int kTab = 0x09;
constexpr int kLineFeed = 0x0A;
constexpr int kFormFeed = 0x0C;

const char kHexDigits[] = "0123456789abcdef";

void PutHex(std::string& text, size_t column, uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        text[column + size_t(i)] = kHexDigits[value & 0xF];
        value >>= 4;
    }
}

// Reads one output line into text (see ReadText).
int16_t ReadTextInto(std::string& text, CFileStream& file, int16_t charsPerLine, int16_t tabSize) {
    // Wider than 16 bits so that a line near the 16-bit limit cannot wrap the column.
    int column = 0;
    while (column <= charsPerLine) {
        int byte = file.ReadByte();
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
            int next = file.ReadByte();
            if (next == kLineFeed)
                return CPrintLine::LineEnded;
            if (next == CFileStream::EndOfFile)
                return CPrintLine::LineFull;
            file.PushBack(next);
            return next == kFormFeed ? CPrintLine::LineEnded : CPrintLine::LineFull;
        }
        if (byte == kLineFeed)
            return CPrintLine::LineEnded;
        if (byte == kFormFeed) {
            if (column == 0)
                return CPrintLine::FormFeed;
            // The next line meets the form feed at its start and ends the page.
            file.PushBack(byte);
            return CPrintLine::LineEnded;
        }
        ++column;
        if (column > charsPerLine) {
            file.PushBack(byte);
            break;
        }
        text.push_back(char(byte));
    }
    // The pushed-back byte starts the next output line, which keeps this number.
    return CPrintLine::LineFull;
}

} // namespace

int16_t CPrintLine::ReadText(CFileStream& file, UINT number, int16_t charsPerLine,
                             int16_t tabSize) {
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
    int16_t result = ReadTextInto(line, file, charsPerLine, tabSize);
    m_text.assign(line);
    return result;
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
