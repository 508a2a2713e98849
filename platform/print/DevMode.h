// The printer driver's device-mode data: the DEVMODE structure in its Windows 3.1 layout
// (68 bytes, 16-bit integers, no padding), followed in a driver's block by dmDriverExtra
// bytes of the driver's own.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstddef>

// Fixes the byte layout and the numeric codes in which printer settings are passed as raw memory.
// In DEVMODE, each bit of dmFields marks a member that holds a meaningful value, and the
// orientation, duplex and paper codes are values for those members. The ExtDeviceMode flags say
// what a call does with such a block, while DEVNAMES carries the names that go with it.
constexpr int CCHDEVICENAME = 32;

struct DEVMODE {
    char dmDeviceName[CCHDEVICENAME];
    UINT dmSpecVersion;
    UINT dmDriverVersion;
    // The driver's own data starts dmSize bytes into the block, so a copy must take dmSize +
    // dmDriverExtra bytes: 68 + 100 = 168, not sizeof(DEVMODE).
    UINT dmSize;
    UINT dmDriverExtra;
    DWORD dmFields;
    int16_t dmOrientation;
    int16_t dmPaperSize;
    // Length and width are in tenths of a millimetre: A4 is 2970 by 2100.
    int16_t dmPaperLength;
    int16_t dmPaperWidth;
    int16_t dmScale;
    int16_t dmCopies;
    int16_t dmDefaultSource;
    int16_t dmPrintQuality;
    int16_t dmColor;
    int16_t dmDuplex;
    int16_t dmYResolution;
    int16_t dmTTOption;
};
static_assert(sizeof(DEVMODE) == 68);
static_assert(offsetof(DEVMODE, dmSize) == 36);
// The 32-byte name and four 2-byte integers end at 40, a multiple of 4, so dmFields needs no
// padding before it. A wider UINT would break this.
static_assert(offsetof(DEVMODE, dmFields) == 40);
static_assert(offsetof(DEVMODE, dmOrientation) == 44);

constexpr UINT DM_SPECVERSION = 0x030A;

// dmFields
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_SCALE = 0x00000010;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLOR = 0x00000800;
constexpr DWORD DM_DUPLEX = 0x00001000;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr DWORD DM_TTOPTION = 0x00004000;

// ExtDeviceMode modes
constexpr WORD DM_UPDATE = 1;
// These flags reuse the values of dmFields bits (DM_COPY and DM_PAPERSIZE are both 2), so the two
// sets must not be mixed.
constexpr WORD DM_COPY = 2;
constexpr WORD DM_PROMPT = 4;
constexpr WORD DM_MODIFY = 8;
// Modes combine with OR: DM_IN_BUFFER | DM_OUT_BUFFER is 8 | 2 = 10.
constexpr WORD DM_IN_BUFFER = DM_MODIFY;
constexpr WORD DM_IN_PROMPT = DM_PROMPT;
constexpr WORD DM_OUT_BUFFER = DM_COPY;
constexpr WORD DM_OUT_DEFAULT = DM_UPDATE;

constexpr int16_t DMORIENT_PORTRAIT = 1;
constexpr int16_t DMORIENT_LANDSCAPE = 2;

// dmDuplex
constexpr int16_t DMDUP_SIMPLEX = 1;
constexpr int16_t DMDUP_VERTICAL = 2;   // two-sided, turned on the long edge
constexpr int16_t DMDUP_HORIZONTAL = 3; // two-sided, turned on the short edge

// dmPaperSize
constexpr int16_t DMPAPER_LETTER = 1;
constexpr int16_t DMPAPER_LETTERSMALL = 2;
constexpr int16_t DMPAPER_TABLOID = 3;
constexpr int16_t DMPAPER_LEDGER = 4;
constexpr int16_t DMPAPER_LEGAL = 5;
constexpr int16_t DMPAPER_STATEMENT = 6;
constexpr int16_t DMPAPER_EXECUTIVE = 7;
constexpr int16_t DMPAPER_A3 = 8;
constexpr int16_t DMPAPER_A4 = 9;
constexpr int16_t DMPAPER_A4SMALL = 10;
constexpr int16_t DMPAPER_A5 = 11;
constexpr int16_t DMPAPER_B4 = 12;
constexpr int16_t DMPAPER_B5 = 13;
constexpr int16_t DMPAPER_FOLIO = 14;
constexpr int16_t DMPAPER_QUARTO = 15;
constexpr int16_t DMPAPER_10X14 = 16;
constexpr int16_t DMPAPER_11X17 = 17;
constexpr int16_t DMPAPER_NOTE = 18;
constexpr int16_t DMPAPER_ENV_9 = 19;
constexpr int16_t DMPAPER_ENV_10 = 20;
constexpr int16_t DMPAPER_ENV_11 = 21;
constexpr int16_t DMPAPER_ENV_12 = 22;
constexpr int16_t DMPAPER_ENV_14 = 23;
// The codes skip 24 to 26, so they cannot index a gapless table.
constexpr int16_t DMPAPER_ENV_DL = 27;
constexpr int16_t DMPAPER_ENV_C5 = 28;
constexpr int16_t DMPAPER_USER = 256;

// DEVNAMES, the printer names block of the print setup dialog.
struct DEVNAMES {
    // Offsets count from the start of this structure to NUL-terminated strings in the same block.
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};
static_assert(sizeof(DEVNAMES) == 8);
constexpr WORD DN_DEFAULTPRN = 0x0001;
