// The registry of printer drivers, and the driver modules the program loads by name.
#include "platform/print/PrinterDriver.h"

#include "platform/print/DeviceContext.h"
#include "platform/print/Module.h"
#include "platform/core/PrivateProfile.h"
#include "platform/core/UserFolders.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <strings.h>
#include <unistd.h>

// The built-in drivers, one file each.
std::unique_ptr<CPrinterDriver> CreatePdfDriver();
std::unique_ptr<CPrinterDriver> CreatePsDriver();
std::unique_ptr<CPrinterDriver> CreateCupsDriver();

namespace {

const std::vector<std::unique_ptr<CPrinterDriver>>& Drivers() {
    static const std::vector<std::unique_ptr<CPrinterDriver>> drivers = [] {
        std::vector<std::unique_ptr<CPrinterDriver>> list;
        list.push_back(CreatePdfDriver());
        list.push_back(CreatePsDriver());
        list.push_back(CreateCupsDriver());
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

// The printers of the file drivers: one each, writing into the user's documents folder.
struct CBuiltInPrinter {
    const char* name;
    const char* driver;
};
constexpr CBuiltInPrinter g_builtInPrinters[] = {{"PDF File", "PDF"},
                                                 {"PostScript File", "PSCRIPT"}};

// A device line is split at its first two commas and read line by line, so a name with a
// comma or any entry with a control character cannot be written into one.
bool FitsDeviceLine(const CPrinterEntry& entry) {
    auto plain = [](const std::string& text) {
        for (char c : text) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return false;
        }
        return true;
    };
    return !entry.name.empty() && entry.name.find(',') == std::string::npos &&
           entry.driver.find(',') == std::string::npos && plain(entry.name) &&
           plain(entry.driver) && plain(entry.port);
}

std::string DeviceLine(const CPrinterEntry& entry) {
    return entry.name + "," + entry.driver + "," + entry.port;
}

// Installed when the print layer is linked in, before main: a WIN.INI made from then on
// names the system's default printer.
const bool g_providerInstalled = [] {
    SetDefaultDeviceProvider(&FirstRunDefaultDevice);
    return true;
}();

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

std::vector<CPrinterEntry> EnumPrinters() {
    std::vector<CPrinterEntry> printers;
    const std::string port = BuiltInPrinterFolder();
    for (const CBuiltInPrinter& printer : g_builtInPrinters)
        printers.push_back({printer.name, printer.driver, port});
    for (const auto& driver : Drivers()) {
        for (CPrinterEntry& device : driver->EnumDevices())
            printers.push_back(std::move(device));
    }
    return printers;
}

std::string FirstRunDefaultDevice() {
    for (const auto& driver : Drivers()) {
        std::optional<CPrinterEntry> device = driver->DefaultDevice();
        if (device && FitsDeviceLine(*device))
            return DeviceLine(*device);
    }
    const CBuiltInPrinter& pdf = g_builtInPrinters[0];
    return DeviceLine({pdf.name, pdf.driver, BuiltInPrinterFolder()});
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
