#include "platform/print/drivers/CupsPaper.h"

#include "platform/print/DevMode.h"
#include "platform/print/internal/Paper.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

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
    if (!found || found->width <= 0 || found->length <= 0)
        return false;
    *paper = PaperOfSize(found->width, found->length);
    return true;
}

CMediaPaper PaperOfSize(int width, int length) {
    // A size may come long side first ("iso_a4_297x210mm"); paper is kept portrait.
    if (width > length)
        std::swap(width, length);
    const int32_t widthUm = width * MICROMETRES_PER_HUNDREDTH_MM;
    const int32_t lengthUm = length * MICROMETRES_PER_HUNDREDTH_MM;
    for (const int16_t* code = KnownPaperCodes(); *code; ++code) {
        CPaperSize known;
        if (FindPaperSize(*code, &known) && std::abs(known.width - widthUm) <= 1000 &&
            std::abs(known.length - lengthUm) <= 1000)
            return {*code, 0, 0};
    }
    auto tenths = [](int hundredths) {
        return int16_t(std::clamp((hundredths + 5) / 10, 1, 32767));
    };
    return {DMPAPER_USER, tenths(width), tenths(length)};
}

std::string MediaName(const CPageGeometry& page) {
    const double toHundredthsMm = 2540.0 / 72.0;
    int width = int(std::lround(std::min(page.widthPoints, page.heightPoints) * toHundredthsMm));
    int length = int(std::lround(std::max(page.widthPoints, page.heightPoints) * toHundredthsMm));
    pwg_media_t* media = pwgMediaForSize(width, length);
    if (!media || !media->pwg || std::strncmp(media->pwg, "custom_", 7) == 0)
        return {};
    return media->pwg;
}
