// Numbers as the PDF writer writes them: reals rounded half away from zero to a number of
// decimals, without trailing zeros, the same however they are asked for.
#include "platform/print/internal/PdfOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

// The text a real should become, worked out with the C library.
std::string Expected(double value, int decimals) {
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const long long rounded = std::llround(value * double(scale));
    const unsigned long long magnitude =
        rounded < 0 ? 0ull - (unsigned long long)rounded : (unsigned long long)rounded;
    char text[64];
    std::snprintf(text, sizeof text, "%s%llu", rounded < 0 ? "-" : "", magnitude / scale);
    std::string out = text;
    if (const unsigned long long fraction = magnitude % scale; fraction != 0) {
        std::snprintf(text, sizeof text, ".%0*llu", decimals, fraction);
        out += text;
        while (out.back() == '0')
            out.pop_back();
    }
    return out;
}

std::string Real(double value, int decimals) {
    std::string out = "x";
    pdf::AppendReal(out, value, decimals);
    return out.substr(1);
}

} // namespace

TEST(PdfNumbers, RealsAreRoundedHalfAwayFromZeroWithoutTrailingZeros) {
    struct CCase {
        double value;
        int decimals;
        const char* text;
    };
    const CCase cases[] = {
        {0, 3, "0"},
        {-0.0, 3, "0"},
        {-0.0004, 3, "0"},
        {0.0005, 3, "0.001"},
        {-0.0005, 3, "-0.001"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {1.25, 1, "1.3"},
        {6642.257, 3, "6642.257"},
        {100, 4, "100"},
        {120.58823529, 4, "120.5882"},
        {-9.866, 3, "-9.866"},
        {99.9996, 3, "100"},
        {1234567.891, 2, "1234567.89"},
        {0.1 + 0.2, 7, "0.3"},
        {12.5, -1, "13"},
        {1.123456789, 9, "1.1234568"}, // decimals kept within 0 to 7
    };
    for (const CCase& c : cases)
        EXPECT_EQ(Real(c.value, c.decimals), c.text) << c.value << " to " << c.decimals;
}

// Over values of every size the text is the C library's, and a number of thousandths is
// written as the real it stands for.
TEST(PdfNumbers, EveryWayOfWritingANumberAgrees) {
    std::mt19937_64 random(20261221);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 20000; ++i) {
        const double value = unit(random) * std::pow(10.0, double(i % 12));
        const int decimals = i % 8;
        ASSERT_EQ(Real(value, decimals), Expected(value, decimals)) << value << " " << decimals;
        const long long millis = (long long)(value * 1000);
        char text[32];
        char* const end = text + sizeof text;
        char* start = pdf::PutThousandths(millis, end);
        ASSERT_EQ(std::string(start, end), Real(double(millis) / 1000, 3)) << millis;
    }
}

TEST(PdfNumbers, RoundingIsTheLibrarysEvenAtTheEdges) {
    const double values[] = {
        0.49999999999999994, 0.5,    -0.5,    1.5,  -1.5,  2.5000000000000004, -2.5,
        4503599627370495.5,  4.5e15, -4.5e15, 1e18, -1e18, 123456.4999999,     1e-300};
    for (double value : values)
        EXPECT_EQ(pdf::RoundToInteger(value), std::llround(value)) << value;
}
