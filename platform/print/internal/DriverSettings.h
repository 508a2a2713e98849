// The settings a printer driver keeps for a device and carries in its DEVMODE block:
// orientation, paper and resolution, and the page they make.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/print/DevMode.h"

#include <string>

// The driver-private bytes that follow the DEVMODE in a driver's block.
struct CDriverExtra {
    DWORD magic; // which driver the block belongs to
    WORD version;
    int16_t resolution; // device units per inch, both ways
};
static_assert(sizeof(CDriverExtra) == 8);

constexpr WORD DRIVER_EXTRA_VERSION = 1;
constexpr UINT DRIVER_VERSION = 0x0100;
constexpr UINT DEVMODE_BLOCK_SIZE = sizeof(DEVMODE) + sizeof(CDriverExtra);
// The fields a block from these drivers honours.
constexpr DWORD DRIVER_FIELDS = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;

constexpr int16_t DEFAULT_RESOLUTION = 600;
// The lowest resolution the driver lowers to by itself for a large sheet; a lower one is
// taken only when a block asks for it (a draft setting, down to MIN_REQUESTED_RESOLUTION).
constexpr int16_t MIN_RESOLUTION = 300;
constexpr int16_t MIN_REQUESTED_RESOLUTION = 72;
constexpr int16_t MAX_RESOLUTION = 2400;
// Custom paper sides, in tenths of a millimetre.
constexpr int16_t MIN_PAPER_SIDE = 100;

struct CDriverSettings {
    std::string device; // at most 31 characters, as in dmDeviceName
    int16_t orientation = DMORIENT_PORTRAIT;
    int16_t paperSize = DMPAPER_LETTER; // a known code, or 0 / DMPAPER_USER for a custom size
    int16_t paperLength = 0;            // tenths of a millimetre; 0: the paper code's own
    int16_t paperWidth = 0;
    int16_t resolution = DEFAULT_RESOLUTION;
};

// The settings of a device nobody has changed: portrait, the system's default paper, the
// default resolution.
CDriverSettings DefaultDriverSettings(const char* device);

// Takes over from block the public fields named in fields that hold sensible values, and
// the resolution when the private part is the one of the driver with this magic. Reads
// nothing past the block's dmSize + dmDriverExtra.
void MergeDevMode(CDriverSettings* settings, const DEVMODE& block, DWORD fields, DWORD magic);

// Writes DEVMODE_BLOCK_SIZE bytes: the DEVMODE and the private part.
void WriteDevMode(const CDriverSettings& settings, DWORD magic, DEVMODE* output);

// The sheet in device units. Every value fits a signed 16-bit number: a sheet too large
// for the resolution lowers the resolution (down to MIN_RESOLUTION), and a sheet too large
// even for that is cut to the largest that fits.
struct CPageGeometry {
    int16_t resolution = DEFAULT_RESOLUTION;
    int16_t width = 0; // device units, as oriented
    int16_t height = 0;
    int16_t widthMm = 0;
    int16_t heightMm = 0;
    double widthPoints = 0; // the sheet for the output surface, 1/72 inch
    double heightPoints = 0;

    bool operator==(const CPageGeometry&) const = default;
};

CPageGeometry ComputePageGeometry(const CDriverSettings& settings);
