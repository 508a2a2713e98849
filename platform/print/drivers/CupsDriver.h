// The CUPS driver: prints on the destinations (queues) of the CUPS server libcups is
// configured for. The registry (PrinterDriver.cpp) makes it with CreateCupsDriver.
#pragma once

#include "platform/print/PrinterDriver.h"
#include "platform/print/internal/DriverSettings.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CCupsDriver : public CPrinterDriver {
public:
    const char* Name() const override;
    int16_t ExtDeviceMode(HWND window, DEVMODE* output, const char* device, const char* port,
                          const DEVMODE* input, const char* profile, WORD mode) override;
    std::unique_ptr<CDeviceContext> CreateContext(const char* device, const char* port,
                                                  const DEVMODE* init, CContextKind kind) override;
    std::vector<CPrinterEntry> EnumDevices() override;
    std::optional<CPrinterEntry> DefaultDevice() override;
    bool DefaultDeviceAtHand(std::optional<CPrinterEntry>& device) override;
    // The queue's media-supported and printer-resolution-supported (CupsCapabilities.cpp).
    std::vector<CPaperChoice> Papers(const char* device, const char* port) override;
    std::vector<int16_t> Resolutions(const char* device, const char* port) override;
    bool IsDeviceReady(const char* device) override;

    CCupsDriver() = default;
    ~CCupsDriver() override;
    CCupsDriver(const CCupsDriver&) = delete;
    CCupsDriver& operator=(const CCupsDriver&) = delete;

private:
    struct CDefaultsQuery;
    // The destination's defaults: a fresh answer of a query made in the background, else
    // the server is asked now.
    std::optional<CDriverSettings> Defaults(const char* device);
    void ReapQueries();

    // The latest background query of each destination's defaults not used yet, and the
    // threads asking.
    std::map<std::string, std::shared_ptr<CDefaultsQuery>> m_queries;
    std::vector<std::pair<std::thread, std::shared_ptr<CDefaultsQuery>>> m_askers;
    // What DM_UPDATE made the current settings of a destination, for the life of the
    // process; the server's own defaults are left alone.
    std::map<std::string, CDriverSettings> m_devices;
    // The default destination each print server (by CUPS_SERVER) named when asked, for
    // the life of the process; DefaultDevice may run on a thread of its own.
    std::mutex m_serverDefaultsMutex;
    std::map<std::string, std::optional<CPrinterEntry>> m_serverDefaults;
};

std::unique_ptr<CPrinterDriver> CreateCupsDriver();
