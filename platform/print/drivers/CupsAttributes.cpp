/*
 * Translates between the names and IPP attributes of a CUPS server and the print layer's printer
 * entries and settings. A query checks the destination name, opens a connection, asks for a list
 * of attributes and hands the answer to readers that each look for one setting. What an answer
 * lacks, or gives in a form the readers do not take, leaves the driver's default in place. Listing
 * works on a whole response instead, cutting it into one message per destination before reading an
 * entry from it. No state is kept between calls.
 */
#include "platform/print/drivers/CupsAttributes.h"

#include "platform/core/Unicode.h"
#include "platform/print/drivers/CupsConnection.h"
#include "platform/print/drivers/CupsPaper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>

#include <strings.h>

namespace {

constexpr size_t IPP_NAME_LIMIT = 255; // octets of an IPP name value
// The port shown for a destination that gives neither a URI nor a location or description.
constexpr const char* LOCAL_PORT = "local";

} // namespace

// Takes 1 to 127 bytes without blanks, control characters or the listed punctuation. A comma
// passes, so a name accepted here can still be refused by FitsDeviceLine in the driver registry.
bool IsQueueName(const char* name) {
    if (!name)
        return false;
    const size_t length = std::strlen(name);
    if (length == 0 || length > 127)
        return false;
    for (const char* c = name; *c; ++c) {
        // Without the cast, bytes of 0x80 and up would be negative where char is signed and fail
        // the 0x20 test, which would refuse every UTF-8 name outside ASCII.
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte <= 0x20 || byte == 0x7F || std::strchr("/\\?'\"#", *c))
            return false;
    }
    return true;
}

// A queue, or a queue and an instance, as in "office/draft". Only the first slash splits the name:
// in "a/b/c" the second part is "b/c", which IsQueueName refuses for its slash, and "office/"
// fails on its empty part.
bool IsDestinationName(const char* name) {
    if (!name)
        return false;
    const char* slash = std::strchr(name, '/');
    if (!slash)
        return IsQueueName(name);
    return IsQueueName(std::string(name, slash).c_str()) && IsQueueName(slash + 1);
}

// "office/draft" gives "office"; without a slash, find returns npos and substr keeps the whole
// name.
std::string QueueOfDestination(const std::string& destination) {
    return destination.substr(0, destination.find('/'));
}

// The name goes in as a format argument and is percent-encoded, so a '%' in it is not read as an
// escape. It should be a queue without its instance, as QueryPrinterAttributes passes it.
std::string PrinterUri(const char* name) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name);
    return uri;
}

// The name is cleaned before it is cut, so the limit holds for the bytes that are returned. A name
// with nothing left becomes "Untitled".
std::string IppName(const std::string& name) {
    std::string plain = NameAsPlainUtf8(name);
    plain.resize(Utf8PrefixLength(plain, IPP_NAME_LIMIT));
    return plain.empty() ? "Untitled" : plain;
}

namespace {

// A text from the server as it may go into a device line: control characters, which would
// break the line, become '?'.
std::string ShownText(const char* text) {
    std::string shown = text ? text : "";
    for (char& c : shown) {
        if (IsAsciiControl(static_cast<unsigned char>(c)))
            c = '?';
    }
    return shown;
}

// The first value of the attribute if it is of a string type, else null. The text belongs to the
// message, so it must be used or copied before the message is freed.
const char* StringOf(ipp_t* ipp, const char* name) {
    ipp_attribute_t* attribute = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    if (!attribute || ippGetCount(attribute) < 1)
        return nullptr;
    switch (ippGetValueTag(attribute)) {
    case IPP_TAG_TEXT:
    case IPP_TAG_NAME:
    case IPP_TAG_KEYWORD:
    case IPP_TAG_URI:
    case IPP_TAG_TEXTLANG:
    case IPP_TAG_NAMELANG:
        return ippGetString(attribute, 0, nullptr);
    default:
        return nullptr;
    }
}

// Where a destination prints, for the user: its device, else its own URI, else where it
// stands or what it is called; never a URI's password.
std::string PortOf(ipp_t* printer) {
    for (const char* uriName : {"device-uri", "printer-uri-supported"}) {
        // An empty value counts as missing, so the search goes on to the next attribute.
        if (const char* uri = StringOf(printer, uriName); uri && *uri)
            return ShownText(UriWithoutCredentials(uri).c_str());
    }
    for (const char* textName : {"printer-location", "printer-info"}) {
        if (const char* text = StringOf(printer, textName); text && *text)
            return ShownText(text);
    }
    return LOCAL_PORT;
}

} // namespace

