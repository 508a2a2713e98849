// CPrinterInfo::PrinterSetup: the Print Setup dialog on a setup's printer, with the
// printer names and the device mode handed over in movable global blocks.
#include "settings/PrintSetup.h"

#include "platform/core/GlobalMemory.h"
#include "platform/ui/App.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/MessageBox.h"

#include <cstdlib>
#include <cstring>

namespace {

HGLOBAL CopyToGlobal(const DEVMODE& mode) {
    size_t size = size_t(mode.dmSize) + mode.dmDriverExtra;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, DWORD(size));
    void* bytes = GlobalLock(block);
    if (!bytes)
        return nullptr;
    std::memcpy(bytes, &mode, size);
    GlobalUnlock(block);
    return block;
}

} // namespace

int CPrinterInfo::PrinterSetup(HWND parent) {
    if (Default)
        LoadDefaultPrinter();

    PRINTDLG pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = parent;
    pd.Flags = PD_PRINTSETUP | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE;
    if (Name.size() + Driver.size() + Port.size() > 0)
        pd.hDevNames = CreateDevNames(Driver, Name, Port, Default);
    // The driver of a print server may wait on the server for the device mode.
    RunWithoutFreezing([this] { PrepareDevMode(); });
    if (DevMode)
        pd.hDevMode = CopyToGlobal(*DevMode);

    int result = PrintDlg(&pd) ? IDOK : IDCANCEL;
    if (result == IDOK) {
        std::string driver, name, port;
        BOOL isDefault = FALSE;
        if (ReadDevNames(pd.hDevNames, &driver, &name, &port, &isDefault)) {
            Default = isDefault ? 1 : 0;
            Name = name;
            Driver = driver;
            Port = port;
        }
        // No device mode back: no block, and the paper values stay as they were.
        DevMode.reset();
        DWORD modeSize = GlobalSize(pd.hDevMode);
        if (const auto* mode = static_cast<const DEVMODE*>(GlobalLock(pd.hDevMode))) {
            size_t whole =
                modeSize >= sizeof(DEVMODE) ? size_t(mode->dmSize) + mode->dmDriverExtra : 0;
            if (whole >= sizeof(DEVMODE) && whole <= modeSize) {
                CDevModeBlock block(static_cast<DEVMODE*>(std::malloc(whole)));
                if (block) {
                    std::memcpy(block.get(), mode, whole);
                    PaperSize = block->dmPaperSize;
                    PaperWidth = block->dmPaperWidth;
                    PaperLength = block->dmPaperLength;
                    // The orientation stays the setup's own; PrepareDevMode writes it
                    // into the block again before the block is used.
                    DevMode = std::move(block);
                }
            }
            GlobalUnlock(pd.hDevMode);
        }
    }
    GlobalFree(pd.hDevNames);
    GlobalFree(pd.hDevMode);
    return result;
}
