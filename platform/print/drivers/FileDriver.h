// A printer driver whose documents are files in the folder its port names: one file per
// document, in the driver's format. The PDF and PostScript drivers are two of these.
#pragma once

#include "platform/print/PrinterDriver.h"
#include "platform/print/internal/DocumentWriter.h"
#include "platform/print/internal/DriverSettings.h"
#include "platform/print/internal/OutputSink.h"

#include <map>
#include <memory>
#include <string>

class CPrinterDevice;

struct CFileDriverKind {
    const char* name;      // "PDF"
    const char* extension; // ".pdf"
    CDocumentFormat format;
    DWORD magic; // marks the private part of this driver's blocks
};

class CFileDriver : public CPrinterDriver {
public:
    explicit CFileDriver(const CFileDriverKind& kind) : m_kind(kind) {}

    const char* Name() const override { return m_kind.name; }
    int16_t ExtDeviceMode(HWND window, DEVMODE* output, const char* device, const char* port,
                          const DEVMODE* input, const char* profile, WORD mode) override;
    std::unique_ptr<CDeviceContext> CreateContext(const char* device, const char* port,
                                                  const DEVMODE* init, CContextKind kind) override;
    // A printer context whose documents go into sink, in this driver's format.
    std::unique_ptr<CPrinterDevice> CreateContextOn(const char* device, const DEVMODE* init,
                                                    std::unique_ptr<COutputSink> sink);
    // The sheet a context of the device made with init prints on.
    CPageGeometry PageOf(const char* device, const DEVMODE* init) const;

private:
    CDriverSettings CurrentSettings(const char* device) const;

    CFileDriverKind m_kind;
    // What DM_UPDATE made the current settings of a device, for the life of the process.
    std::map<std::string, CDriverSettings> m_devices;
};
