#include "platform/print/drivers/FileDriver.h"

#include "platform/print/internal/FolderSink.h"
#include "platform/print/internal/PrinterDevice.h"

CDriverSettings CFileDriver::CurrentSettings(const char* device) const {
    CDriverSettings settings = DefaultDriverSettings(device);
    auto known = m_devices.find(settings.device);
    return known == m_devices.end() ? settings : known->second;
}

int16_t CFileDriver::ExtDeviceMode(HWND, DEVMODE* output, const char* device, const char*,
                                   const DEVMODE* input, const char*, WORD mode) {
    if (mode == 0)
        return int16_t(DEVMODE_BLOCK_SIZE);
    CDriverSettings settings = CurrentSettings(device);
    if ((mode & DM_MODIFY) && input)
        MergeDevMode(&settings, *input, input->dmFields, m_kind.magic);
    // DM_PROMPT: these drivers have no settings dialog; the settings stand as they are.
    if (mode & DM_UPDATE)
        m_devices[settings.device] = settings;
    if (mode & DM_COPY) {
        if (!output)
            return -1;
        WriteDevMode(settings, m_kind.magic, output);
    }
    return 1;
}

CPageGeometry CFileDriver::PageOf(const char* device, const DEVMODE* init) const {
    CDriverSettings settings = CurrentSettings(device);
    // Every value of the block is taken that makes sense, whatever its dmFields say: the
    // program writes orientation and paper into a block without touching them.
    if (init)
        MergeDevMode(&settings, *init, DRIVER_FIELDS, m_kind.magic);
    return ComputePageGeometry(settings);
}

std::unique_ptr<CDeviceContext> CFileDriver::CreateContext(const char* device, const char* port,
                                                           const DEVMODE* init, CContextKind kind) {
    if (kind == CContextKind::Information)
        return std::make_unique<CPrinterDevice>(PageOf(device, init));
    // A port that cannot be an output folder (a file stands there, or it cannot be made)
    // is a device that cannot be opened.
    auto sink = std::make_unique<CFolderSink>(port ? port : "", m_kind.extension);
    if (!sink->PrepareFolder())
        return nullptr;
    return CreateContextOn(device, init, std::move(sink));
}

std::unique_ptr<CPrinterDevice> CFileDriver::CreateContextOn(const char* device,
                                                             const DEVMODE* init,
                                                             std::unique_ptr<COutputSink> sink) {
    CPageGeometry page = PageOf(device, init);
    return std::make_unique<CPrinterDevice>(page, m_kind.format, std::move(sink));
}
