// Paper sizes of the printer drivers: the DMPAPER_ codes they know, with their sizes, and
// the system's default paper.
#pragma once

#include <cstdint>

// Sizes are kept in micrometres, which is exact for both the millimetre and the
// eighth-of-an-inch sizes.
constexpr int32_t MICROMETRES_PER_INCH = 25400;

struct CPaperSize {
    int16_t code = 0;   // a DMPAPER_ code, DMPAPER_USER for a size of its own
    int32_t width = 0;  // micrometres, portrait
    int32_t length = 0; // micrometres, portrait
};

// The size of a DMPAPER_ code; false for a code the drivers do not know (also for 0 and
// DMPAPER_USER, which carry no size of their own).
bool FindPaperSize(int16_t code, CPaperSize* paper);

// The system's default paper: libpaper's choice (PAPERSIZE, /etc/papersize), else the
// LC_PAPER locale's, else Letter. A size that is not one of the codes comes back as
// DMPAPER_USER with its width and length.
CPaperSize DefaultPaperSize();

// Every code FindPaperSize knows, ending with 0.
const int16_t* KnownPaperCodes();
