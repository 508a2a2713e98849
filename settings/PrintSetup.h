// The print setup record: every parameter of printing a file, and its printer part.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/print/DevMode.h"

#include <cstdlib>
#include <memory>
#include <string>

class CPrintDevice;
class CProfile;

// The driver's device-mode block: a DEVMODE followed by dmDriverExtra bytes, allocated
// with malloc at the size the driver reports.
struct CDevModeFree {
    void operator()(DEVMODE* block) const { std::free(block); }
};
using CDevModeBlock = std::unique_ptr<DEVMODE, CDevModeFree>;

class CPrinterInfo {
public:
    CPrinterInfo() = default;
    CPrinterInfo(const CPrinterInfo&) = delete;
    // Copies everything but the block; the target is left without one.
    CPrinterInfo& operator=(const CPrinterInfo& source);
    virtual ~CPrinterInfo() = default;

    // Takes the system default printer from WIN.INI's "windows" / "device" line; 0 when
    // it names none. Drops the block.
    BOOL LoadDefaultPrinter();
    // Names another printer and drops the block, which belonged to the old one.
    BOOL SetDevice(const std::string& name, const std::string& driver, const std::string& port);
    // The "Printer." keys of a setup's section; absent keys leave their fields as they are.
    // A record that follows the default printer, or ends up naming none, takes WIN.INI's.
    BOOL Load(CProfile& profile, const std::string& section);
    void Save(CProfile& profile, const std::string& section) const;
    // "name on port", in parentheses when the setup follows the default printer.
    std::string Description() const;

    // The device side (PrinterDevice.cpp). GetDeviceMode asks the driver for its current
    // device-mode data: 1 when the block was obtained, 2 when the driver is unusable, any
    // other value when the driver refused; the previous block stays unless it returns 1.
    int16_t GetDeviceMode();
    // Obtains the block if there is none, then writes orientation and paper into it.
    void PrepareDevMode();
    // A printer or an information context for this printer, attached to device; nonzero
    // when one was made.
    BOOL CreatePrinterDC(CPrintDevice& device);
    BOOL CreatePrinterIC(CPrintDevice& device);
    // Runs the Print Setup dialog on this printer, owned by parent (PrinterSetup.cpp). On
    // IDOK the printer, its following the default and the paper are taken from the
    // dialog, the orientation is not; IDCANCEL takes nothing.
    int PrinterSetup(HWND parent);

    BOOL Default = 0;
    std::string Name;
    std::string Driver;
    std::string Port;
    BOOL Landscape = 0;
    int16_t PaperSize = 0;
    int16_t PaperLength = 0;
    int16_t PaperWidth = 0;
    // Asked for by one run only, never stored: the copies the printer makes and its
    // DMDUP_ duplex mode. 0 leaves the printer's own.
    int16_t Copies = 0;
    int16_t Duplex = 0;
    CDevModeBlock DevMode;
};

class CPrintSetup {
public:
    CPrintSetup();
    CPrintSetup(const CPrintSetup&) = delete;
    CPrintSetup& operator=(const CPrintSetup& source);
    virtual ~CPrintSetup() = default;

    // The setup stored under name (NamedSetups.h); absent keys leave their fields as they
    // are. Both take the name as it is stored (StoredSetupName) for SetupName. Save
    // returns FALSE, leaving the profile as it was, when it could not be written
    // (CProfile::WriteError says why).
    void Load(CProfile& profile, const std::string& name);
    BOOL Save(CProfile& profile, const std::string& name);

    std::string SetupName;
    std::string Family;
    CPrinterInfo Printer;
    int16_t PagesWide = 2;
    int16_t PagesHigh = 1;
    int16_t CharsPerLine = 80;
    int16_t LinesPerPage = 66;
    int16_t TabSize = 8;
    int16_t HMargin = 25;
    int16_t VMargin = 25;
    int16_t HOffset = 0;
    int16_t VOffset = 0;
    int16_t HGutter = 25;
    int16_t VGutter = 25;
    BOOL Header = 1;
    BOOL LineNumbers = 0;
    BOOL FrameHeader = 0;
    BOOL FramePage = 0;
    BOOL HexDump = 0;
    BOOL UseFileTime = 1;
    BOOL XlateOemToAnsi = 1;
    // Syntax highlighting of the file's language, monochrome or in colour.
    BOOL Highlight = 0;
    BOOL HighlightColour = 0;
    // The language to highlight in whatever the file's name, from the command line; never
    // stored. Empty: the language is chosen by the file.
    std::string HighlightLanguage;
};
