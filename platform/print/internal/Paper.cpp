/*
 * Looks up paper sizes by code and works out the system's default paper. One table serves the
 * lookups by code, by libpaper name and by measured size. The default is tried in order: a paper
 * the system names, the locale's, libpaper's built-in one, then Letter. Measured sizes are
 * converted to micrometres and snapped to a table entry where one is close enough.
 */
#include "platform/print/internal/Paper.h"

#include "platform/print/DevMode.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <langinfo.h>
#include <locale.h>
#include <paper.h>
#include <strings.h>
#include <unistd.h>

namespace {

constexpr int32_t Inches(double inches) {
    // The cast drops any fraction; 8.5 inches gives 215900 and 3.875 gives 98425, both whole.
    return int32_t(inches * MICROMETRES_PER_INCH);
}
constexpr int32_t Millimetres(int32_t mm) {
    return mm * 1000;
}

struct CPaperEntry {
    int16_t code;
    int32_t width;
    int32_t length;
    const char* name; // libpaper's name, or null
};

// The order matters where sizes coincide, as the search by size takes the first match: 8.5 by 11
// inches comes back as Letter, not as Letter Small or Note.
const CPaperEntry g_papers[] = {
    {DMPAPER_LETTER, Inches(8.5), Inches(11), "letter"},
    {DMPAPER_LETTERSMALL, Inches(8.5), Inches(11), nullptr},
    {DMPAPER_TABLOID, Inches(11), Inches(17), "tabloid"},
    {DMPAPER_LEDGER, Inches(17), Inches(11), "ledger"},
    {DMPAPER_LEGAL, Inches(8.5), Inches(14), "legal"},
    {DMPAPER_STATEMENT, Inches(5.5), Inches(8.5), "statement"},
    {DMPAPER_EXECUTIVE, Inches(7.25), Inches(10.5), "executive"},
    {DMPAPER_A3, Millimetres(297), Millimetres(420), "a3"},
    {DMPAPER_A4, Millimetres(210), Millimetres(297), "a4"},
    {DMPAPER_A4SMALL, Millimetres(210), Millimetres(297), nullptr},
    {DMPAPER_A5, Millimetres(148), Millimetres(210), "a5"},
    {DMPAPER_B4, Millimetres(250), Millimetres(354), nullptr},
    {DMPAPER_B5, Millimetres(182), Millimetres(257), nullptr},
    {DMPAPER_FOLIO, Inches(8.5), Inches(13), "folio"},
    {DMPAPER_QUARTO, Millimetres(215), Millimetres(275), "quarto"},
    {DMPAPER_10X14, Inches(10), Inches(14), "10x14"},
    {DMPAPER_11X17, Inches(11), Inches(17), "11x17"},
    {DMPAPER_NOTE, Inches(8.5), Inches(11), "note"},
    {DMPAPER_ENV_9, Inches(3.875), Inches(8.875), nullptr},
    {DMPAPER_ENV_10, Inches(4.125), Inches(9.5), "comm10"},
    {DMPAPER_ENV_11, Inches(4.5), Inches(10.375), nullptr},
    {DMPAPER_ENV_12, Inches(4.75), Inches(11), nullptr},
    {DMPAPER_ENV_14, Inches(5), Inches(11.5), nullptr},
    {DMPAPER_ENV_DL, Millimetres(110), Millimetres(220), "dl"},
    {DMPAPER_ENV_C5, Millimetres(162), Millimetres(229), "c5"},
};

const CPaperEntry* FindEntry(int16_t code) {
    for (const CPaperEntry& entry : g_papers) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

// A size measured elsewhere (in points or whole millimetres) is one of ours when it is
// within a millimetre.
CPaperSize PaperOfSize(int32_t width, int32_t length) {
    // A4 given as 595 by 842 points measures 209903 by 297039 and comes back as exactly 210000 by
    // 297000. Letter given as 216 by 279 millimetres is off by 100 and 400 micrometres and matches
    // too. Width and length are not swapped for the comparison.
    for (const CPaperEntry& entry : g_papers) {
        if (std::abs(entry.width - width) <= 1000 && std::abs(entry.length - length) <= 1000)
            return {entry.code, entry.width, entry.length};
    }
    return {DMPAPER_USER, width, length};
}

// libpaper always answers, falling back on its built-in default; only a paper the
// system really names (PAPERSIZE, or the papersize file) comes before the locale's.
bool SystemNamesPaper() {
    const char* variable = std::getenv("PAPERSIZE");
    // An empty variable counts as unset, and the papersize file is looked at next.
    if (variable && *variable)
        return true;
    const char* file = systempapersizefile();
    // Only tests that the file can be read; its contents are left to libpaper.
    return file && access(file, R_OK) == 0;
}

bool PaperFromLibpaper(CPaperSize* paper) {
    // The name is allocated for the caller, so each way out below has to free it.
    char* name = systempapername();
    if (!name)
        return false;
    for (const CPaperEntry& entry : g_papers) {
        // A name in the table settles the size without libpaper's own list; entries with no name
        // are passed over.
        if (entry.name && strcasecmp(entry.name, name) == 0) {
            *paper = {entry.code, entry.width, entry.length};
            std::free(name);
            return true;
        }
    }
    bool found = false;
    // libpaper's paper list is used only between paperinit and paperdone, and the size is copied
    // out before the latter.
    paperinit();
    if (const struct paper* info = paperinfo(name)) {
        auto toMicrometres = [](double points) {
            // PostScript points are 72 to the inch, so 612 points give 215900 micrometres.
            return int32_t(std::lround(points * MICROMETRES_PER_INCH / 72.0));
        };
        *paper = PaperOfSize(toMicrometres(paperpswidth(info)), toMicrometres(paperpsheight(info)));
        // A size of zero is refused, though paper has been written by then; callers go by the
        // result alone.
        found = paper->width > 0 && paper->length > 0;
    }
    paperdone();
    std::free(name);
    return found;
}

bool PaperFromLocale(CPaperSize* paper) {
    // A locale object of our own, so that the program's global locale stays as it is.
    locale_t locale = newlocale(LC_PAPER_MASK, "", nullptr);
    if (!locale)
        return false;
    // glibc hands these numbers over in the pointer itself.
    auto number = [locale](nl_item item) {
        // The pointer is turned back into a number and must not be read as a string.
        return unsigned(reinterpret_cast<uintptr_t>(nl_langinfo_l(item, locale)));
    };
    const unsigned width = number(_NL_PAPER_WIDTH);
    const unsigned height = number(_NL_PAPER_HEIGHT);
    // Both sizes are plain numbers by now, so the locale can go before they are checked.
    freelocale(locale);
    // The upper limit of ten metres also keeps the conversion to micrometres well inside 32 bits.
    if (width == 0 || height == 0 || width > 10000 || height > 10000)
        return false;
    *paper = PaperOfSize(Millimetres(int32_t(width)), Millimetres(int32_t(height)));
    return true;
}

} // namespace

// On false the caller's paper is left as it was.
bool FindPaperSize(int16_t code, CPaperSize* paper) {
    const CPaperEntry* entry = FindEntry(code);
    if (!entry)
        return false;
    *paper = {entry->code, entry->width, entry->length};
    return true;
}

CPaperSize DefaultPaperSize() {
    CPaperSize paper;
    // When libpaper fails on the paper the system names, the locale still gets its turn.
    if (SystemNamesPaper() && PaperFromLibpaper(&paper))
        return paper;
    if (PaperFromLocale(&paper) || PaperFromLibpaper(&paper))
        return paper;
    // Letter is in the table, so this lookup succeeds and overwrites whatever a failed attempt
    // left.
    FindPaperSize(DMPAPER_LETTER, &paper);
    return paper;
}

const int16_t* KnownPaperCodes() {
    // Built on the first call and kept for the program's life, so the returned pointer stays
    // valid. The array is one longer than the table and starts zeroed, which leaves the closing 0
    // in place.
    static const std::array<int16_t, std::size(g_papers) + 1> codes = [] {
        std::array<int16_t, std::size(g_papers) + 1> list{};
        for (size_t i = 0; i < std::size(g_papers); ++i)
            list[i] = g_papers[i].code;
        return list;
    }();
    return codes.data();
}
