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

// The destination's answer to a Get-Printer-Attributes for the attributes named, within
// the connection's deadlines; none when the server cannot be reached or has no such
// destination.
CIpp QueryAttributes(const char* device, const char* const* names, int count) {
    if (!IsQueueName(device))
        return nullptr;
    std::unique_ptr<CCupsConnection> connection = CCupsConnection::Open();
    if (!connection)
        return nullptr;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 PrinterUri(device).c_str());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count,
                  nullptr, names);
    return connection->Request(request);
}

bool SamePaper(const CPaperChoice& a, const CPaperChoice& b) {
    return a.code == b.code && a.width == b.width && a.length == b.length;
}

} // namespace

std::vector<CPaperChoice> CCupsDriver::Papers(const char* device, const char* port) {
    static const char* const wanted[] = {"media-supported"};
    CIpp answer = QueryAttributes(device, wanted, int(std::size(wanted)));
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
    CIpp answer = QueryAttributes(device, wanted, int(std::size(wanted)));
    ipp_attribute_t* supported =
        answer ? ippFindAttribute(answer.get(), "printer-resolution-supported", IPP_TAG_RESOLUTION)
               : nullptr;
    if (!supported)
        return CPrinterDriver::Resolutions(device, port);
    std::vector<int16_t> resolutions;
    for (int i = 0; i < ippGetCount(supported); ++i) {
        int down = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        int across = ippGetResolution(supported, i, &down, &units);
        // A device unit is the same across and down: the coarser of the two.
        double dpi = std::min(across, down) * (units == IPP_RES_PER_CM ? 2.54 : 1.0);
        if (!(dpi > 0))
            continue;
        auto value =
            int16_t(std::clamp<long>(std::lround(dpi), MIN_REQUESTED_RESOLUTION, MAX_RESOLUTION));
        if (std::find(resolutions.begin(), resolutions.end(), value) == resolutions.end())
            resolutions.push_back(value);
    }
    std::sort(resolutions.begin(), resolutions.end());
    if (resolutions.empty())
        return CPrinterDriver::Resolutions(device, port);
    return resolutions;
}
