// The line-number format from the profile is outside input handed to printf: whatever it
// holds, taking it and labelling lines with it stays within the label limit, and a
// refused format is replaced by the default.
#include "engine/PrintJob.h"
#include "platform/core/FormatText.h"
#include "tests/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    UINT first = input.ConsumeIntegral<UINT>();
    CPrintJob job;
    job.m_setup.LineNumbers = 1;
    std::string format = input.ConsumeRemainingBytesAsString();
    BOOL accepted = job.SetNumberFormat(format);
    FUZZ_CHECK(accepted ? job.m_numberFormat == format : job.m_numberFormat == "%04d");
    FUZZ_CHECK(job.m_numberWidth >= 2 && job.m_numberWidth <= FormatTextLimit);
    for (UINT number : {first, UINT(first + 1), UINT(first + 1), UINT(0), UINT(65535)}) {
        std::string label = job.NumberLabel(number);
        FUZZ_CHECK(label.size() <= FormatTextLimit);
        FUZZ_CHECK(!label.empty());
    }
    return 0;
}
