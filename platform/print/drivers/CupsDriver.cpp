// The CUPS driver: prints on the destinations (queues) of the CUPS server libcups is
// configured for (CUPS_SERVER, client.conf or the local socket). A document is written by
// our PDF writer and streamed to a new job on the destination while it is drawn.
#include "platform/print/drivers/CupsDriver.h"

#include "platform/core/Environment.h"
#include "platform/print/Gdi.h"
#include "platform/print/drivers/CupsAttributes.h"
#include "platform/print/drivers/CupsConnection.h"
#include "platform/print/drivers/CupsDestinations.h"
#include "platform/print/drivers/CupsPaper.h"
#include "platform/print/drivers/CupsSink.h"
#include "platform/print/internal/PrinterDevice.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>

#include <strings.h>

namespace {

constexpr DWORD CUPS_MAGIC = 0x50554351; // "QCUP"

// Whether a block is a whole one of this driver's, carrying every setting of its own.
bool IsOwnBlock(const DEVMODE& block) {
    if (block.dmSize != sizeof(DEVMODE) || block.dmDriverExtra < sizeof(CDriverExtra))
        return false;
    CDriverExtra extra;
    std::memcpy(&extra, reinterpret_cast<const char*>(&block) + sizeof(DEVMODE), sizeof extra);
    return extra.magic == CUPS_MAGIC && extra.version == DRIVER_EXTRA_VERSION;
}

// The server's successful answer to a request about its destinations, or none.
CIpp AskServer(ipp_op_t operation) {
    std::unique_ptr<CCupsConnection> connection = CCupsConnection::Open();
    if (!connection)
        return nullptr;
    ipp_t* request = ippNewRequest(operation);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(g_listAttributes)), nullptr, g_listAttributes);
    return connection->Request(request);
}

// What lpoptions stores for the destination goes with its jobs as lp sends it, but for
// what the setup decides (the sheet is laid out on its paper and orientation), then the
// copies and sides the run asks for.
CJobOptions JobOptionsFor(const char* device, const DEVMODE* init) {
    static const char* const kLaidOut[] = {"media", "PageSize", "PageRegion",
                                           "orientation-requested", "landscape"};
    CJobOptions options;
    for (const auto& option : StoredJobOptions(device)) {
        bool laidOut = false;
        for (const char* name : kLaidOut)
            laidOut = laidOut || strcasecmp(option.first.c_str(), name) == 0;
        if (!laidOut)
            options.push_back(option);
    }
    auto set = [&options](const char* name, const std::string& value) {
        for (auto& option : options) {
            if (strcasecmp(option.first.c_str(), name) == 0) {
                option.second = value;
                return;
            }
        }
        options.emplace_back(name, value);
    };
    if (init && (init->dmFields & DM_COPIES) && init->dmCopies >= 1)
        set("copies", std::to_string(init->dmCopies));
    if (init && (init->dmFields & DM_DUPLEX)) {
        switch (init->dmDuplex) {
        case DMDUP_SIMPLEX:
            set("sides", "one-sided");
            break;
        case DMDUP_VERTICAL:
            set("sides", "two-sided-long-edge");
            break;
        case DMDUP_HORIZONTAL:
            set("sides", "two-sided-short-edge");
            break;
        default:
            break;
        }
    }
    return options;
}

// The destination's defaults as the server gives them, or why there are none. An
// instance must be one lpoptions keeps, as for lp.
std::optional<CDriverSettings> AskDefaults(const std::string& device, std::string& whyNot) {
    const std::string queue = QueueOfDestination(device);
    if (queue != device) {
        bool stored = false;
        for (const std::string& instance : StoredInstances(queue))
            stored = stored || strcasecmp(instance.c_str(), device.c_str()) == 0;
        if (!stored) {
            whyNot = device + ": no lpoptions file keeps that instance of the queue " + queue;
            return std::nullopt;
        }
    }
    std::optional<CDriverSettings> defaults = QueryDefaults(device.c_str());
    if (!defaults) {
        const CCupsFailure failure = LastCupsFailure();
        whyNot = failure.answered ? device + ": " + failure.text : failure.text;
    }
    return defaults;
}

