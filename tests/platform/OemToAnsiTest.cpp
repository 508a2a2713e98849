/*
 * Checks the OEM to ANSI translation byte by byte and over whole buffers. Single bytes go through
 * a helper that makes a one-character string, so the table tests exercise the NUL-terminated
 * variant. The later tests cover what a table cannot show: working in place or into a second
 * buffer, where writing stops, and the counted variant, which takes a length and does not end at a
 * NUL.
 */
#include "platform/core/OemToAnsi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Source and destination are the same two-byte string. Zero cannot be tested this way, because it
// would be the terminator itself.
unsigned char Translated(unsigned char oem) {
    char text[2] = {char(oem), '\0'};
    OemToAnsi(text, text);
    return static_cast<unsigned char>(text[0]);
}

TEST(OemToAnsiTest, TranslatesCodePage437ToWindows1252) {
    struct Case {
        unsigned char oem;
        unsigned char ansi;
        const char* name;
    };
    const Case cases[] = {
        {0x82, 0xE9, "e acute"},
        {0x81, 0xFC, "u diaeresis"},
        {0x9C, 0xA3, "pound"},
        {0x80, 0xC7, "C cedilla"},
        {0x9A, 0xDC, "U diaeresis"},
        {0xA4, 0xF1, "n tilde"},
        {0x9F, 0x83, "florin"},
        {0xE1, 0xDF, "sharp s/beta"},
        {0xE6, 0xB5, "micro"},
        {0xF8, 0xB0, "degree"},
        {0xFD, 0xB2, "superscript 2"},
        {0xFF, 0xA0, "nbsp"},
        {0xC4, '-', "box horizontal"},
        {0xB3, '|', "box vertical"},
        {0xDA, '+', "box corner"},
        {0xC5, '+', "box cross"},
        {0xCD, '=', "double horizontal"},
        {0xBA, '|', "double vertical"},
        {0xB1, '#', "medium shade"},
        {0xDB, '#', "full block"},
        {0xE0, 'a', "alpha"},
        {0xF1, 0xB1, "plus-minus"},
        {0xF6, 0xF7, "division"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Translated(c.oem), c.ansi) << c.name;
}

TEST(OemToAnsiTest, KeepsAsciiAndMapsEveryHighByteToAPrintableOne) {
    for (int byte = 1; byte < 0x80; ++byte)
        EXPECT_EQ(Translated((unsigned char)byte), byte);
    // The counter is an int because an unsigned char is always <= 0xFF, so such a loop would never
    // end.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        unsigned char ansi = Translated((unsigned char)byte);
        EXPECT_GE(ansi, 0x20) << std::hex << byte;
        EXPECT_NE(ansi, 0x7F) << std::hex << byte;
        // Codes Windows-1252 leaves undefined would print as nothing.
        for (unsigned char undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
            EXPECT_NE(ansi, undefined) << std::hex << byte;
    }
}

TEST(OemToAnsiTest, TranslatesInPlaceOrIntoAnotherBuffer) {
    // The literal is split before the 5, since a hex escape takes in every hex digit that follows
    // and \x9c5 would be one escape.
    char text[] = "caf\x82 \xc4\xc4 \x9c"
                  "5";
    OemToAnsi(text, text);
    EXPECT_EQ(std::string(text), "caf\xe9 -- \xa3"
                                 "5");

    const char source[] = "\x81\x82";
    // Two characters and the NUL fill dest[0] to dest[2], so dest[3] is the first byte that must
    // keep its x.
    char dest[8] = "xxxxxxx";
    OemToAnsi(source, dest);
    EXPECT_EQ(std::string(dest), "\xfc\xe9");
    EXPECT_EQ(dest[3], 'x') << "nothing written after the NUL";
}

TEST(OemToAnsiTest, BufferVariantTranslatesPastNulBytes) {
    // The explicit length keeps the bytes after the embedded NUL; without it the string would end
    // after the first character.
    std::string text("\x82\0\x82z", 4);
    OemToAnsiBuff(text.data(), text.data(), text.size());
    EXPECT_EQ(text, std::string("\xe9\0\xe9z", 4));
}

// Long buffers go eight ASCII bytes at a time: a high byte anywhere among them, near
// either end or in the tail, is still translated, in place and into another buffer.
TEST(OemToAnsiTest, BufferVariantTranslatesHighBytesAnywhereInALongBuffer) {
    for (size_t length : {7u, 8u, 9u, 16u, 23u, 40u}) {
        for (size_t at = 0; at < length; ++at) {
            std::string source(length, 'a');
            // Neighbouring letters differ, and so do letters eight apart, so a byte or block
            // copied to the wrong place fails the comparison.
            for (size_t i = 0; i < length; ++i)
                source[i] = char('a' + i % 26);
            source[at] = '\x82';
            std::string expected = source;
            expected[at] = '\xe9';
            std::string inPlace = source;
            OemToAnsiBuff(inPlace.data(), inPlace.data(), inPlace.size());
            EXPECT_EQ(inPlace, expected) << length << " " << at;
            std::string copied(length, 'x');
            OemToAnsiBuff(source.data(), copied.data(), source.size());
            EXPECT_EQ(copied, expected) << length << " " << at;
        }
    }
}

} // namespace
