// Text in Unicode: the ANSI character set (Windows-1252), UTF-8, and how many columns a
// character takes on a fixed-pitch line.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode character of an ANSI byte. The five codes 1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) come back as the control characters of the same value, as the
// platform's own conversion does.
char16_t AnsiCharToUnicode(BYTE c);

// Writes the UTF-8 form of a character (at most U+10FFFF); returns its length (1 to 4).
int EncodeUtf8(char32_t c, char* out);
// Appends the UTF-8 form of the ANSI byte's character.
void AppendAnsiAsUtf8(BYTE c, std::string& out);

// How many bytes a well-formed UTF-8 sequence that starts with lead holds, and which
// values its second byte may take (that rules out overlong forms, surrogates and values
// past U+10FFFF); 0 for a byte no sequence of two or more bytes starts with.
int Utf8SequenceLength(BYTE lead, BYTE* secondLow, BYTE* secondHigh);
// The character of the well-formed sequence of length bytes at bytes (as checked with
// Utf8SequenceLength).
char32_t DecodeUtf8Sequence(const BYTE* bytes, int length);

// Checks and decodes in one pass the sequence of two or more bytes that starts at bytes,
// of which available bytes may be read: its length, with its character in *c, or 0 when
// no well-formed sequence starts there (an ASCII byte, a stray or cut-short sequence).
inline int DecodeUtf8(const BYTE* bytes, size_t available, char32_t* c) {
    const BYTE lead = bytes[0];
    if (lead < 0xC2 || lead > 0xF4 || available < 2)
        return 0;
    const unsigned b1 = bytes[1];
    if (lead < 0xE0) {
        if ((b1 & 0xC0) != 0x80)
            return 0;
        *c = char32_t((lead & 0x1Fu) << 6 | (b1 & 0x3Fu));
        return 2;
    }
    // The second byte's range rules out overlong forms, surrogates and values past
    // U+10FFFF.
    const unsigned low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (b1 < low || b1 > high || available < 3 || (bytes[2] & 0xC0) != 0x80)
        return 0;
    const unsigned b2 = bytes[2];
    if (lead < 0xF0) {
        *c = char32_t((lead & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu));
        return 3;
    }
    if (available < 4 || (bytes[3] & 0xC0) != 0x80)
        return 0;
    *c = char32_t((lead & 0x07u) << 18 | (b1 & 0x3Fu) << 12 | (b2 & 0x3Fu) << 6 |
                  (bytes[3] & 0x3Fu));
    return 4;
}

// Well-formed UTF-8 from start to end.
bool IsValidUtf8(std::string_view text);

// The longest prefix of text of at most limit bytes that does not cut a UTF-8 sequence.
size_t Utf8PrefixLength(std::string_view text, size_t limit);

// The ASCII control codes 0x00-0x1F and DEL.
inline bool IsAsciiControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}
// Control characters of Unicode: C0, DEL and C1 (0x80-0x9F).
inline bool IsControlCharacter(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// Columns of a fixed-pitch line that a character takes: 2 for an East Asian wide or
// full-width character, 0 for a combining mark (and other characters of no width, such as
// the zero-width space), 1 for everything else, control characters included.
int CharColumns(char32_t c);
// CharColumns of each character of the Basic Multilingual Plane (U+0000 to U+FFFF),
// indexed by the character: for a reader that looks up many.
const int8_t* BmpCharColumns();

// Text for drawing in Unicode: UTF-8 decoded, where a byte that is not part of a
// well-formed sequence stands for its ANSI character, so that nothing is lost.
std::wstring Utf8ToWide(std::string_view text);
// The same into a buffer kept by the caller, so that a line costs no allocation.
void Utf8ToWide(std::string_view text, std::wstring& out);

// A name (a file, document or job name) as UTF-8 text on one line: taken as it is when it
// is well-formed UTF-8, else as ANSI text; control characters become spaces.
std::string NameAsPlainUtf8(std::string_view name);

// Text for one line of a terminal, where nothing in it may act as a command or break the
// line: control characters (C0, DEL, C1) and the bidirectional formatting characters are
// written as escapes ("\x1b", "\u202e"), and so is every byte that is not part of
// well-formed UTF-8 ("\xff"). Everything else stays as it is.
std::string EscapedForTerminal(std::string_view text);
