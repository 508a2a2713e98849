/*
 * Multiplies and divides 16-bit numbers through a 32-bit product, with -1 for a zero denominator.
 */
#include "platform/core/WinTypes.h"

int16_t MulDiv(int16_t number, int16_t numerator, int16_t denominator) {
    if (denominator == 0)
        return -1;
    int32_t product = int32_t(number) * int32_t(numerator);
    // Round half away from zero, as the platform does.
    int32_t half = (denominator < 0 ? -denominator : denominator) / 2;
    bool negative = (product < 0) != (denominator < 0);
    // MulDiv(-5, 1, 2) has magnitude 5 + 1 = 6, quotient 3 and result -3.
    int32_t magnitude = (product < 0 ? -product : product) + half;
    int32_t quotient = magnitude / (denominator < 0 ? -denominator : denominator);
    return int16_t(negative ? -quotient : quotient);
}