// These are the attributes EntryOf and PortOf look up; the list and those two functions have to be
// kept in step.
const char* const g_listAttributes[5] = {"printer-name", "device-uri", "printer-uri-supported",
                                         "printer-location", "printer-info"};

// Nothing for a missing or unusable name. The name needs no ShownText, since IsQueueName has
// already refused control characters; the port gets it in PortOf.
std::optional<CPrinterEntry> EntryOf(ipp_t* printer) {
    const char* name = StringOf(printer, "printer-name");
    if (!IsQueueName(name))
        return std::nullopt;
    return CPrinterEntry{name, CUPS_DRIVER_NAME, PortOf(printer)};
}

std::vector<CPrinterEntry> EntriesOf(ipp_t* response) {
    std::vector<CPrinterEntry> entries;
    // The answer holds one group of attributes per destination.
    CIpp printer(ippNew());
    // Turns the attributes gathered so far into an entry and starts an empty message, so nothing
    // carries over to the next destination. With nothing gathered there is no name and no entry,
    // which makes repeated calls harmless.
    auto takePrinter = [&] {
        if (std::optional<CPrinterEntry> entry = EntryOf(printer.get()))
            entries.push_back(std::move(*entry));
        printer.reset(ippNew());
    };
    for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute;
         attribute = ippNextAttribute(response)) {
        // A nameless attribute separates two groups, and other groups, such as the operation
        // attributes at the front, are not printers. Either one ends the current destination.
        if (ippGetGroupTag(attribute) != IPP_TAG_PRINTER || !ippGetName(attribute)) {
            takePrinter();
            continue;
        }
        // A copy in a message of its own keeps EntryOf's lookups from moving the position this
        // loop holds in the response.
        ippCopyAttribute(printer.get(), attribute, 0);
    }
    // The last group may have no separator after it, so it is taken here.
    takePrinter();
    return entries;
}

namespace {

// The first of the attributes of that name whose value says something: a printer's own
// defaults come before the ones of its driver, which may say "no-value".
ipp_attribute_t* FindValue(ipp_t* ipp, const char* name) {
    // ippFindNextAttribute goes on from the message's current position, so no other lookup in this
    // message may come between the two calls.
    for (ipp_attribute_t* attribute = ippFindAttribute(ipp, name, IPP_TAG_ZERO); attribute;
         attribute = ippFindNextAttribute(ipp, name, IPP_TAG_ZERO)) {
        ipp_tag_t tag = ippGetValueTag(attribute);
        if (tag != IPP_TAG_NOVALUE && tag != IPP_TAG_UNKNOWN && tag != IPP_TAG_DELETEATTR &&
            ippGetCount(attribute) > 0)
            return attribute;
    }
    return nullptr;
}

bool IsStringTag(ipp_tag_t tag) {
    return tag == IPP_TAG_KEYWORD || tag == IPP_TAG_NAME || tag == IPP_TAG_TEXT ||
           tag == IPP_TAG_NAMELANG || tag == IPP_TAG_TEXTLANG;
}

// The media name is tried first; when it is missing or PaperOfMedia does not know it, the size
// inside media-col-default is used.
std::optional<CMediaPaper> DefaultPaper(ipp_t* printer) {
    if (ipp_attribute_t* media = FindValue(printer, "media-default");
        media && IsStringTag(ippGetValueTag(media))) {
        CMediaPaper paper;
        if (PaperOfMedia(ippGetString(media, 0, nullptr), &paper))
            return paper;
    }
    ipp_attribute_t* collection = FindValue(printer, "media-col-default");
    if (!collection || ippGetValueTag(collection) != IPP_TAG_BEGIN_COLLECTION)
        return std::nullopt;
    ipp_t* col = ippGetCollection(collection, 0);
    ipp_attribute_t* size = ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION);
    if (!size)
        return std::nullopt;
    ipp_t* dimensions = ippGetCollection(size, 0);
    ipp_attribute_t* x = ippFindAttribute(dimensions, "x-dimension", IPP_TAG_INTEGER);
    ipp_attribute_t* y = ippFindAttribute(dimensions, "y-dimension", IPP_TAG_INTEGER);
    // IPP counts these in hundredths of a millimetre, so A4 arrives as 21000 by 29700. A missing
    // side, or one of zero or less, means no paper.
    if (!x || !y || ippGetInteger(x, 0) <= 0 || ippGetInteger(y, 0) <= 0)
        return std::nullopt;
    return PaperOfSize(ippGetInteger(x, 0), ippGetInteger(y, 0));
}

