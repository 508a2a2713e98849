#include "platform/core/OemToAnsi.h"

#include <cstdint>
#include <cstring>

namespace {

// Code page 437 bytes 0x80-0xFF in Windows-1252. A character that Windows-1252 has maps
// to its own byte; one it lacks maps to the nearest plain sign: single lines of the box
// drawing to "-" and "|", double horizontal lines to "=", corners and junctions to "+",
// shades and blocks to "#", Greek letters to the Latin letter of the same sound or shape
// (beta to "ß", mu to "µ"), mathematical signs to the ASCII sign nearest in meaning.
// Bytes 0x00-0x7F are the same in both sets.
// clang-format off
constexpr unsigned char kOemHigh[] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7,  // 80: Ç ü é â ä à å ç
    0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 88: ê ë è ï î ì Ä Å
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9,  // 90: É æ Æ ô ö ò û ù
    0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 'P',  0x83,  // 98: ÿ Ö Ü ¢ £ ¥, peseta, ƒ
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA,  // A0: á í ó ú ñ Ñ ª º
    0xBF, 0xAC, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // A8: ¿, reversed not, ¬ ½ ¼ ¡ « »
    '#',  '#',  '#',  '|',  '+',  '+',  '+',  '+',   // B0: three shades, vertical, junctions
    '+',  '+',  '|',  '+',  '+',  '+',  '+',  '+',   // B8: junctions, double vertical, corners
    '+',  '+',  '+',  '+',  '-',  '+',  '+',  '+',   // C0: corner, junctions, horizontal, cross
    '+',  '+',  '+',  '+',  '+',  '=',  '+',  '+',   // C8: corners, junctions, double horizontal
    '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',   // D0: junctions and corners
    '+',  '+',  '+',  '#',  '#',  '#',  '#',  '#',   // D8: cross, corners, full and half blocks
    'a',  0xDF, 'G',  'p',  'S',  's',  0xB5, 't',   // E0: alpha beta Gamma pi Sigma sigma mu tau
    'F',  'T',  'O',  'd',  '8',  'f',  'e',  'n',   // E8: Phi Theta Omega delta infinity phi
                                                     //     epsilon intersection
    '=',  0xB1, '>',  '<',  '(',  ')',  0xF7, '~',   // F0: identical ± >= <= integral halves
                                                     //     ÷ almost-equal
    0xB0, 0xB7, 0xB7, 'v',  'n',  0xB2, '#',  0xA0,  // F8: ° bullet · root ⁿ ² square nbsp
};
// clang-format on
static_assert(sizeof kOemHigh == 128, "one entry for each byte from 0x80");

char Translate(char oem) {
    auto byte = static_cast<unsigned char>(oem);
    if (byte < 0x80)
        return oem;
    return static_cast<char>(kOemHigh[byte - 0x80]);
}

} // namespace

void OemToAnsi(const char* source, char* dest) {
    if (!source || !dest)
        return;
    // Byte by byte from the front, so translating in place is safe.
    do {
        *dest++ = Translate(*source);
    } while (*source++ != '\0');
}

void OemToAnsiBuff(const char* source, char* dest, size_t length) {
    if (!source || !dest)
        return;
    // Text is mostly ASCII, the same in both sets: eight bytes of it at a time are taken
    // as they are (each word read before it is written, so in place is still safe).
    constexpr uint64_t HIGH_BITS = 0x8080808080808080ull;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= length; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, source + i, sizeof word);
        if ((word & HIGH_BITS) == 0) {
            if (dest != source)
                std::memcpy(dest + i, &word, sizeof word);
            continue;
        }
        for (size_t k = i; k < i + sizeof(uint64_t); ++k)
            dest[k] = Translate(source[k]);
    }
    for (; i < length; ++i)
        dest[i] = Translate(source[i]);
}
