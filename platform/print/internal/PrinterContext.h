// What every printer context does alike, whatever writes its documents: the metrics of
// its sheet, and with a line of text, the logical font realized, the run placed in its
// rectangle and the ink it puts down.
#pragma once

#include "platform/print/DeviceContext.h"
#include "platform/print/internal/DriverSettings.h"
#include "platform/print/internal/OutputSink.h"
#include "platform/print/internal/PageInk.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

class CPrinterFont;

// Opens a document of the name DOCINFO gives in the sink (its output name is not used:
// where documents go is the port's business). Positive on success, else the sink's
// printing error code.
int16_t OpenPrinterDocument(COutputSink& sink, const DOCINFO& info, std::string* name);

// The character a reader copies for one drawn: control characters (and values that are
// no character) are drawn as spaces and copy out as spaces.
inline char32_t CopiedCharacter(char32_t c) {
    if (c - 0x20 < 0x7F - 0x20) [[likely]] // printable ASCII
        return c;
    const bool control =
        c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000);
    return control ? U' ' : c;
}

// GetDeviceCaps of a printer context on that sheet.
int16_t PrinterDeviceCaps(const CPageGeometry& page, int16_t index);

// The font a printer context draws in before any is selected: Courier New at 10 points.
LOGFONT InitialPrinterFont(int16_t unitsPerInch);

// The font's realization for a context of that resolution, made on first use and kept in
// the font object, and shared with the other font objects of the same logical font; null
// when no face can be had for it.
CPrinterFont* RealizePrinterFont(CFontObject* font, int16_t unitsPerInch);

// Where a run of that width starts and where its baseline lies, aligned in rect as format
// says (left, centred or right; top, or vertically centred or at the bottom on one line).
struct CRunPlace {
    double x = 0;
    double top = 0;
    double baseline = 0;
};
CRunPlace PlaceRun(const CPrinterFont& font, double width, const RECT& rect, UINT format);

// Where a run of ANSI text puts ink: the union of its glyphs' boxes; false when it has
// none.
bool RunInk(const CPrinterFont& font, const char* text, size_t length, double x, double baseline,
            CInkBox* ink);

// Whether the box lies on a page of that size in device units.
bool IsOnPage(const CInkBox& box, double width, double height);
