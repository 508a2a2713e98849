/*
 * Checks UTF-8 validation, column widths, and conversion to wide text, to printable names and from
 * single code points. The common thread is what happens to bytes that are not well-formed UTF-8:
 * validation rejects them, while the conversions read each one as a Windows-1252 character. The
 * tests share no state and can run in any order.
 */
#include "platform/core/Unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UnicodeTest, WellFormedUtf8AsTheStandardDefinesIt) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"plain ASCII", true},
        {"café Grüße — 5 € 漢字 😀", true},
        {"caf\xE9", false},          // Windows-1252
        {"\xC3", false},             // cut short
        {"\xC3(", false},            // no continuation
        {"\xC0\xAF", false},         // overlong slash
        {"\xE0\x80\xAF", false},     // overlong, three bytes
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\xF0\x9F\x98", false},     // four-byte sequence cut short
        {"\x80", false},             // a continuation on its own
    };
    for (const auto& c : cases) {
        // Names the failing case in the output, with bytes that are not printable shown as
        // escapes.
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(IsValidUtf8(c.text), c.valid);
    }
}

// Widths are 0, 1 or 2: combining marks take no column and East Asian wide characters take two.
TEST(UnicodeTest, ColumnsOfCharacters) {
    EXPECT_EQ(CharColumns(U'a'), 1);
    EXPECT_EQ(CharColumns(U'\t'), 1) << "control characters keep their column";
    EXPECT_EQ(CharColumns(0x85), 1);
    EXPECT_EQ(CharColumns(U'é'), 1);
    EXPECT_EQ(CharColumns(U'Ω'), 1);
    EXPECT_EQ(CharColumns(U'Ж'), 1);
    EXPECT_EQ(CharColumns(U'€'), 1);
    EXPECT_EQ(CharColumns(U'漢'), 2);
    EXPECT_EQ(CharColumns(U'あ'), 2);
    EXPECT_EQ(CharColumns(U'Ａ'), 2) << "full-width Latin";
    EXPECT_EQ(CharColumns(U'ｱ'), 1) << "half-width katakana";
    EXPECT_EQ(CharColumns(0x0301), 0) << "combining acute accent";
    EXPECT_EQ(CharColumns(0x200B), 0) << "zero-width space";
}

// E2 82 is the start of a three-byte sequence that never ends, so each byte is converted by
// itself, to U+00E2 and U+201A. The narrow literal is split after E9 because the following b would
// otherwise be read as another hex digit.
TEST(UnicodeTest, WideTextKeepsEveryByte) {
    EXPECT_EQ(Utf8ToWide("Grüße 漢 😀"), L"Grüße 漢 😀");
    // A byte outside a well-formed sequence stands for its ANSI character.
    EXPECT_EQ(Utf8ToWide("a\xE9"
                         "b\x80\xE2\x82"),
              L"a\u00E9b\u20AC\u00E2\u201A");
    // The explicit length keeps the leading null, at which a plain literal would end.
    EXPECT_EQ(Utf8ToWide(std::string("\0x", 2)), std::wstring(L"\0x", 2));
}

TEST(UnicodeTest, NamesAsPlainUtf8) {
    EXPECT_EQ(NameAsPlainUtf8("café.txt"), "café.txt");
    EXPECT_EQ(NameAsPlainUtf8("caf\xE9.txt"), "café.txt");
    EXPECT_EQ(NameAsPlainUtf8("\x80 5.txt"), "€ 5.txt");
    // Each control character, DEL included, becomes one space, even at the end of the name.
    EXPECT_EQ(NameAsPlainUtf8("a\nb\tc\x7F"), "a b c ");
    EXPECT_EQ(NameAsPlainUtf8("bad\xC0\xAF"), "badÀ¯") << "an overlong form is not UTF-8";
}

TEST(UnicodeTest, EncodesEveryPlane) {
    // Four bytes are the longest UTF-8 form. The returned count, 1 to 4 in the cases below, sets
    // the string's length, so no terminator is needed.
    char out[4];
    EXPECT_EQ(std::string(out, size_t(EncodeUtf8(U'A', out))), "A");
    EXPECT_EQ(std::string(out, size_t(EncodeUtf8(U'é', out))), "é");
    EXPECT_EQ(std::string(out, size_t(EncodeUtf8(U'€', out))), "€");
    EXPECT_EQ(std::string(out, size_t(EncodeUtf8(U'😀', out))), "😀");
}

} // namespace
