/*
 * Translates between CUPS media and device-mode paper by going through physical size. A media name
 * is looked up for its dimensions, which are then matched against the known paper codes; in the
 * other direction a page in points is turned into hundredths of a millimetre and looked up by
 * size. Both directions put the shorter side first, so orientation never affects the match.
 */
#include "platform/print/drivers/CupsPaper.h"

#include "platform/core/WinTypes.h"
#include "platform/print/DevMode.h"
#include "platform/print/internal/Paper.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MICROMETRES_PER_HUNDREDTH_MM = 10;

} // namespace

bool PaperOfMedia(const char* media, CMediaPaper* paper) {
    if (!media || !*media || !paper)
        return false;
    pwg_media_t* found = pwgMediaForPWG(media);
    if (!found)
        found = pwgMediaForLegacy(media);
    if (!found)
        found = pwgMediaForPPD(media);
    // On failure *paper keeps what the caller had in it.
    if (!found || found->width <= 0 || found->length <= 0)
        return false;
    *paper = PaperOfSize(found->width, found->length);
    return true;
}

CMediaPaper PaperOfSize(int width, int length) {
    // A size may come long side first ("iso_a4_297x210mm"); paper is kept portrait. Any
    // int is taken, so the arithmetic is 64-bit.
    int64_t shorter = std::min(width, length);
    int64_t longer = std::max(width, length);
    const int64_t shorterUm = shorter * MICROMETRES_PER_HUNDREDTH_MM;
    const int64_t longerUm = longer * MICROMETRES_PER_HUNDREDTH_MM;
    // Code 0 ends the list, and the first match wins, so list order decides between near-equal
    // sizes.
    for (const int16_t* code = KnownPaperCodes(); *code; ++code) {
        CPaperSize known;
        if (FindPaperSize(*code, &known) && std::abs(known.width - shorterUm) <= 1000 &&
            std::abs(known.length - longerUm) <= 1000)
            return {*code, 0, 0};
    }
    // Rounds to the nearest tenth, so 12345 gives 1235; a zero or negative side becomes 1 and an
    // oversized one is clamped.
    auto tenths = [](int64_t hundredths) {
        return std::max<int16_t>(ClampToInt16((hundredths + 5) / 10), 1);
    };
    return {DMPAPER_USER, tenths(shorter), tenths(longer)};
}

std::string MediaName(const CPageGeometry& page) {
    const double toHundredthsMm = 2540.0 / 72.0;
    int width = int(std::lround(std::min(page.widthPoints, page.heightPoints) * toHundredthsMm));
    int length = int(std::lround(std::max(page.widthPoints, page.heightPoints) * toHundredthsMm));
    // 612 x 792 points arrives here as 21590 x 27940. For a size it doesn't know, libcups makes up
    // a "custom_" name, which is rejected below.
    pwg_media_t* media = pwgMediaForSize(width, length);
    if (!media || !media->pwg || std::strncmp(media->pwg, "custom_", 7) == 0)
        return {};
    return media->pwg;
}