// orientation-requested: 4 landscape, 5 reverse landscape; 3 and 6 portrait.
std::optional<int16_t> DefaultOrientation(ipp_t* printer) {
    ipp_attribute_t* attribute = FindValue(printer, "orientation-requested-default");
    if (!attribute)
        return std::nullopt;
    int value = 0;
    ipp_tag_t tag = ippGetValueTag(attribute);
    if (tag == IPP_TAG_ENUM || tag == IPP_TAG_INTEGER) {
        value = ippGetInteger(attribute, 0);
    } else if (IsStringTag(tag)) {
        const char* text = ippGetString(attribute, 0, nullptr);
        if (!text)
            return std::nullopt;
        // Other text is read as a number and clamped before it is narrowed to int: 4294967300
        // could otherwise wrap to 4 and pass for landscape, but becomes 100 and matches nothing.
        // Text without a number gives 0, which is no orientation either.
        if (strcasecmp(text, "landscape") == 0 || strcasecmp(text, "reverse-landscape") == 0)
            value = 4;
        else if (strcasecmp(text, "portrait") == 0 || strcasecmp(text, "reverse-portrait") == 0)
            value = 3;
        else
            value = int(std::clamp(std::strtol(text, nullptr, 10), -1L, 100L));
    }
    if (value == 4 || value == 5)
        return DMORIENT_LANDSCAPE;
    if (value == 3 || value == 6)
        return DMORIENT_PORTRAIT;
    return std::nullopt;
}

// printer-resolution. A device unit is the same across and down, so a resolution that
// differs between the two is taken at its coarser one.
std::optional<int16_t> DefaultResolution(ipp_t* printer) {
    ipp_attribute_t* attribute = FindValue(printer, "printer-resolution-default");
    if (!attribute)
        return std::nullopt;
    double across = 0;
    double down = 0;
    bool perCentimetre = false;
    ipp_tag_t tag = ippGetValueTag(attribute);
    if (tag == IPP_TAG_RESOLUTION) {
        std::optional<double> dpi = DotsPerInch(attribute, 0);
        if (!dpi)
            return std::nullopt;
        // DotsPerInch has already converted the units, so perCentimetre stays false and the factor
        // below is 1.
        across = down = *dpi;
    } else if (IsStringTag(tag)) {
        // "600dpi", "300x600dpi", "118dpcm", as printer options write them.
        const char* text = ippGetString(attribute, 0, nullptr);
        char* end = nullptr;
        across = text ? std::strtod(text, &end) : 0;
        down = across;
        // In "300x600dpi" the first number stops at the 'x' and the second at "dpi", giving 300
        // and 600, of which 300 is taken. "118dpcm" has one number for both directions and comes
        // to 118 * 2.54 = 299.72, rounded to 300.
        if (end && *end == 'x')
            down = std::strtod(end + 1, &end);
        perCentimetre = end && std::strcmp(end, "dpcm") == 0;
        if (!end || (!perCentimetre && std::strcmp(end, "dpi") != 0))
            return std::nullopt;
    }
    double dpi = std::min(across, down) * (perCentimetre ? 2.54 : 1.0);
    // Written as a negation so that NaN is refused too; dpi <= 0 would let it through.
    if (!(dpi > 0))
        return std::nullopt;
    // Clamped before it is rounded: a server may send any number, infinity included.
    dpi = std::min(dpi, double(MAX_RESOLUTION));
    // A positive value below MIN_RESOLUTION is raised to it, not refused.
    return int16_t(std::clamp<long>(std::lround(dpi), MIN_RESOLUTION, MAX_RESOLUTION));
}

} // namespace

