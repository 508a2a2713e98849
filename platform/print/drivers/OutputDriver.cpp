// The output printer: its port is a file the user named for the run (-o FILE), and every
// job printed on it goes into one document of that file (RunDocuments.h). Its settings
// are the PDF driver's.
#include "platform/print/PrinterDriver.h"
#include "platform/print/internal/RunDocument.h"

namespace {

class COutputDriver : public CPrinterDriver {
public:
    const char* Name() const override { return "OUTPUT"; }
    int16_t ExtDeviceMode(HWND window, DEVMODE* output, const char* device, const char* port,
                          const DEVMODE* input, const char* profile, WORD mode) override {
        CPrinterDriver* driver = FindPrinterDriver(RunDocumentDriver(port ? port : ""));
        if (!driver)
            return -1;
        return driver->ExtDeviceMode(window, output, device, port, input, profile, mode);
    }
    std::unique_ptr<CDeviceContext> CreateContext(const char* device, const char* port,
                                                  const DEVMODE* init, CContextKind kind) override {
        const std::string path = port ? port : "";
        if (path.empty())
            return nullptr;
        if (kind == CContextKind::Information) {
            CPrinterDriver* driver = FindPrinterDriver(RunDocumentDriver(path));
            return driver ? driver->CreateContext(device, nullptr, init, kind) : nullptr;
        }
        return CreateRunDocumentContext(device, path, init);
    }
};

} // namespace

std::unique_ptr<CPrinterDriver> CreateOutputDriver() {
    return std::make_unique<COutputDriver>();
}
