#include "engine/PrintLine.h"

#include "platform/core/FileStream.h"
#include "platform/core/Unicode.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Reading looks at sixteen bytes at a time where it can: text is mostly bytes that stand
// for themselves.
constexpr size_t kBlock = 16;

// Bit k set: byte k of the block is below 0x20 or, unless ansi, beyond ASCII. No other
// byte can end a run of bytes that stand for themselves.
unsigned SuspectBytes(const BYTE* block, bool ansi) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i below = _mm_set1_epi8(0x1F);
    // Compared as signed bytes, those beyond ASCII are below 0x20 too.
    const __m128i suspect = ansi ? _mm_cmpeq_epi8(_mm_max_epu8(bytes, below), below)
                                 : _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
    return unsigned(_mm_movemask_epi8(suspect));
}

// The characters of a block of ASCII.
void WidenBlock(const BYTE* block, wchar_t* wide) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(bytes, zero);
    const __m128i high = _mm_unpackhi_epi8(bytes, zero);
    auto* out = reinterpret_cast<__m128i*>(wide);
    _mm_storeu_si128(out, _mm_unpacklo_epi16(low, zero));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(low, zero));
    _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(high, zero));
    _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(high, zero));
}
#else
constexpr size_t kBlock = 0; // byte by byte
unsigned SuspectBytes(const BYTE*, bool) {
    return 1;
}
void WidenBlock(const BYTE*, wchar_t*) {}
#endif

// How many of the first count bytes at bytes stand for themselves in a line, one byte a
// column (kPlain); available bytes may be looked at, at least count.
size_t PlainRun(const BYTE* bytes, size_t count, size_t available, bool ansi) {
    const bool* plain = ansi ? kPlain.ansi : kPlain.ascii;
    size_t i = 0;
    while (i < count) {
        // A block may reach past count: what lies beyond is not taken.
        if (kBlock > 0 && available - i >= kBlock) {
            const unsigned suspect = SuspectBytes(bytes + i, ansi);
            if (suspect == 0) {
                i += kBlock;
                continue;
            }
            i += size_t(std::countr_zero(suspect));
            if (i >= count)
                break;
        }
        if (!plain[bytes[i]])
            break;
        ++i;
    }
    return std::min(i, count);
}

// Marks without width that one ReadPlain takes at most, so that the room for a line's
// characters stays bounded by its columns; the rest are left for ReadTextInto.
constexpr int kMostMarks = 16;
// Room for characters a reader keeps beyond the columns left: a block written whole, and
// the marks.
constexpr size_t kRoomBeyond = kBlock + kMostMarks;

// The spaces a tab at column expands to, on signed 16-bit values as the setup holds them.
int TabSpaces(int column, int tabSize) {
    return int16_t(tabSize - int16_t(column % tabSize));
}

// The bytes the line may still take below mostBytes.
size_t BytesLeft(const CLineText& line, size_t mostBytes) {
    return mostBytes > line.Size() ? mostBytes - line.Size() : 0;
}

// The line's bytes stay below mostBytes: past that, ReadTextInto ends the line. A
// character of a column or two takes at most four bytes a column, so where the columns
// left cannot reach the bound it is not looked at (SIZE_MAX) until a mark without width
// comes. Counted from the bytes the line holds.
size_t Utf8Budget(const CLineText& line, int column, int charsPerLine, size_t mostBytes) {
    const size_t budget = BytesLeft(line, mostBytes);
    return budget > 4 * size_t(charsPerLine - column) ? SIZE_MAX : budget;
}

