// CommDlgExtendedError: why the last common dialog (open file, Print Setup, font) returned
// FALSE; 0 after a cancel or a success.
#pragma once

#include "platform/core/WinTypes.h"

DWORD CommDlgExtendedError();

constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002; // no window system, or no name buffer
constexpr DWORD CDERR_NOTEMPLATE = 0x0003;
constexpr DWORD CDERR_MEMALLOCFAILURE = 0x0009;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD PDERR_RETDEFFAILURE = 0x1009;
constexpr DWORD CFERR_NOFONTS = 0x2001;