// A printer that cannot be opened says why, in place of an earlier job's reason.
void NoteOpenFailure(const std::string& whyNot) {
    ClearPrintFailure();
    NotePrintFailure(whyNot);
}

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long the window's thread waits for a background answer before it goes on.
constexpr auto SHORT_WAIT = 20ms;
// How long an unused background answer stands for the destination's defaults.
constexpr auto FRESH = 5s;

} // namespace

struct CCupsDriver::CDefaultsQuery {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    std::optional<CDriverSettings> defaults;
    std::string whyNot;
    Clock::time_point answered;

    // Whether the answer is in, after waiting a moment for it.
    bool WaitBriefly() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, SHORT_WAIT, [&] { return finished; });
    }
    bool IsFresh() {
        std::lock_guard<std::mutex> lock(mutex);
        return finished && Clock::now() - answered < FRESH;
    }
};

CCupsDriver::~CCupsDriver() {
    // Each asker ends within the connection's deadlines.
    for (auto& [thread, query] : m_askers)
        thread.join();
}

void CCupsDriver::ReapQueries() {
    for (auto it = m_askers.begin(); it != m_askers.end();) {
        bool finished = false;
        {
            std::lock_guard<std::mutex> lock(it->second->mutex);
            finished = it->second->finished;
        }
        if (finished) {
            it->first.join();
            it = m_askers.erase(it);
        } else {
            ++it;
        }
    }
}

bool CCupsDriver::IsDeviceReady(const char* device) {
    if (!IsDestinationName(device))
        return true; // refused at once
    std::shared_ptr<CDefaultsQuery>& query = m_queries[device];
    if (query) {
        if (!query->WaitBriefly())
            return false;
        if (query->IsFresh())
            return true;
    }
    ReapQueries();
    query = std::make_shared<CDefaultsQuery>();
    std::thread asker([query, name = std::string(device)] {
        std::string whyNot;
        std::optional<CDriverSettings> defaults = AskDefaults(name, whyNot);
        std::lock_guard<std::mutex> lock(query->mutex);
        query->defaults = defaults;
        query->whyNot = whyNot;
        query->answered = Clock::now();
        query->finished = true;
        query->changed.notify_all();
    });
    m_askers.emplace_back(std::move(asker), query);
    return query->WaitBriefly();
}

std::optional<CDriverSettings> CCupsDriver::Defaults(const char* device) {
    // A background answer serves once: the destination must exist each time it is set up.
    const std::string name = device ? device : "";
    std::string whyNot;
    std::optional<CDriverSettings> defaults;
    auto found = m_queries.find(name);
    if (found != m_queries.end() && found->second->IsFresh()) {
        std::shared_ptr<CDefaultsQuery> query = found->second;
        m_queries.erase(found);
        std::lock_guard<std::mutex> lock(query->mutex);
        defaults = query->defaults;
        whyNot = query->whyNot;
    } else {
        defaults = AskDefaults(name, whyNot);
    }
    if (!defaults)
        NoteOpenFailure(whyNot);
    return defaults;
}

const char* CCupsDriver::Name() const {
    return CUPS_DRIVER_NAME;
}

