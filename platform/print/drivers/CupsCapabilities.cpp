// What a CUPS queue offers a user to choose from: the media and the resolutions the
// destination reports it supports (media-supported, printer-resolution-supported).
#include "platform/print/drivers/CupsDriver.h"

#include "platform/print/drivers/CupsAttributes.h"
#include "platform/print/drivers/CupsConnection.h"
#include "platform/print/drivers/CupsPaper.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

bool SamePaper(const CPaperChoice& a, const CPaperChoice& b) {
    return a.code == b.code && a.width == b.width && a.length == b.length;
}

} // namespace

std::vector<CPaperChoice> CCupsDriver::Papers(const char* device, const char* port) {
    static const char* const wanted[] = {"media-supported"};
    CIpp answer = QueryPrinterAttributes(device, wanted, int(std::size(wanted)));
    ipp_attribute_t* media =
        answer ? ippFindAttribute(answer.get(), "media-supported", IPP_TAG_ZERO) : nullptr;
    if (!media)
        return CPrinterDriver::Papers(device, port);
    std::vector<CPaperChoice> papers;
    for (int i = 0; i < ippGetCount(media); ++i) {
        CMediaPaper paper;
        // Custom ranges ("custom_min_...") and names without a size are no paper to pick.
        if (!PaperOfMedia(ippGetString(media, i, nullptr), &paper))
            continue;
        CPaperChoice choice{paper.code, paper.width, paper.length, PaperName(paper.code)};
        if (choice.name.empty())
            choice.name = CustomPaperName(paper.width, paper.length);
        bool listed = std::any_of(papers.begin(), papers.end(), [&](const CPaperChoice& other) {
            return SamePaper(other, choice);
        });
        if (!listed)
            papers.push_back(std::move(choice));
    }
    if (papers.empty())
        return CPrinterDriver::Papers(device, port);
    return papers;
}

std::vector<int16_t> CCupsDriver::Resolutions(const char* device, const char* port) {
    static const char* const wanted[] = {"printer-resolution-supported"};
    CIpp answer = QueryPrinterAttributes(device, wanted, int(std::size(wanted)));
    ipp_attribute_t* supported =
        answer ? ippFindAttribute(answer.get(), "printer-resolution-supported", IPP_TAG_RESOLUTION)
               : nullptr;
    if (!supported)
        return CPrinterDriver::Resolutions(device, port);
    std::vector<int16_t> resolutions;
    for (int i = 0; i < ippGetCount(supported); ++i) {
        std::optional<double> dpi = DotsPerInch(supported, i);
        if (!dpi)
            continue;
        // Clamped before it is rounded: a server may send any number.
        auto value = int16_t(std::clamp<long>(std::lround(std::min(*dpi, double(MAX_RESOLUTION))),
                                              MIN_REQUESTED_RESOLUTION, MAX_RESOLUTION));
        if (std::find(resolutions.begin(), resolutions.end(), value) == resolutions.end())
            resolutions.push_back(value);
    }
    std::sort(resolutions.begin(), resolutions.end());
    if (resolutions.empty())
        return CPrinterDriver::Resolutions(device, port);
    return resolutions;
}