// ReadPlain in a UTF-8 file from at on, for a line whose characters are written at wide
// (kDecoded) or one that is ASCII so far: where it stopped, with *columnOut moved on.
// Characters are checked and decoded where they lie, and their bytes appended from
// pending on in one piece. A decoded line's characters are written at wide, with room for
// a whole block beyond the line's columns and for the marks taken.
template <bool kDecoded>
const BYTE* ReadUtf8Characters(CLineText& line, const BYTE* at, const BYTE* end, int column,
                               int* columnOut, int charsPerLine, int tabSize, size_t mostBytes,
                               const BYTE* pending, wchar_t* wide, size_t budget, int marks) {
    static const int8_t* const widths = BmpCharColumns();
    while (column < charsPerLine && at < end) {
        const BYTE lead = *at;
        if (lead < 0x80) {
            if (kBlock > 0 && size_t(end - at) >= kBlock) {
                const unsigned suspect = SuspectBytes(at, false);
                size_t run = suspect == 0 ? kBlock : size_t(std::countr_zero(suspect));
                if (run > 0) {
                    run = std::min(run, size_t(charsPerLine - column));
                    if constexpr (kDecoded) {
                        WidenBlock(at, wide); // past the run, written over by what follows
                        wide += run;
                    }
                    at += run;
                    column += int(run);
                    continue;
                }
            }
            if (kPlain.ascii[lead]) {
                if constexpr (kDecoded)
                    *wide++ = wchar_t(lead);
                ++at;
                ++column;
                continue;
            }
            if (lead != kTab)
                break;
            const int spaces = TabSpaces(column, tabSize);
            if (column + spaces >= charsPerLine)
                break; // the end of the line is ReadTextInto's to decide
            line.AppendWritten(reinterpret_cast<const char*>(pending), size_t(at - pending), wide);
            line.AppendSpaces(size_t(spaces));
            column += spaces;
            pending = ++at;
            if (budget != SIZE_MAX)
                budget = Utf8Budget(line, column, charsPerLine, mostBytes);
            if constexpr (kDecoded)
                wide = line.WideRoom(size_t(charsPerLine - column) + kRoomBeyond);
            continue;
        }
        char32_t c = 0;
        const int length = DecodeUtf8(at, size_t(end - at), &c);
        if (length == 0)
            break;
        const int width = c < 0x10000 ? widths[c] : CharColumns(c);
        if (width > charsPerLine - column)
            break;
        if (width == 0) {
            // A mark joins the character before it. The byte-order mark is left for
            // ReadTextInto, which knows whether it starts the file.
            if (c == 0xFEFF || ++marks > kMostMarks)
                break;
            if (budget == SIZE_MAX)
                budget = BytesLeft(line, mostBytes);
        }
        if (size_t(at - pending) + size_t(length) >= budget)
            break;
        if constexpr (!kDecoded) {
            line.AppendBytes(reinterpret_cast<const char*>(pending), size_t(at - pending));
            if (budget != SIZE_MAX)
                budget -= size_t(at - pending);
            wide = line.StartDecoding(size_t(charsPerLine - column) + kRoomBeyond);
            *wide++ = wchar_t(c);
            return ReadUtf8Characters<true>(line, at + length, end, column + width, columnOut,
                                            charsPerLine, tabSize, mostBytes, at, wide, budget,
                                            marks);
        } else {
            *wide++ = wchar_t(c);
            at += length;
            column += width;
        }
    }
    line.AppendWritten(reinterpret_cast<const char*>(pending), size_t(at - pending), wide);
    *columnOut = column;
    return at;
}

