#include "tests/engine/JobTestSupport.h"

#include "platform/print/DevMode.h"
#include "platform/print/Gdi.h"
#include "platform/print/Module.h"
#include "tests/platform/PrintTestSupport.h"

#include <gtest/gtest.h>

namespace jobtest {

void SetDriverResolution(const char* driver, const char* device, int16_t resolution) {
    std::vector<unsigned char> block = printtest::DriverBlock(driver, device);
    ASSERT_FALSE(block.empty()) << driver;
    printtest::SetBlockResolution(block, resolution);
    const std::string moduleName = std::string(driver) + ".drv";
    HINSTANCE module = LoadLibrary(moduleName.c_str());
    ASSERT_GT(module, HINSTANCE(32));
    auto extDeviceMode = reinterpret_cast<LPFNDEVMODE>(GetProcAddress(module, "ExtDeviceMode"));
    ASSERT_NE(extDeviceMode, nullptr);
    EXPECT_EQ(extDeviceMode(nullptr, module, nullptr, device, "", printtest::AsDevMode(block),
                            nullptr, DM_MODIFY | DM_UPDATE),
              1);
    FreeLibrary(module);
}

void UsePdfPrinter(CPrinterInfo& printer, const std::string& device, const std::string& port) {
    printer.SetDevice(device, "PDF", port);
    printer.Default = 0;
}

namespace {

// A landscape sheet of the PDF printer on its own device, at that resolution.
void UseLandscapeSheet(CPrintSetup& setup, const std::string& port, const char* device,
                       int16_t resolution, int16_t paperSize, int16_t length, int16_t width) {
    SetDriverResolution("PDF", device, resolution);
    UsePdfPrinter(setup.Printer, device, port);
    setup.Printer.Landscape = 1;
    setup.Printer.PaperSize = paperSize;
    setup.Printer.PaperLength = length;
    setup.Printer.PaperWidth = width;
}

} // namespace

void UseExampleSheet(CPrintSetup& setup, const std::string& port) {
    // Landscape: the paper's length runs across. 62.5 mm and 47.7 mm at 320 units per
    // inch are 787 and 600 units, cut down to whole units.
    UseLandscapeSheet(setup, port, "Example sheet 320", kExampleResolution, DMPAPER_USER, 625, 477);
    setup.HMargin = setup.VMargin = setup.HGutter = setup.VGutter = 6;
}

void UseSeventyFiveSheet(CPrintSetup& setup, const std::string& port) {
    UseLandscapeSheet(setup, port, "Example sheet 75", 75, DMPAPER_USER, 2666, 2032);
}

void UseLetterSheet(CPrintSetup& setup, const std::string& port) {
    UseLandscapeSheet(setup, port, "Letter 300", 300, DMPAPER_LETTER, 0, 0);
}

CRun RunJob(CPrintJob& job) {
    CRun run;
    // A job steps a bounded number of times per page; this only stops a runaway loop.
    for (int guard = 0; guard < 100000; ++guard) {
        int16_t result = job.Step();
        run.results.push_back(result);
        run.statuses.push_back(job.m_status);
        if (result == 0)
            return run;
    }
    ADD_FAILURE() << "the job does not end";
    return run;
}

} // namespace jobtest
