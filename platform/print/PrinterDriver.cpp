// The registry of printer drivers: the only list of them.
#include "platform/print/PrinterDriver.h"
#include "platform/core/Unicode.h"

#include "platform/core/PrivateProfile.h"
#include "platform/core/UserFolders.h"
#include "platform/print/DeviceContext.h"
#include "platform/print/drivers/CupsDriver.h"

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
std::unique_ptr<CPrinterDriver> CreateOutputDriver();

const std::vector<std::unique_ptr<CPrinterDriver>>& RegisteredDrivers() {
    static const std::vector<std::unique_ptr<CPrinterDriver>> drivers = [] {
        std::vector<std::unique_ptr<CPrinterDriver>> list;
        list.push_back(CreatePdfDriver());
        list.push_back(CreatePsDriver());
        list.push_back(CreateCupsDriver());
        list.push_back(CreateOutputDriver());
        return list;
    }();
    return drivers;
}

namespace {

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
            if (IsAsciiControl(static_cast<unsigned char>(c)))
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

bool IsPrinterReady(const char* driver, const char* device) {
    CPrinterDriver* found = FindPrinterDriver(driver);
    return !found || found->IsDeviceReady(device ? device : "");
}

CPrinterDriver* FindPrinterDriver(const char* name) {
    if (!name || !*name)
        return nullptr;
    for (const auto& driver : RegisteredDrivers()) {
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
    for (const auto& driver : RegisteredDrivers()) {
        for (CPrinterEntry& device : driver->EnumDevices())
            printers.push_back(std::move(device));
    }
    return printers;
}

std::string SystemDefaultDevice() {
    for (const auto& driver : RegisteredDrivers()) {
        std::optional<CPrinterEntry> device = driver->DefaultDevice();
        if (device && FitsDeviceLine(*device))
            return DeviceLine(*device);
    }
    return {};
}

std::optional<std::string> SystemDefaultDeviceAtHand() {
    for (const auto& driver : RegisteredDrivers()) {
        std::optional<CPrinterEntry> device;
        if (!driver->DefaultDeviceAtHand(device))
            return std::nullopt;
        if (device && FitsDeviceLine(*device))
            return DeviceLine(*device);
    }
    return std::string();
}

std::string FirstRunDefaultDevice() {
    if (std::string device = SystemDefaultDevice(); !device.empty())
        return device;
    const CBuiltInPrinter& pdf = g_builtInPrinters[0];
    return DeviceLine({pdf.name, pdf.driver, BuiltInPrinterFolder()});
}
