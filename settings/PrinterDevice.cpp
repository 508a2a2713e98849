// The device side of CPrinterInfo: the driver's device-mode data and the contexts made
// from it.
#include "settings/PrintSetup.h"

#include "engine/PrintDevice.h"
#include "platform/print/DevMode.h"
#include "platform/print/Gdi.h"
#include "platform/print/Module.h"

#include <cstdlib>
#include <string>

namespace {

constexpr int16_t kDeviceModeObtained = 1;
constexpr int16_t kDriverUnusable = 2;
constexpr int16_t kNoMemory = 0;

} // namespace

// The driver is called twice: first without an output block, which makes it return the size it
// needs, then with DM_COPY to fill a block of that size.
int16_t CPrinterInfo::GetDeviceMode() {
    if (Driver.empty())
        return kDriverUnusable;
    const std::string moduleName = Driver + ".drv";
    const CDriverModule module(LoadLibrary(moduleName.c_str()));
    if (!module)
        return kDriverUnusable;
    // The pointer leads into the driver's module, so module must stay in scope until the second
    // call has returned.
    auto extDeviceMode =
        reinterpret_cast<LPFNDEVMODE>(GetProcAddress(module.Get(), "ExtDeviceMode"));
    if (!extDeviceMode)
        return kDriverUnusable;
    int16_t size = extDeviceMode(nullptr, module.Get(), nullptr, Name.c_str(), Port.c_str(),
                                 nullptr, nullptr, 0);
    // The fields written below must lie inside the block.
    if (size <= 0 || size_t(size) < sizeof(DEVMODE))
        return kDriverUnusable;
    // Allocated at the driver's size, since its private data follows the DEVMODE; sizeof(DEVMODE)
    // bytes would be overrun by the copy.
    CDevModeBlock block(static_cast<DEVMODE*>(std::calloc(1, size_t(size))));
    if (!block)
        return kNoMemory;
    int16_t result = extDeviceMode(nullptr, module.Get(), block.get(), Name.c_str(), Port.c_str(),
                                   nullptr, nullptr, DM_COPY);
    if (result == kDeviceModeObtained) {
        // Stored before PrepareDevMode runs: that method calls back here while there is no block,
        // so the opposite order would recurse without end.
        DevMode = std::move(block);
        PrepareDevMode();
    }
    return result;
}

// Both context makers call this first, so fields changed since the block was obtained still reach
// the driver.
void CPrinterInfo::PrepareDevMode() {
    if (!DevMode)
        GetDeviceMode();
    if (!DevMode)
        return;
    DEVMODE& mode = *DevMode;
    // Written unconditionally, because a Landscape of 0 is a choice of portrait, not a missing
    // value.
    mode.dmOrientation = Landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    // Zero keeps the driver's own value.
    if (PaperSize)
        mode.dmPaperSize = PaperSize;
    if (PaperLength)
        mode.dmPaperLength = PaperLength;
    if (PaperWidth)
        mode.dmPaperWidth = PaperWidth;
    // Marked in dmFields, so that the driver tells them from the values it wrote itself.
    if (Copies) {
        mode.dmCopies = Copies;
        mode.dmFields |= DM_COPIES;
    }
    if (Duplex) {
        mode.dmDuplex = Duplex;
        mode.dmFields |= DM_DUPLEX;
    }
}

// Without a block the driver gets a null device mode and uses its own defaults, so the setup's
// orientation and paper have no effect.
BOOL CPrinterInfo::CreatePrinterDC(CPrintDevice& device) {
    PrepareDevMode();
    HDC dc = CreateDC(Driver.c_str(), Name.c_str(), Port.c_str(), DevMode.get());
    if (!dc)
        return FALSE;
    return device.Attach(dc);
}

BOOL CPrinterInfo::CreatePrinterIC(CPrintDevice& device) {
    PrepareDevMode();
    HDC dc = CreateIC(Driver.c_str(), Name.c_str(), Port.c_str(), DevMode.get());
    if (!dc)
        return FALSE;
    return device.Attach(dc);
}
