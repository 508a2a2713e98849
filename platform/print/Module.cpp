// Driver modules: the built-in drivers, found as the program looks for a driver's module
// file, each with its ExtDeviceMode export.
#include "platform/print/Module.h"

#include "platform/print/PrinterDriver.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

#include <strings.h>

namespace {

// Module handles are the driver's place in the list, above the failure values.
constexpr HINSTANCE FIRST_MODULE = 33;
constexpr HINSTANCE MODULE_NOT_FOUND = 2;
constexpr const char* MODULE_SUFFIX = ".drv";
constexpr const char* EXT_DEVICE_MODE = "ExtDeviceMode";

CPrinterDriver* DriverOfModule(HINSTANCE module) {
    if (module < FIRST_MODULE || module - FIRST_MODULE >= RegisteredDrivers().size())
        return nullptr;
    return RegisteredDrivers()[module - FIRST_MODULE].get();
}

// Each driver's export is a function of its own, as a module's would be.
template <size_t Slot>
int16_t ExtDeviceModeOf(HWND window, HINSTANCE, DEVMODE* output, const char* device,
                        const char* port, DEVMODE* input, const char* profile, WORD mode) {
    return RegisteredDrivers()[Slot]->ExtDeviceMode(window, output, device, port, input, profile,
                                                    mode);
}

constexpr size_t MAX_DRIVERS = 8;

template <size_t... Slots>
constexpr std::array<LPFNDEVMODE, sizeof...(Slots)> ExportTable(std::index_sequence<Slots...>) {
    return {&ExtDeviceModeOf<Slots>...};
}

constexpr std::array<LPFNDEVMODE, MAX_DRIVERS> g_exports =
    ExportTable(std::make_index_sequence<MAX_DRIVERS>());

} // namespace

HINSTANCE LoadLibrary(const char* fileName) {
    if (!fileName)
        return MODULE_NOT_FOUND;
    const size_t length = std::strlen(fileName);
    const size_t suffix = std::strlen(MODULE_SUFFIX);
    if (length <= suffix || strcasecmp(fileName + length - suffix, MODULE_SUFFIX) != 0)
        return MODULE_NOT_FOUND;
    const std::string driverName(fileName, length - suffix);
    for (size_t slot = 0; slot < RegisteredDrivers().size() && slot < MAX_DRIVERS; ++slot) {
        if (strcasecmp(RegisteredDrivers()[slot]->Name(), driverName.c_str()) == 0)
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
