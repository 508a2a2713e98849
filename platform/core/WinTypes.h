// Basic types of the desktop platform the program is written against.
//
// Widths are behaviour: the program's 16-bit values stay 16-bit. Message parameters and
// item data are pointer-sized so that they can carry pointers on a 64-bit system.
#pragma once

#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using UINT = uint16_t;
using BOOL = int16_t;
using COLORREF = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// A window; defined by the window layer (platform/ui/Window.h).
class CPlatformWindow;
using HWND = CPlatformWindow*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// The colour value 0x00bbggrr.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return BYTE(c);
}
constexpr BYTE GetGValue(COLORREF c) {
    return BYTE(c >> 8);
}
constexpr BYTE GetBValue(COLORREF c) {
    return BYTE(c >> 16);
}

// Multiplies two 16-bit values into 32 bits and divides by a third, rounding to the
// nearest whole number; -1 when the divisor is 0.
int16_t MulDiv(int16_t number, int16_t numerator, int16_t denominator);

// A value held to the signed 16-bit range, as device and screen measures are.
constexpr int16_t ClampToInt16(long long value) {
    return int16_t(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}
