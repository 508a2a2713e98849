/*
 * Turns a driver's settings into a DEVMODE block and back, and works out the page they describe.
 * Settings start from the defaults, MergeDevMode lays the usable fields of a caller's block over
 * them, WriteDevMode puts them out again with the private part behind, and ComputePageGeometry
 * derives the sheet. A value that is out of range or not wholly inside the block is skipped, so
 * the setting held before stands.
 */
#include "platform/print/internal/DriverSettings.h"

#include "platform/print/internal/Paper.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Whether a field at this offset lies within the block's own dmSize.
template <typename T> bool WithinBlock(const DEVMODE& block, size_t offset) {
    // The whole field must fit, and a dmSize larger than our DEVMODE counts no further: two bytes
    // at offset 44 need a dmSize of at least 46.
    return offset + sizeof(T) <= std::min<size_t>(block.dmSize, sizeof(DEVMODE));
}

bool IsPaperCodeKnown(int16_t code) {
    CPaperSize paper;
    return code == 0 || code == DMPAPER_USER || FindPaperSize(code, &paper);
}

void SetDevice(CDriverSettings* settings, const char* device) {
    // Reads at most 31 characters, even of a name without a terminator; a null pointer gives an
    // empty name.
    settings->device = device ? std::string(device, strnlen(device, CCHDEVICENAME - 1)) : "";
}

} // namespace

CDriverSettings DefaultDriverSettings(const char* device) {
    CDriverSettings settings;
    SetDevice(&settings, device);
    CPaperSize paper = DefaultPaperSize();
    settings.paperSize = paper.code;
    // Only a paper without a code needs its sides stored; otherwise they stay 0 and the code's own
    // size applies. 210,000 micrometres become 2100 tenths of a millimetre.
    if (paper.code == DMPAPER_USER) {
        settings.paperWidth = int16_t(std::clamp(paper.width / 100, 1, 32767));
        settings.paperLength = int16_t(std::clamp(paper.length / 100, 1, 32767));
    }
    return settings;
}

void MergeDevMode(CDriverSettings* settings, const DEVMODE& block, DWORD fields, DWORD magic) {
    if (!WithinBlock<DWORD>(block, offsetof(DEVMODE, dmFields)))
        return;
    if ((fields & DM_ORIENTATION) &&
        WithinBlock<int16_t>(block, offsetof(DEVMODE, dmOrientation)) &&
        (block.dmOrientation == DMORIENT_PORTRAIT || block.dmOrientation == DMORIENT_LANDSCAPE))
        settings->orientation = block.dmOrientation;
    if ((fields & DM_PAPERSIZE) && WithinBlock<int16_t>(block, offsetof(DEVMODE, dmPaperSize)) &&
        IsPaperCodeKnown(block.dmPaperSize))
        settings->paperSize = block.dmPaperSize;
    // Zero is taken too: it clears an earlier custom length, so that the paper code's own applies
    // again.
    if ((fields & DM_PAPERLENGTH) &&
        WithinBlock<int16_t>(block, offsetof(DEVMODE, dmPaperLength)) && block.dmPaperLength >= 0)
        settings->paperLength = block.dmPaperLength;
    if ((fields & DM_PAPERWIDTH) && WithinBlock<int16_t>(block, offsetof(DEVMODE, dmPaperWidth)) &&
        block.dmPaperWidth >= 0)
        settings->paperWidth = block.dmPaperWidth;

    // A resolution asked for in the public part (the print setup's Options...).
    if ((fields & DM_PRINTQUALITY) &&
        WithinBlock<int16_t>(block, offsetof(DEVMODE, dmPrintQuality)) &&
        block.dmPrintQuality >= MIN_REQUESTED_RESOLUTION &&
        block.dmPrintQuality <= MAX_RESOLUTION) {
        // This resolution wins: returning here keeps the private part of the same block from
        // overwriting it.
        settings->resolution = block.dmPrintQuality;
        return;
    }

    // The private part only of a block of our own layout, from this driver.
    if (block.dmSize != sizeof(DEVMODE) || block.dmDriverExtra < sizeof(CDriverExtra))
        return;
    CDriverExtra extra;
    std::memcpy(&extra, reinterpret_cast<const char*>(&block) + sizeof(DEVMODE), sizeof extra);
    if (extra.magic != magic || extra.version != DRIVER_EXTRA_VERSION)
        return;
    if (extra.resolution >= MIN_REQUESTED_RESOLUTION && extra.resolution <= MAX_RESOLUTION)
        settings->resolution = extra.resolution;
}

