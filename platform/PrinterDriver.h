// The printer driver interface and the registry of the built-in drivers. The registry
// (PrinterDriver.cpp) is the only place that lists them; each driver is one file.
#pragma once

#include "platform/DevMode.h"
#include "platform/WinTypes.h"

#include <memory>

class CDeviceContext;

// What a context is for: printing, or only answering metrics (an information context).
enum class CContextKind { Printer, Information };

class CPrinterDriver {
public:
    virtual ~CPrinterDriver() = default;

    // The driver's name, as in WIN.INI's device lines: "PDF", "PSCRIPT".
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
};

// The driver of that name, in any case; null for an unknown or empty name.
CPrinterDriver* FindPrinterDriver(const char* name);