int16_t CCupsDriver::ExtDeviceMode(HWND, DEVMODE* output, const char* device, const char*,
                                   const DEVMODE* input, const char*, WORD mode) {
    if (mode == 0)
        return int16_t(DEVMODE_BLOCK_SIZE);
    // The destination must exist, whatever was kept for it before.
    std::optional<CDriverSettings> defaults = Defaults(device);
    if (!defaults)
        return -1;
    auto kept = m_devices.find(device);
    CDriverSettings settings = kept == m_devices.end() ? *defaults : kept->second;
    if ((mode & DM_MODIFY) && input)
        MergeDevMode(&settings, *input, input->dmFields, CUPS_MAGIC);
    // DM_PROMPT: there is no settings dialog; the settings stand as they are.
    if (mode & DM_UPDATE)
        m_devices[device] = settings;
    if (mode & DM_COPY) {
        if (!output)
            return -1;
        WriteDevMode(settings, CUPS_MAGIC, output);
    }
    return 1;
}

std::unique_ptr<CDeviceContext> CCupsDriver::CreateContext(const char* device, const char*,
                                                           const DEVMODE* init, CContextKind kind) {
    if (!IsDestinationName(device))
        return nullptr;
    CDriverSettings settings = DefaultDriverSettings(device);
    // A whole block of ours says everything; otherwise the destination is asked.
    if (!init || !IsOwnBlock(*init)) {
        auto kept = m_devices.find(device);
        if (kept != m_devices.end()) {
            settings = kept->second;
        } else {
            std::optional<CDriverSettings> defaults = Defaults(device);
            if (!defaults)
                return nullptr;
            settings = *defaults;
        }
    }
    // As with the file drivers, every sensible value of the block is taken: the program
    // writes orientation and paper into a block without touching dmFields.
    if (init)
        MergeDevMode(&settings, *init, DRIVER_FIELDS, CUPS_MAGIC);
    CPageGeometry page = ComputePageGeometry(settings);
    if (kind == CContextKind::Information)
        return std::make_unique<CPrinterDevice>(page);
    auto sink = std::make_unique<CCupsSink>(device, MediaName(page));
    sink->SetJobOptions(JobOptionsFor(device, init));
    return std::make_unique<CPrinterDevice>(page, CDocumentFormat::Pdf, std::move(sink));
}

std::vector<CPrinterEntry> CCupsDriver::EnumDevices() {
    CIpp response = AskServer(IPP_OP_CUPS_GET_PRINTERS);
    if (!response)
        return {};
    // Each queue, then the instances of it that lpoptions keeps, as lp -d takes them.
    std::vector<CPrinterEntry> devices;
    for (CPrinterEntry& queue : EntriesOf(response.get())) {
        std::vector<std::string> instances = StoredInstances(queue.name);
        devices.push_back(queue);
        for (std::string& instance : instances)
            devices.push_back({std::move(instance), queue.driver, queue.port});
    }
    return devices;
}

std::optional<CPrinterEntry> CCupsDriver::DefaultDevice() {
    std::optional<CPrinterEntry> device;
    if (DefaultDeviceAtHand(device))
        return device;
    // Not under the lock: the window's thread may look for an answer meanwhile.
    CIpp response = AskServer(IPP_OP_CUPS_GET_DEFAULT);
    device = response ? EntryOf(response.get()) : std::nullopt;
    std::lock_guard<std::mutex> lock(m_serverDefaultsMutex);
    m_serverDefaults[EnvValue("CUPS_SERVER")] = device;
    return device;
}

bool CCupsDriver::DefaultDeviceAtHand(std::optional<CPrinterEntry>& device) {
    // As lp finds it: the environment and lpoptions first, then the server's default.
    if (std::optional<std::string> destination = ConfiguredDefaultDestination()) {
        device = CPrinterEntry{*destination, CUPS_DRIVER_NAME,
                               PrinterUri(QueueOfDestination(*destination).c_str())};
        return true;
    }
    std::lock_guard<std::mutex> lock(m_serverDefaultsMutex);
    auto asked = m_serverDefaults.find(EnvValue("CUPS_SERVER"));
    if (asked == m_serverDefaults.end())
        return false;
    device = asked->second;
    return true;
}

std::unique_ptr<CPrinterDriver> CreateCupsDriver() {
    return std::make_unique<CCupsDriver>();
}