// Reads one output line into line (see ReadText). Columns count characters: one for a
// byte of an ANSI file or an ASCII byte, and for a character of a UTF-8 file its columns
// (two for a wide character, none for a combining mark).
int16_t ReadTextInto(CLineText& line, CFileStream& file, CTextReader& reader, int16_t charsPerLine,
                     int16_t tabSize) {
    // Characters without width (combining marks) could make a line of any length of the
    // file: beyond what a line of real characters takes, the rest goes on in the next line.
    const size_t mostBytes = size_t(charsPerLine) * 4 + 256;
    // Wider than 16 bits so that a line near the 16-bit limit cannot wrap the column.
    int column = 0;
    while (column <= charsPerLine) {
        // Most of a line is characters that stand for themselves, taken as they lie.
        if (column < charsPerLine) {
            column += reader.ReadPlain(file, line, column, charsPerLine, tabSize, mostBytes);
            if (column == charsPerLine)
                continue;
        }
        int byte = reader.ReadByte(file);
        if (byte == CFileStream::EndOfFile)
            return column > 0 ? CPrintLine::LineEnded : CPrintLine::EndOfFile;
        if (byte == kTab) {
            const int spaces = TabSpaces(column, tabSize);
            if (column + spaces < charsPerLine) {
                line.AppendSpaces(size_t(spaces));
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
            const char plain = char(byte);
            line.AppendBytes(&plain, 1);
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
        if (reader.GetEncoding() != CTextReader::Encoding::Utf8) {
            line.AppendBytes(reinterpret_cast<const char*>(c.bytes), size_t(c.length));
        } else if (c.ansi) {
            char utf8[4];
            line.AppendDecoded(utf8, size_t(EncodeUtf8(c.code, utf8)), c.code);
        } else {
            line.AppendDecoded(reinterpret_cast<const char*>(c.bytes), size_t(c.length), c.code);
        }
        if (line.Size() >= mostBytes)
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

void CLineText::GrowBytes(size_t size) {
    m_bytes.resize(std::max(m_bytes.size() * 2, size + 256));
}

void CLineText::GrowWide(size_t size) {
    m_wide->resize(std::max(m_wide->size() * 2, size + 256));
}

wchar_t* CLineText::StartDecoding(size_t count) {
    m_decoded = true;
    wchar_t* wide = WideRoom(m_size + count);
    const auto* bytes = reinterpret_cast<const BYTE*>(m_bytes.data());
    const size_t length = m_size;
    size_t i = 0;
    for (; kBlock > 0 && length - i >= kBlock; i += kBlock)
        WidenBlock(bytes + i, wide + i);
    // The last piece as a whole block too, where the room holds one: what it writes past
    // the line's end is written over by what follows.
    if (kBlock > 0 && i < length && m_bytes.size() - i >= kBlock && count >= kBlock) {
        WidenBlock(bytes + i, wide + i);
        i = length;
    }
    for (; i < length; ++i)
        wide[i] = wchar_t(bytes[i]);
    m_wideLength = length;
    return wide + length;
}

int CTextReader::ReadPlain(CFileStream& file, CLineText& line, int column, int charsPerLine,
                           int tabSize, size_t mostBytes) {
    if (m_aheadCount > 0 || column >= charsPerLine)
        return 0;
    const std::string_view ahead = file.Buffered();
    if (ahead.empty())
        return 0;
    const auto* begin = reinterpret_cast<const BYTE*>(ahead.data());
    const BYTE* end = begin + ahead.size();
    const BYTE* at = begin;
    int to = column;
    if (m_encoding != Encoding::Utf8) {
        const bool ansi = m_encoding == Encoding::Ansi;
        for (;;) {
            const size_t run = PlainRun(at, std::min(size_t(charsPerLine - to), size_t(end - at)),
                                        size_t(end - at), ansi);
            line.AppendBytes(reinterpret_cast<const char*>(at), run);
            at += run;
            to += int(run);
            if (at == end || to >= charsPerLine || *at != kTab)
                break;
            const int spaces = TabSpaces(to, tabSize);
            if (to + spaces >= charsPerLine)
                break; // the end of the line is ReadTextInto's to decide
            line.AppendSpaces(size_t(spaces));
            to += spaces;
            ++at;
        }
    } else {
        at = ReadUtf8Plain(line, at, end, to, charsPerLine, tabSize, mostBytes);
    }
    if (at == begin)
        return 0;
    file.Skip(size_t(at - begin));
    m_lastFromStream = at[-1];
    return to - column;
}

const BYTE* CTextReader::ReadUtf8Plain(CLineText& line, const BYTE* at, const BYTE* end,
                                       int& column, int charsPerLine, int tabSize,
                                       size_t mostBytes) {
    const size_t budget = Utf8Budget(line, column, charsPerLine, mostBytes);
    if (line.Decoded())
        return ReadUtf8Characters<true>(
            line, at, end, column, &column, charsPerLine, tabSize, mostBytes, at,
            line.WideRoom(size_t(charsPerLine - column) + kRoomBeyond), budget, 0);
    return ReadUtf8Characters<false>(line, at, end, column, &column, charsPerLine, tabSize,
                                     mostBytes, at, nullptr, budget, 0);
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
    // The line's bytes are built here and copied into its own string once, which keeps
    // its room when a line is read again; its characters are decoded into its own room.
    thread_local CLineText line;
    line.Clear(m_wideRoom);
    int16_t result = ReadTextInto(line, file, reader, charsPerLine, tabSize);
    m_text.assign(line.Bytes());
    m_utf8 = reader.GetEncoding() == CTextReader::Encoding::Utf8;
    m_wideLength = m_utf8 && line.Decoded() ? line.Wide().size() : 0;
    m_runs.clear();
    return result;
}

int16_t CPrintLine::ReadText(CFileStream& file, UINT number, int16_t charsPerLine,
                             int16_t tabSize) {
    CTextReader ansi(CTextReader::Encoding::Ansi);
    return ReadText(file, ansi, number, charsPerLine, tabSize);
}

int16_t CPrintLine::ReadHex(CFileStream& file, UINT number) {
    m_number = number;
    m_utf8 = false;
    m_wideLength = 0;
    m_runs.clear();
    std::string& text = m_text;
    text.assign(HexLineLength, ' ');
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
    if (count == 0) {
        text.clear();
        return EndOfFile;
    }
    return LineEnded;
}
