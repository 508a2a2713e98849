/*
 * Converts text between Windows-1252, UTF-8 and wide characters, and tells how many fixed-pitch
 * columns a character takes. The functions that walk a whole string as UTF-8 handle an ASCII byte
 * directly and pass other bytes to DecodeUtf8; a result of 0 makes IsValidUtf8 give up, while the
 * converting ones deal with that single byte and try again at the next. Column widths come from
 * utf8proc, through a table that is built on first use and only read afterwards.
 */
#include "platform/core/Unicode.h"

#include <utf8proc.h>

// Utf8ToWide casts each character to one wchar_t; 16 bits would cut U+1F600 to U+F600.
static_assert(sizeof(wchar_t) == 4, "wide text holds one Unicode character per wchar_t");

namespace {

// 0x80 to 0x9F; the rest of the set is ISO 8859-1.
const char16_t g_upperControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsContinuation(BYTE c) {
    return (c & 0xC0) == 0x80;
}

// Columns of every character of the Basic Multilingual Plane, where nearly all text lies,
// worked out once: a lookup costs far less than asking utf8proc each time.
struct CBmpColumns {
    int8_t columns[0x10000];
};

int ColumnsFromUtf8proc(char32_t c) {
    const int width = utf8proc_charwidth(utf8proc_int32_t(c));
    // A negative width counts as one column, so that sums of columns never go backwards.
    return width < 0 ? 1 : width;
}

const CBmpColumns& BmpColumns() {
    // A function-local static is initialised once even when several threads arrive together, and
    // it lives until the program ends, so the pointer BmpCharColumns hands out stays valid.
    static const CBmpColumns table = [] {
        CBmpColumns made{};
        // The 0xA0 bound has to match the one in CharColumns, or the table and the function would
        // disagree on control characters.
        for (char32_t c = 0; c < 0x10000; ++c)
            made.columns[c] = int8_t(c < 0xA0 ? 1 : ColumnsFromUtf8proc(c));
        return made;
    }();
    return table;
}

} // namespace

char16_t AnsiCharToUnicode(BYTE c) {
    // Byte 0x80 takes entry 0, U+20AC; byte 0xE9 lies outside the range and is already its own
    // character, U+00E9.
    if (c >= 0x80 && c < 0xA0)
        return g_upperControls[c - 0x80];
    return char16_t(c);
}

// Writes no terminating NUL, and out needs room for four bytes. U+20AC takes the three-byte branch
// and becomes E2 82 AC.
int EncodeUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

void AppendAnsiAsUtf8(BYTE c, std::string& out) {
    char utf8[4];
    out.append(utf8, size_t(EncodeUtf8(AnsiCharToUnicode(c), utf8)));
}

int Utf8SequenceLength(BYTE lead, BYTE* secondLow, BYTE* secondHigh) {
    *secondLow = 0x80;
    *secondHigh = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0)
            *secondLow = 0xA0; // below: overlong
        else if (lead == 0xED)
            *secondHigh = 0x9F; // above: surrogates
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0)
            *secondLow = 0x90; // below: overlong
        else if (lead == 0xF4)
            *secondHigh = 0x8F; // above: past U+10FFFF
        return 4;
    }
    return 0;
}

char32_t DecodeUtf8Sequence(const BYTE* bytes, int length) {
    // The mask keeps the lead byte's payload: 0x1F for length 2, 0x0F for 3, 0x07 for 4. Each
    // further byte then adds six bits.
    char32_t c = bytes[0] & (0x7F >> length);
    for (int k = 1; k < length; ++k)
        c = (c << 6) | (bytes[k] & 0x3F);
    return c;
}

bool IsValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
    for (size_t i = 0; i < text.size();) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t c = 0;
        // Passing the bytes that remain makes a sequence cut short at the end return 0 instead of
        // being read past the text.
        const int length = DecodeUtf8(bytes + i, text.size() - i, &c);
        if (length == 0)
            return false;
        i += size_t(length);
    }
    return true;
}

