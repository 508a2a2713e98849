// The printer driver interface and the registry of the built-in drivers. The registry
// (PrinterDriver.cpp) is the only place that lists them; each driver is one file.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/print/DevMode.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDeviceContext;

// A printer a user can choose, as WIN.INI's device lines name it: name,driver,port.
struct CPrinterEntry {
    std::string name;   // the device name
    std::string driver; // "PDF", "PSCRIPT", "CUPS"
    std::string port;   // where it prints, in words a user understands
};

// A paper a device takes: a DMPAPER_ code, or DMPAPER_USER with a size of its own.
struct CPaperChoice {
    int16_t code = 0;
    int16_t width = 0; // tenths of a millimetre, portrait; 0 for a code's own size
    int16_t length = 0;
    std::string name; // as a user reads it: "A4 (210 x 297 mm)"
};

// What a context is for: printing, or only answering metrics (an information context).
enum class CContextKind { Printer, Information };

class CPrinterDriver {
public:
    virtual ~CPrinterDriver() = default;

    // The driver's name, as in WIN.INI's device lines: "PDF", "PSCRIPT", "CUPS".
    virtual const char* Name() const = 0;

    // The driver's ExtDeviceMode: mode 0 answers the size of its device-mode data;
    // DM_MODIFY merges the input block's fields named in its dmFields; DM_UPDATE keeps the
    // result as the device's current settings; DM_COPY writes them into output. Returns
    // 1 (IDOK), or a negative value on failure.
    virtual int16_t ExtDeviceMode(HWND window, DEVMODE* output, const char* device,
                                  const char* port, const DEVMODE* input, const char* profile,
                                  WORD mode) = 0;

    // A context for the device on the port, set up from init (null: the device's current
    // settings). Null when the device cannot be opened.
    virtual std::unique_ptr<CDeviceContext>
    CreateContext(const char* device, const char* port, const DEVMODE* init, CContextKind kind) = 0;

    // The devices the driver finds beyond the built-in printers (a print server's queues).
    // Empty when there are none or they cannot be reached.
    virtual std::vector<CPrinterEntry> EnumDevices() { return {}; }
    // The device the system names as its default printer, if it names one.
    virtual std::optional<CPrinterEntry> DefaultDevice() { return std::nullopt; }
    // DefaultDevice's answer when it needs no waiting on a print server (it is known
    // already, or needs none): true, with device set. DefaultDevice may be called on any
    // one thread at a time.
    virtual bool DefaultDeviceAtHand(std::optional<CPrinterEntry>& device) {
        device = DefaultDevice();
        return true;
    }

    // The papers and resolutions (dots per inch) the device offers, as the driver's
    // DeviceCapabilities answers DC_PAPERS and DC_ENUMRESOLUTIONS; a resolution is asked
    // for with dmPrintQuality and DM_PRINTQUALITY. The base gives every paper code the
    // drivers know and the resolutions they draw at.
    virtual std::vector<CPaperChoice> Papers(const char* device, const char* port);
    virtual std::vector<int16_t> Resolutions(const char* device, const char* port);

    // Whether ExtDeviceMode and CreateContext can answer for the device now without
    // waiting on anything slow; a driver that asks a print server starts asking in the
    // background on the first call and says so once the answer (or its failure) is in.
    virtual bool IsDeviceReady(const char*) { return true; }
};

// The name a user reads for a paper code ("Letter (8 1/2 x 11 in)"); empty for a code
// the drivers do not know.
std::string PaperName(int16_t code);
// "Custom (W x L mm)" for a size in tenths of a millimetre.
std::string CustomPaperName(int16_t width, int16_t length);

// The built-in drivers, in the order their modules are numbered (Module.h).
const std::vector<std::unique_ptr<CPrinterDriver>>& RegisteredDrivers();
// The driver of that name, in any case; null for an unknown or empty name.
CPrinterDriver* FindPrinterDriver(const char* name);

// Not of the original platform: whether the printer can be set up (GetDeviceMode,
// CreateDC) without the caller waiting on a print server. The first call for a printer
// on a server starts asking it in the background; an unknown driver is ready (it fails at
// once).
bool IsPrinterReady(const char* driver, const char* device);

// Every printer a user can choose: the built-in PDF and PostScript printers first, then
// the devices the drivers find (each destination of the CUPS server).
std::vector<CPrinterEntry> EnumPrinters();

// The "device" value (name,driver,port) of the printer the system names as its default,
// looked up as lp does (LPDEST, PRINTER, lpoptions' Default, the print server's default);
// empty when it names none.
std::string SystemDefaultDevice();
// SystemDefaultDevice's answer when it needs no waiting on a print server; none when it
// would wait, and a caller with windows to keep answering then asks on another thread.
std::optional<std::string> SystemDefaultDeviceAtHand();

// The "device" value (name,driver,port) a newly created WIN.INI names: the system's
// default printer when the drivers know one, else the built-in PDF printer. The print
// layer installs it as the profile's default device provider when the program starts.
std::string FirstRunDefaultDevice();
