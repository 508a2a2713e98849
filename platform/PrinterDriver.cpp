// The registry of printer drivers, and the driver modules the program loads by name.
#include "platform/PrinterDriver.h"

#include "platform/DeviceContext.h"
#include "platform/Module.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <strings.h>

// The built-in drivers, one file each.
std::unique_ptr<CPrinterDriver> CreatePdfDriver();
std::unique_ptr<CPrinterDriver> CreatePsDriver();

namespace {

const std::vector<std::unique_ptr<CPrinterDriver>>& Drivers() {
    static const std::vector<std::unique_ptr<CPrinterDriver>> drivers = [] {
        std::vector<std::unique_ptr<CPrinterDriver>> list;
        list.push_back(CreatePdfDriver());
        list.push_back(CreatePsDriver());
        return list;
    }();
    return drivers;
}

// Module handles are the driver's place in the list, above the failure values.
constexpr HINSTANCE FIRST_MODULE = 33;
constexpr HINSTANCE MODULE_NOT_FOUND = 2;
constexpr const char* MODULE_SUFFIX = ".drv";
constexpr const char* EXT_DEVICE_MODE = "ExtDeviceMode";

CPrinterDriver* DriverOfModule(HINSTANCE module) {
    if (module < FIRST_MODULE || module - FIRST_MODULE >= Drivers().size())
        return nullptr;
    return Drivers()[module - FIRST_MODULE].get();
}

// Each driver's export is a function of its own, as a module's would be.
template <size_t Slot>
int16_t ExtDeviceModeOf(HWND window, HINSTANCE, DEVMODE* output, const char* device,
                        const char* port, DEVMODE* input, const char* profile, WORD mode) {
    return Drivers()[Slot]->ExtDeviceMode(window, output, device, port, input, profile, mode);
}

constexpr size_t MAX_DRIVERS = 8;

template <size_t... Slots>
constexpr std::array<LPFNDEVMODE, sizeof...(Slots)> ExportTable(std::index_sequence<Slots...>) {
    return {&ExtDeviceModeOf<Slots>...};
}

constexpr std::array<LPFNDEVMODE, MAX_DRIVERS> g_exports =
    ExportTable(std::make_index_sequence<MAX_DRIVERS>());

} // namespace

CPrinterDriver* FindPrinterDriver(const char* name) {
    if (!name || !*name)
        return nullptr;
    for (const auto& driver : Drivers()) {
        if (strcasecmp(driver->Name(), name) == 0)
            return driver.get();
    }
    return nullptr;
}

HINSTANCE LoadLibrary(const char* fileName) {
    if (!fileName)
        return MODULE_NOT_FOUND;
    const size_t length = std::strlen(fileName);
    const size_t suffix = std::strlen(MODULE_SUFFIX);
    if (length <= suffix || strcasecmp(fileName + length - suffix, MODULE_SUFFIX) != 0)
        return MODULE_NOT_FOUND;
    const std::string driverName(fileName, length - suffix);
    for (size_t slot = 0; slot < Drivers().size() && slot < MAX_DRIVERS; ++slot) {
        if (strcasecmp(Drivers()[slot]->Name(), driverName.c_str()) == 0)
            return FIRST_MODULE + slot;
    }
    return MODULE_NOT_FOUND;
}

FARPROC GetProcAddress(HINSTANCE module, const char* name) {
    if (!DriverOfModule(module) || !name || std::strcmp(name, EXT_DEVICE_MODE) != 0)
        return nullptr;
    return reinterpret_cast<FARPROC>(g_exports[module - FIRST_MODULE]);
}

void FreeLibrary(HINSTANCE) {
    // The drivers are built in and stay loaded.
}
