// Helpers of the print engine's tests: jobs printed through the real PDF driver into a
// folder of the test's own, and the driver set up for the sheets the tests need.
#pragma once

#include "engine/PrintJob.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jobtest {

// Makes resolution (device units per inch) the driver's current setting for the device,
// as the driver's own setup would; jobs on that device then get it with their block.
void SetDriverResolution(const char* driver, const char* device, int16_t resolution);

// The PDF printer on the device, printing into the folder port.
void UsePdfPrinter(CPrinterInfo& printer, const std::string& device, const std::string& port);

// A sheet of 787 by 600 device units at 320 units per inch, with margins and gutters of
// 0.06 inch (19 units): the same numbers as the example sheet of 75 units per
// inch with margins of 0.25 inch, which the PDF driver cannot make (its lowest resolution
// is 300).
constexpr int16_t kExampleResolution = 320;
void UseExampleSheet(CPrintSetup& setup, const std::string& port);

// The example sheet itself: 787 by 600 device units at 75 units per inch (a
// custom sheet of 266.6 by 203.2 mm, landscape), the setup's margins left at their
// defaults.
void UseSeventyFiveSheet(CPrintSetup& setup, const std::string& port);

// Landscape letter at 300 units per inch: 3300 by 2550.
void UseLetterSheet(CPrintSetup& setup, const std::string& port);

struct CRun {
    std::vector<int16_t> results;
    std::vector<std::string> statuses; // m_status after each step
};
// Steps the job to its end as the main window does.
CRun RunJob(CPrintJob& job);

// The path of the PDF a job on port made of the file name.
inline std::string PdfOf(const std::string& port, const std::string& fileName) {
    return port + "/" + fileName + ".pdf";
}

} // namespace jobtest