// The coarser of the two directions, unrounded: 118 by 236 per centimetre gives 299.72. Empty for
// unknown units or a value that is not positive.
std::optional<double> DotsPerInch(ipp_attribute_t* resolution, int index) {
    int down = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int across = ippGetResolution(resolution, index, &down, &units);
    // The units are the server's byte, which need not be one of the enumeration's values:
    // they are looked at as a number.
    std::underlying_type_t<ipp_res_t> unitsValue = 0;
    std::memcpy(&unitsValue, &units, sizeof unitsValue);
    if (unitsValue != IPP_RES_PER_INCH && unitsValue != IPP_RES_PER_CM)
        return std::nullopt;
    const double dpi = std::min(across, down) * (unitsValue == IPP_RES_PER_CM ? 2.54 : 1.0);
    if (!(dpi > 0))
        return std::nullopt;
    return dpi;
}

// Starts from the driver's defaults and replaces each setting on its own, so an unreadable
// resolution does not cost the paper. The three paper fields change together, as the code and the
// size describe one paper.
CDriverSettings SettingsOf(const char* device, ipp_t* printer) {
    CDriverSettings settings = DefaultDriverSettings(device);
    if (std::optional<CMediaPaper> paper = DefaultPaper(printer)) {
        settings.paperSize = paper->code;
        settings.paperWidth = paper->width;
        settings.paperLength = paper->length;
    }
    if (std::optional<int16_t> orientation = DefaultOrientation(printer))
        settings.orientation = *orientation;
    if (std::optional<int16_t> resolution = DefaultResolution(printer))
        settings.resolution = *resolution;
    return settings;
}

// Null when the name is refused, which happens before any connection is opened, or when no
// connection can be made. Count must be the number of entries in names.
CIpp QueryPrinterAttributes(const char* device, const char* const* names, int count) {
    if (!IsDestinationName(device))
        return nullptr;
    std::unique_ptr<CCupsConnection> connection = CCupsConnection::Open();
    if (!connection)
        return nullptr;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    // The server knows queues, not instances, so "office/draft" asks about "office".
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 PrinterUri(QueueOfDestination(device).c_str()).c_str());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count,
                  nullptr, names);
    return connection->Request(request);
}

// Empty means there was no answer; an answer that names no defaults still gives settings, those of
// DefaultDriverSettings. An attribute that SettingsOf's readers look up has to be in this list to
// be requested.
std::optional<CDriverSettings> QueryDefaults(const char* device) {
    static const char* const wanted[] = {"media-default", "media-col-default",
                                         "orientation-requested-default",
                                         "printer-resolution-default"};
    CIpp response = QueryPrinterAttributes(device, wanted, int(std::size(wanted)));
    if (!response)
        return std::nullopt;
    return SettingsOf(device, response.get());
}

std::string UriWithoutCredentials(const std::string& uri) {
    const size_t scheme = uri.find("://");
    if (scheme == std::string::npos)
        return uri;
    const size_t authority = scheme + 3;
    const size_t end = uri.find_first_of("/?#", authority);
    // The search runs backwards from the end of the authority, so an '@' in the path is left alone
    // and one inside the password does not cut it short. With "u:p@h/q" after the scheme, "h/q" is
    // kept.
    const size_t at = uri.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
    // An '@' before the authority is no user part, and the URI is returned unchanged.
    if (at == std::string::npos || at < authority)
        return uri;
    return uri.substr(0, authority) + uri.substr(at + 1);
}
