// Page composition of arbitrary bytes under arbitrary setup values, as text and as a
// hexadecimal dump: every fill ends after a bounded amount of input, reads the file
// forward, keeps its lines within the page and labels them within the label limit.
#include "engine/PrintJob.h"
#include "engine/PrintLine.h"
#include "engine/PrintPage.h"
#include "platform/core/FormatText.h"
#include "platform/core/Unicode.h"
#include "tests/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Mostly the values people use, sometimes anything a profile can hold.
int16_t SetupValue(FuzzedDataProvider& input, int16_t low, int16_t high) {
    if (input.ConsumeIntegralInRange(0, 7) == 0)
        return input.ConsumeIntegral<int16_t>();
    return input.ConsumeIntegralInRange(low, high);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::WorkFolder() + "/input.txt";
    FuzzedDataProvider input(data, size);
    // One job for the whole run, since making one reads the profile; each input starts
    // it afresh.
    static CPrintJob job;
    job.m_nextPage = 1;
    job.m_nextLine = 1;
    job.m_lastNumber = 0;
    // Nothing of the input before may carry over: the bytes its reader held back and
    // the encoding it decided on belong to that file.
    job.m_reader = CTextReader();
    job.m_unfinishedPage.reset();
    job.m_lastFill = 0;
    CPrintSetup& setup = job.m_setup;
    setup.CharsPerLine = SetupValue(input, -2, 200);
    setup.LinesPerPage = SetupValue(input, -2, 120);
    setup.TabSize = SetupValue(input, -2, 20);
    setup.HexDump = input.ConsumeBool();
    setup.XlateOemToAnsi = input.ConsumeBool();
    setup.LineNumbers = input.ConsumeBool();
    if (setup.LineNumbers)
        job.SetNumberFormat(input.ConsumeRandomLengthString(16));
    std::string bytes = input.ConsumeRemainingBytesAsString();
    fuzzsupport::WriteFile(path, bytes);
    auto mode = setup.HexDump ? CFileStream::Mode::Binary : CFileStream::Mode::Text;
    FUZZ_CHECK(job.m_file.Open(path, mode));
    job.m_fileLength = job.m_file.Length();

    // Each fill that does not end the file reads at least one byte of it. Where reading
    // stands counts the bytes the reader holds back as not read yet: a page may be made of
    // nothing but those (the bytes after a malformed UTF-8 lead, a form feed among them).
    auto readHead = [] { return job.m_file.Position() - job.m_reader.AheadCount(); };
    const size_t mostFills = bytes.size() + 2;
    size_t fills = 0;
    int64_t position = readHead();
    for (;; ++fills) {
        FUZZ_CHECK(fills <= mostFills);
        CPrintPage page(&job);
        int16_t result = CPrintPage::Unfinished;
        // One fill reads a bounded amount: at most the step's share and the line it was in.
        const int64_t mostPerFill = CPrintPage::InputPerFill + 4 * 32768 + 512;
        for (int64_t before = readHead(); result == CPrintPage::Unfinished; before = readHead()) {
            result = page.Fill();
            FUZZ_CHECK(readHead() - before <= mostPerFill);
            FUZZ_CHECK(result != CPrintPage::Unfinished || readHead() > before);
        }
        FUZZ_CHECK(readHead() >= position);
        if (result == CPrintPage::NoLines) {
            FUZZ_CHECK(page.m_lines.IsEmpty());
            break;
        }
        FUZZ_CHECK(result == CPrintPage::PageMade);
        FUZZ_CHECK(readHead() > position);
        position = readHead();
        FUZZ_CHECK(!page.m_lines.IsEmpty());
        FUZZ_CHECK(page.m_lines.GetCount() <= setup.LinesPerPage);
        FUZZ_CHECK(page.m_number == job.m_nextPage);
        ++job.m_nextPage;
        for (const auto& line : page.m_lines) {
            if (setup.HexDump)
                FUZZ_CHECK(line->m_text.size() == CPrintLine::HexLineLength);
            // The characters a line is drawn as are its bytes decoded, for a UTF-8 line
            // with any beyond ASCII; no line else has any.
            const bool ascii = std::all_of(line->m_text.begin(), line->m_text.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x80;
            });
            if (line->m_utf8 && !ascii)
                FUZZ_CHECK(line->Wide() == Utf8ToWide(line->m_text));
            else
                FUZZ_CHECK(line->Wide().empty());
            FUZZ_CHECK(job.NumberLabel(line->m_number).size() <= FormatTextLimit);
        }
        FUZZ_CHECK(job.GetPercent() >= 0 && job.GetPercent() <= 100);
    }
    return 0;
}
