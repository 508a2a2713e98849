// What the drivers offer a user to choose from: papers by name, and resolutions.
#include "platform/print/PrinterDriver.h"

#include "platform/core/FormatText.h"
#include "platform/print/internal/DriverSettings.h"
#include "platform/print/internal/Paper.h"

namespace {

struct CPaperTitle {
    int16_t code;
    const char* name;
};

// The sizes in these names are display text only. PaperName scans from the top and stops at the
// first row with the code, so a second row for the same code would never be reached.
const CPaperTitle g_paperTitles[] = {
    {DMPAPER_LETTER, "Letter (8 1/2 x 11 in)"},
    {DMPAPER_LETTERSMALL, "Letter Small (8 1/2 x 11 in)"},
    {DMPAPER_TABLOID, "Tabloid (11 x 17 in)"},
    {DMPAPER_LEDGER, "Ledger (17 x 11 in)"},
    {DMPAPER_LEGAL, "Legal (8 1/2 x 14 in)"},
    {DMPAPER_STATEMENT, "Statement (5 1/2 x 8 1/2 in)"},
    {DMPAPER_EXECUTIVE, "Executive (7 1/4 x 10 1/2 in)"},
    {DMPAPER_A3, "A3 (297 x 420 mm)"},
    {DMPAPER_A4, "A4 (210 x 297 mm)"},
    {DMPAPER_A4SMALL, "A4 Small (210 x 297 mm)"},
    {DMPAPER_A5, "A5 (148 x 210 mm)"},
    {DMPAPER_B4, "B4 (250 x 354 mm)"},
    {DMPAPER_B5, "B5 (182 x 257 mm)"},
    {DMPAPER_FOLIO, "Folio (8 1/2 x 13 in)"},
    {DMPAPER_QUARTO, "Quarto (215 x 275 mm)"},
    {DMPAPER_10X14, "10 x 14 in"},
    {DMPAPER_11X17, "11 x 17 in"},
    {DMPAPER_NOTE, "Note (8 1/2 x 11 in)"},
    {DMPAPER_ENV_9, "Envelope #9 (3 7/8 x 8 7/8 in)"},
    {DMPAPER_ENV_10, "Envelope #10 (4 1/8 x 9 1/2 in)"},
    {DMPAPER_ENV_11, "Envelope #11 (4 1/2 x 10 3/8 in)"},
    {DMPAPER_ENV_12, "Envelope #12 (4 3/4 x 11 in)"},
    {DMPAPER_ENV_14, "Envelope #14 (5 x 11 1/2 in)"},
    {DMPAPER_ENV_DL, "Envelope DL (110 x 220 mm)"},
    {DMPAPER_ENV_C5, "Envelope C5 (162 x 229 mm)"},
};

// The resolutions the drivers draw at, from draft to fine.
constexpr int16_t g_resolutions[] = {150, 300, 600, 1200};

} // namespace

std::string PaperName(int16_t code) {
    for (const CPaperTitle& title : g_paperTitles) {
        if (title.code == code)
            return title.name;
    }
    // A code without a row gives an empty name, and Papers still lists that code.
    return {};
}

std::string CustomPaperName(int16_t width, int16_t length) {
    // Adding 5 before dividing rounds tenths of a millimetre to the nearest millimetre: 2159
    // becomes 2164 / 10 = 216, and 2100 stays 210. The sum is made in int, so a width near the
    // int16_t limit does not overflow.
    return FormatText("Custom (%d x %d mm)", (width + 5) / 10, (length + 5) / 10);
}

std::vector<CPaperChoice> CPrinterDriver::Papers(const char*, const char*) {
    std::vector<CPaperChoice> papers;
    // The code list ends with a zero, so zero cannot stand for a paper in it.
    for (const int16_t* code = KnownPaperCodes(); *code; ++code)
        papers.push_back({*code, 0, 0, PaperName(*code)});
    return papers;
}

// Device and port are ignored here, as in Papers, so the answer does not vary by printer. The
// caller gets its own copy, in the table's rising order.
std::vector<int16_t> CPrinterDriver::Resolutions(const char*, const char*) {
    return {std::begin(g_resolutions), std::end(g_resolutions)};
}
