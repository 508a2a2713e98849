// The system colours: the classic scheme's indices, their colours taken from the
// application's palette.
#pragma once

#include "platform/core/WinTypes.h"

// The palette switch in GetSysColor uses all of these as case labels, so the values must stay
// distinct; a duplicate would not compile.
constexpr int16_t COLOR_SCROLLBAR = 0;
constexpr int16_t COLOR_BACKGROUND = 1;
constexpr int16_t COLOR_ACTIVECAPTION = 2;
constexpr int16_t COLOR_INACTIVECAPTION = 3;
constexpr int16_t COLOR_MENU = 4;
constexpr int16_t COLOR_WINDOW = 5;
constexpr int16_t COLOR_WINDOWFRAME = 6;
constexpr int16_t COLOR_MENUTEXT = 7;
constexpr int16_t COLOR_WINDOWTEXT = 8;
constexpr int16_t COLOR_CAPTIONTEXT = 9;
constexpr int16_t COLOR_ACTIVEBORDER = 10;
constexpr int16_t COLOR_INACTIVEBORDER = 11;
constexpr int16_t COLOR_APPWORKSPACE = 12;
constexpr int16_t COLOR_HIGHLIGHT = 13;
constexpr int16_t COLOR_HIGHLIGHTTEXT = 14;
constexpr int16_t COLOR_BTNFACE = 15;
constexpr int16_t COLOR_BTNSHADOW = 16;
constexpr int16_t COLOR_GRAYTEXT = 17;
constexpr int16_t COLOR_BTNTEXT = 18;
constexpr int16_t COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int16_t COLOR_BTNHIGHLIGHT = 20;

// Can be called before the application object exists. An unknown index gives black, so the result
// does not tell it from a colour that really is black.
COLORREF GetSysColor(int16_t index);
