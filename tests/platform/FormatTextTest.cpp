/*
 * Checks that the printf-style formatter gives the same text whether its arguments arrive directly
 * or through a va_list, and that a longer result is cut to 255 characters.
 */
#include "platform/core/FormatText.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace {

// The attribute lets the compiler check the arguments against the format string, counting from 1.
std::string ThroughVaList(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string ThroughVaList(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}

TEST(FormatTextTest, FormatsLikePrintf) {
    EXPECT_EQ(FormatText("Page %d", 3), "Page 3");
    EXPECT_EQ(FormatText("Printed pages 1 - %d", 12), "Printed pages 1 - 12");
    EXPECT_EQ(FormatText("Invalid option: %s", "-x"), "Invalid option: -x");
    EXPECT_EQ(FormatText("%04d: ", 7), "0007: ");
    EXPECT_EQ(FormatText("%s", ""), "");
    EXPECT_EQ(ThroughVaList("Completed (%d pages)", 0), "Completed (0 pages)");
}

TEST(FormatTextTest, CutsTheResultAt255Characters) {
    // The lengths straddle the limit: 254 and 255 come back whole, 256 loses one character. The
    // leading 'a' shows that the cut is made at the end.
    for (size_t length : {254, 255, 256, 1000, 100000}) {
        std::string longText(length, 'x');
        longText[0] = 'a';
        std::string expected = longText.substr(0, length < 255 ? length : 255);
        EXPECT_EQ(FormatText("%s", longText.c_str()), expected) << length;
        EXPECT_EQ(ThroughVaList("%s", longText.c_str()), expected) << length;
    }
    EXPECT_EQ(FormatText("%300d", 5).size(), FormatTextLimit);
    EXPECT_EQ(FormatText("%300d", 5), std::string(255, ' '));
}

} // namespace
