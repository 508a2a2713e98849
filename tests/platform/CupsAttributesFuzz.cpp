// What the CUPS driver reads from a print server, on arbitrary bytes: an IPP answer of any
// shape (a destination's defaults, a listing of destinations), a media name and a paper
// size. Whatever the server sends, the settings stay within what a device-mode block and a
// page can hold, listed destinations have names that are safe in a URI, and ports carry
// no control characters.
#include "platform/print/DevMode.h"
#include "platform/print/drivers/CupsAttributes.h"
#include "platform/print/drivers/CupsPaper.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cups/cups.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

struct CBytes {
    const std::vector<uint8_t>* data;
    size_t at = 0;
};

ssize_t ReadBytes(void* context, ipp_uchar_t* buffer, size_t bytes) {
    auto* source = static_cast<CBytes*>(context);
    size_t take = std::min(bytes, source->data->size() - source->at);
    if (take > 0)
        std::memcpy(buffer, source->data->data() + source->at, take);
    source->at += take;
    return ssize_t(take);
}

void CheckPaper(const CMediaPaper& paper) {
    if (paper.code == DMPAPER_USER) {
        FUZZ_CHECK(paper.width >= 1 && paper.length >= paper.width);
    } else {
        FUZZ_CHECK(paper.code > 0 && paper.width == 0 && paper.length == 0);
    }
}

void CheckSettings(const CDriverSettings& settings) {
    FUZZ_CHECK(settings.orientation == DMORIENT_PORTRAIT ||
               settings.orientation == DMORIENT_LANDSCAPE);
    FUZZ_CHECK(settings.resolution >= MIN_RESOLUTION && settings.resolution <= MAX_RESOLUTION);
    FUZZ_CHECK(settings.paperWidth >= 0 && settings.paperLength >= 0);
    CPageGeometry page = ComputePageGeometry(settings);
    FUZZ_CHECK(page.width > 0 && page.height > 0 && page.resolution > 0);
}

void CheckEntry(const CPrinterEntry& entry) {
    FUZZ_CHECK(IsQueueName(entry.name.c_str()));
    FUZZ_CHECK(entry.driver == CUPS_DRIVER_NAME);
    for (char c : entry.port)
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string media = input.ConsumeRandomLengthString(128);
    const int width = input.ConsumeIntegral<int>();
    const int length = input.ConsumeIntegral<int>();
    const std::vector<uint8_t> message = input.ConsumeRemainingBytes<uint8_t>();

    CMediaPaper paper;
    if (PaperOfMedia(media.c_str(), &paper))
        CheckPaper(paper);
    CheckPaper(PaperOfSize(width, length));
    const std::string shown = UriWithoutCredentials(media);
    FUZZ_CHECK(shown.size() <= media.size());
    const std::string title = IppName(media);
    FUZZ_CHECK(!title.empty() && title.size() <= 255);

    ipp_t* ipp = ippNew();
    CBytes source{&message};
    ippReadIO(&source, &ReadBytes, 1, nullptr, ipp);
    CheckSettings(SettingsOf("fuzz", ipp));
    if (std::optional<CPrinterEntry> entry = EntryOf(ipp))
        CheckEntry(*entry);
    for (const CPrinterEntry& entry : EntriesOf(ipp))
        CheckEntry(entry);
    ippDelete(ipp);
    return 0;
}