size_t Utf8PrefixLength(std::string_view text, size_t limit) {
    if (text.size() <= limit)
        return text.size();
    size_t length = limit;
    // text[length] is the first byte left out; if it is a continuation byte, the cut falls inside
    // a sequence. For 61 E2 82 AC with limit 3 the loop steps back over AC and 82, stops at E2 and
    // returns 1.
    while (length > 0 && IsContinuation(BYTE(text[length])))
        --length;
    return length;
}

int CharColumns(char32_t c) {
    // Control characters keep the column each byte of an ANSI file has always had.
    if (c < 0xA0)
        return 1;
    if (c < 0x10000)
        return BmpColumns().columns[c];
    return ColumnsFromUtf8proc(c);
}

const int8_t* BmpCharColumns() {
    return BmpColumns().columns;
}

void Utf8ToWide(std::string_view text, std::wstring& out) {
    // No more characters than bytes: written in place, then cut to what was written.
    out.resize(text.size());
    wchar_t* wide = out.data();
    const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
    size_t n = 0;
    for (size_t i = 0; i < text.size();) {
        const BYTE lead = bytes[i];
        if (lead < 0x80) {
            wide[n++] = wchar_t(lead);
            ++i;
            continue;
        }
        char32_t c = 0;
        const int length = DecodeUtf8(bytes + i, text.size() - i, &c);
        if (length == 0) {
            // Only the lead byte is consumed, so the bytes after it get their own chance to start
            // a sequence.
            wide[n++] = wchar_t(AnsiCharToUnicode(lead));
            ++i;
            continue;
        }
        wide[n++] = wchar_t(c);
        i += size_t(length);
    }
    out.resize(n);
}

std::wstring Utf8ToWide(std::string_view text) {
    std::wstring wide;
    Utf8ToWide(text, wide);
    return wide;
}

std::string NameAsPlainUtf8(std::string_view name) {
    std::string plain;
    // The choice is made for the whole name, unlike in Utf8ToWide: one malformed byte makes every
    // byte count as ANSI, so a C3 A9 elsewhere in the name comes out as two characters.
    if (IsValidUtf8(name)) {
        for (char c : name)
            plain += IsAsciiControl(static_cast<unsigned char>(c)) ? ' ' : c;
        return plain;
    }
    for (char c : name) {
        char16_t character = AnsiCharToUnicode(static_cast<unsigned char>(c));
        // Catches the undefined 1252 codes too, since AnsiCharToUnicode returns 0x81, for one, as
        // a C1 control.
        if (IsControlCharacter(character))
            character = u' ';
        char utf8[4];
        plain.append(utf8, size_t(EncodeUtf8(character, utf8)));
    }
    return plain;
}

namespace {

// The characters that reorder text around them on a terminal that applies the
// bidirectional algorithm: marks, embeddings, overrides and isolates.
bool IsBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

void AppendHexEscape(const char* prefix, unsigned value, int digits, std::string& out) {
    static const char hex[] = "0123456789abcdef";
    out += prefix;
    // Highest digit first: 0x1B with two digits uses shifts 4 and 0 and gives "1b". Bits above the
    // requested digits are dropped.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += hex[(value >> shift) & 0xF];
}

} // namespace

std::string EscapedForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const BYTE lead = bytes[i];
        if (lead < 0x80) {
            if (IsAsciiControl(lead))
                AppendHexEscape("\\x", lead, 2, out);
            else
                out += char(lead);
            ++i;
            continue;
        }
        char32_t c = 0;
        const int length = DecodeUtf8(bytes + i, text.size() - i, &c);
        if (length == 0) {
            // One byte is escaped at a time, so a cut-short E2 82 becomes "\xe2\x82".
            AppendHexEscape("\\x", lead, 2, out);
            ++i;
            continue;
        }
        // Four digits are enough, because the highest character escaped here is U+2069.
        if (IsControlCharacter(c) || IsBidiControl(c))
            AppendHexEscape("\\u", unsigned(c), 4, out);
        else
            out.append(text.substr(i, size_t(length)));
        i += size_t(length);
    }
    return out;
}
