/*
 * Converts single-byte text to UTF-8 without keeping state between calls. NameAsPlainUtf8 joins
 * the parts: the validity check decides whether a name's bytes are kept or each goes through
 * AnsiCharToUnicode and then EncodeUtf8.
 */
#include "platform/print/internal/AnsiCharset.h"

namespace {

// 0x80 to 0x9F; the rest of the set is ISO 8859-1.
const char16_t g_upperControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t AnsiCharToUnicode(BYTE c) {
    if (c >= 0x80 && c < 0xA0)
        return g_upperControls[c - 0x80];
    return char16_t(c);
}

int EncodeUtf8(char16_t c, char* out) {
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    // Two bytes carry 5 and 6 bits: 0xE9 gives 0xC3 0xA9.
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = char(0xE0 | (c >> 12));
    out[1] = char(0x80 | ((c >> 6) & 0x3F));
    out[2] = char(0x80 | (c & 0x3F));
    return 3;
}

bool IsValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // 0xF8 and above.
        const size_t length = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        // Refusing a sequence cut off by the end keeps the loop below inside the text.
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
    return true;
}

std::string NameAsPlainUtf8(const std::string& name) {
    std::string plain;
    if (IsValidUtf8(name)) {
        // Bytes of multi-byte sequences are all 0x80 or above, so replacing single bytes cannot
        // split a character.
        for (char c : name)
            plain += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
        return plain;
    }
    for (char c : name) {
        char16_t character = AnsiCharToUnicode(static_cast<unsigned char>(c));
        // Undefined codes such as 0x81 arrive as control characters and become spaces here.
        if (character < 0x20 || (character >= 0x7F && character < 0xA0))
            character = u' ';
        char utf8[4];
        plain.append(utf8, size_t(EncodeUtf8(character, utf8)));
    }
    return plain;
}