void WriteDevMode(const CDriverSettings& settings, DWORD magic, DEVMODE* output) {
    DEVMODE mode{};
    std::memcpy(mode.dmDeviceName, settings.device.data(),
                std::min<size_t>(settings.device.size(), CCHDEVICENAME - 1));
    mode.dmSpecVersion = DM_SPECVERSION;
    mode.dmDriverVersion = DRIVER_VERSION;
    mode.dmSize = sizeof(DEVMODE);
    mode.dmDriverExtra = sizeof(CDriverExtra);
    mode.dmFields = DRIVER_FIELDS;
    mode.dmOrientation = settings.orientation;
    mode.dmPaperSize = settings.paperSize;
    mode.dmPaperLength = settings.paperLength;
    mode.dmPaperWidth = settings.paperWidth;
    mode.dmScale = 100;
    mode.dmCopies = 1;
    mode.dmColor = 1;  // monochrome
    mode.dmDuplex = 1; // simplex
    mode.dmPrintQuality = settings.resolution;
    mode.dmYResolution = settings.resolution;
    // DRIVER_FIELDS does not name the print quality, so a block merged back by its own dmFields
    // recovers its resolution from here.
    CDriverExtra extra{magic, DRIVER_EXTRA_VERSION, settings.resolution};
    std::memcpy(output, &mode, sizeof mode);
    std::memcpy(reinterpret_cast<char*>(output) + sizeof mode, &extra, sizeof extra);
}

CPageGeometry ComputePageGeometry(const CDriverSettings& settings) {
    CPaperSize paper;
    if (!FindPaperSize(settings.paperSize, &paper)) {
        // 0, DMPAPER_USER or a code we do not know: the size comes from the length and
        // width, the system's default paper filling in what they leave open.
        paper = DefaultPaperSize();
    }
    // Micrometres from here on.
    int64_t width = paper.width;
    int64_t length = paper.length;
    if (settings.paperWidth > 0)
        width = int64_t(std::max(settings.paperWidth, MIN_PAPER_SIDE)) * 100;
    if (settings.paperLength > 0)
        length = int64_t(std::max(settings.paperLength, MIN_PAPER_SIDE)) * 100;
    // Swapped after the custom sides are applied, so these describe the unturned sheet: 2100 by
    // 2970 in landscape is 297 mm wide and 210 mm high.
    if (settings.orientation == DMORIENT_LANDSCAPE)
        std::swap(width, length);

    int64_t resolution = std::clamp(settings.resolution, MIN_REQUESTED_RESOLUTION, MAX_RESOLUTION);
    const int64_t largest = std::max(width, length);
    // A side of 1.5 m at 600 units per inch would need 35,433 units, so the resolution drops to
    // 554, the highest that fits. The floor is 300, or the requested resolution when that is
    // lower, so a draft setting is never raised.
    if (largest * resolution / MICROMETRES_PER_INCH > 32767)
        resolution = std::max<int64_t>(std::min<int64_t>(resolution, MIN_RESOLUTION),
                                       32767 * MICROMETRES_PER_INCH / largest);
    // Cuts the sheet only where that floor kept the resolution too high: at 300, a side of
    // 3,276,700 micrometres becomes 2,774,272. Without it the int16_t conversions below would
    // overflow.
    const int64_t limit = 32767 * MICROMETRES_PER_INCH / resolution;
    width = std::min(width, limit);
    length = std::min(length, limit);

    CPageGeometry page;
    page.resolution = int16_t(resolution);
    page.width = int16_t(width * resolution / MICROMETRES_PER_INCH);
    page.height = int16_t(length * resolution / MICROMETRES_PER_INCH);
    // Device units are rounded down, millimetres to the nearest: 215,900 micrometres at 600 give
    // 5100 units, 216 mm and 612 points.
    page.widthMm = int16_t((width + 500) / 1000);
    page.heightMm = int16_t((length + 500) / 1000);
    page.widthPoints = double(width) * 72.0 / MICROMETRES_PER_INCH;
    page.heightPoints = double(length) * 72.0 / MICROMETRES_PER_INCH;
    return page;
}
