// The CUPS driver. Every request goes to the server libcups is configured for, never to a
// port's text, on a connection with finite timeouts and no password prompt, so that a
// server that is missing, slow or gone cannot hang the program for long.
#include "platform/print/drivers/CupsDriver.h"

#include "platform/core/Unicode.h"
#include "platform/print/internal/CairoDevice.h"
#include "platform/print/internal/DriverSettings.h"
#include "platform/print/Gdi.h"
#include "platform/print/internal/OutputSink.h"
#include "platform/print/internal/Paper.h"
#include "platform/print/PrinterDriver.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <time.h>

namespace {

constexpr const char* DRIVER_NAME = "CUPS";
constexpr DWORD CUPS_MAGIC = 0x50554351; // "QCUP"
// A refused connection fails at once; these bound a server that does not answer.
constexpr int CONNECT_TIMEOUT_MS = 5000;
constexpr double IO_TIMEOUT_SECONDS = 15.0;
constexpr size_t IPP_NAME_LIMIT = 255; // octets of an IPP name value
constexpr const char* LOCAL_PORT = "local";
constexpr int MICROMETRES_PER_HUNDREDTH_MM = 10;

// --- the connection ------------------------------------------------------------------

// A write to a socket whose peer has gone may raise SIGPIPE, which would end the program,
// and libcups does not promise to prevent it on every kind of connection. While a guard
// lives, SIGPIPE is blocked on this thread and one raised meanwhile is taken away again.
class CSigPipeGuard {
public:
    CSigPipeGuard() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_saved);
    }
    ~CSigPipeGuard() {
        if (!m_wasPending) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                timespec now{};
                sigtimedwait(&m_pipe, nullptr, &now);
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_saved, nullptr);
    }
    CSigPipeGuard(const CSigPipeGuard&) = delete;
    CSigPipeGuard& operator=(const CSigPipeGuard&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_saved;
    bool m_wasPending = false;
};

// No dialog can be shown from here, and a prompt on the terminal would block: a server
// that wants a password simply refuses.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

struct CHttpClose {
    void operator()(http_t* http) const {
        CSigPipeGuard guard;
        httpClose(http);
    }
};
using CHttp = std::unique_ptr<http_t, CHttpClose>;

struct CIppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using CIpp = std::unique_ptr<ipp_t, CIppDelete>;

// A connection to the configured server, or none.
CHttp ConnectToServer() {
    CSigPipeGuard guard;
    cupsSetPasswordCB2(&NoPassword, nullptr);
    // Forget what libcups took from the environment and client.conf before, so that the
    // server configured now is the one reached.
    cupsSetServer(nullptr);
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                CONNECT_TIMEOUT_MS, nullptr);
    if (!http)
        return nullptr;
    httpSetTimeout(http, IO_TIMEOUT_SECONDS, nullptr, nullptr);
    return CHttp(http);
}

bool IsSuccess(ipp_status_t status) {
    return status < IPP_STATUS_REDIRECTION_OTHER_SITE;
}

// Sends a request and returns the server's successful answer, or none.
CIpp Request(http_t* http, ipp_t* request) {
    CSigPipeGuard guard;
    CIpp response(cupsDoRequest(http, request, "/"));
    if (!response || !IsSuccess(ippGetStatusCode(response.get())))
        return nullptr;
    return response;
}

// --- names and texts -----------------------------------------------------------------

// A queue name as the server accepts one: 1 to 127 bytes, no blanks or control
// characters, none of / \ ? ' " #. Anything else could change the request's URI.
bool IsQueueName(const char* name) {
    if (!name)
        return false;
    const size_t length = std::strlen(name);
    if (length == 0 || length > 127)
        return false;
    for (const char* c = name; *c; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte <= 0x20 || byte == 0x7F || std::strchr("/\\?'\"#", *c))
            return false;
    }
    return true;
}

std::string PrinterUri(const char* name) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name);
    return uri;
}

// A job or document name as IPP wants it: UTF-8 of at most 255 octets, without control
// characters. A name that is not UTF-8 is taken as ANSI text.
std::string IppName(const std::string& name) {
    std::string plain = NameAsPlainUtf8(name);
    if (plain.size() > IPP_NAME_LIMIT) {
        size_t cut = IPP_NAME_LIMIT;
        while (cut > 0 && (static_cast<unsigned char>(plain[cut]) & 0xC0) == 0x80)
            --cut;
        plain.resize(cut);
    }
    return plain.empty() ? "Untitled" : plain;
}

// A text from the server as it may go into a device line: control characters, which would
// break the line, become '?'.
std::string ShownText(const char* text) {
    std::string shown = text ? text : "";
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return shown;
}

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
        if (const char* uri = StringOf(printer, uriName); uri && *uri)
            return ShownText(UriWithoutCredentials(uri).c_str());
    }
    for (const char* textName : {"printer-location", "printer-info"}) {
        if (const char* text = StringOf(printer, textName); text && *text)
            return ShownText(text);
    }
    return LOCAL_PORT;
}

const char* const g_listAttributes[] = {"printer-name", "device-uri", "printer-uri-supported",
                                        "printer-location", "printer-info"};

std::optional<CPrinterEntry> EntryOf(ipp_t* printer) {
    const char* name = StringOf(printer, "printer-name");
    if (!IsQueueName(name))
        return std::nullopt;
    return CPrinterEntry{name, DRIVER_NAME, PortOf(printer)};
}

// --- the destination's defaults ------------------------------------------------------

// The first of the attributes of that name whose value says something: a printer's own
// defaults come before the ones of its driver, which may say "no-value".
ipp_attribute_t* FindValue(ipp_t* ipp, const char* name) {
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
        if (strcasecmp(text, "landscape") == 0 || strcasecmp(text, "reverse-landscape") == 0)
            value = 4;
        else if (strcasecmp(text, "portrait") == 0 || strcasecmp(text, "reverse-portrait") == 0)
            value = 3;
        else
            value = std::atoi(text);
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
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        across = ippGetResolution(attribute, 0, &y, &units);
        down = y;
        perCentimetre = units == IPP_RES_PER_CM;
    } else if (IsStringTag(tag)) {
        // "600dpi", "300x600dpi", "118dpcm", as printer options write them.
        const char* text = ippGetString(attribute, 0, nullptr);
        char* end = nullptr;
        across = text ? std::strtod(text, &end) : 0;
        down = across;
        if (end && *end == 'x')
            down = std::strtod(end + 1, &end);
        perCentimetre = end && std::strcmp(end, "dpcm") == 0;
        if (!end || (!perCentimetre && std::strcmp(end, "dpi") != 0))
            return std::nullopt;
    }
    double dpi = std::min(across, down) * (perCentimetre ? 2.54 : 1.0);
    if (!(dpi > 0))
        return std::nullopt;
    return int16_t(std::clamp<long>(std::lround(dpi), MIN_RESOLUTION, MAX_RESOLUTION));
}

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

// The destination's defaults, or none when the server cannot be reached or has no such
// destination.
std::optional<CDriverSettings> QueryDefaults(const char* device) {
    if (!IsQueueName(device))
        return std::nullopt;
    CHttp http = ConnectToServer();
    if (!http)
        return std::nullopt;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 PrinterUri(device).c_str());
    static const char* const wanted[] = {"media-default", "media-col-default",
                                         "orientation-requested-default",
                                         "printer-resolution-default"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
    CIpp response = Request(http.get(), request);
    if (!response)
        return std::nullopt;
    return SettingsOf(device, response.get());
}

// --- the job ---------------------------------------------------------------------------

int16_t ErrorOfStatus(ipp_status_t status, const char* message) {
    if (status == IPP_STATUS_ERROR_REQUEST_ENTITY)
        return SP_OUTOFDISK;
    // A server that cannot store the document says so in words.
    if (status >= IPP_STATUS_ERROR_INTERNAL && message &&
        (strcasestr(message, "space") || strcasestr(message, "disk full")))
        return SP_OUTOFDISK;
    return SP_ERROR;
}

// How long a failed write waits for the server's answer.
constexpr int ANSWER_WAIT_MS = 1000;

// Why a write of the document failed. A server that stops taking the document answers
// before it closes the connection; libcups may have read that answer, or it may still
// wait unread on the socket (libcups reads nothing once its write failed).
int16_t ErrorOfFailedWrite(http_t* http, http_status_t status) {
    if (status == HTTP_STATUS_ERROR)
        status = httpGetStatus(http);
    if (status == HTTP_STATUS_REQUEST_TOO_LARGE)
        return SP_OUTOFDISK;
    // The answer may still be on its way when the write fails: wait a moment for it.
    pollfd socket{httpGetFd(http), POLLIN, 0};
    poll(&socket, 1, ANSWER_WAIT_MS);
    char answer[64] = {};
    int major = 0, minor = 0, code = 0;
    if (recv(httpGetFd(http), answer, sizeof answer - 1, MSG_PEEK | MSG_DONTWAIT) > 0 &&
        std::sscanf(answer, "HTTP/%d.%d %d", &major, &minor, &code) == 3 &&
        code == HTTP_STATUS_REQUEST_TOO_LARGE)
        return SP_OUTOFDISK;
    return SP_ERROR;
}

// The PWG name of a standard paper, so that the printer takes the paper the document was
// laid out on; empty for a size of its own.
std::string MediaName(const CPageGeometry& page) {
    const double toHundredthsMm = 2540.0 / 72.0;
    int width = int(std::lround(std::min(page.widthPoints, page.heightPoints) * toHundredthsMm));
    int length = int(std::lround(std::max(page.widthPoints, page.heightPoints) * toHundredthsMm));
    pwg_media_t* media = pwgMediaForSize(width, length);
    if (!media || !media->pwg || std::strncmp(media->pwg, "custom_", 7) == 0)
        return {};
    return media->pwg;
}

// A document as a job on a destination. The job is made with the document's first bytes
// and takes them as they come; finishing the document hands the job to the printer.
class CCupsSink : public COutputSink {
public:
    CCupsSink(std::string destination, std::string media)
        : m_destination(std::move(destination)), m_media(std::move(media)) {}
    ~CCupsSink() override { DiscardDocument(); }
    CCupsSink(const CCupsSink&) = delete;
    CCupsSink& operator=(const CCupsSink&) = delete;

    int16_t OpenDocument(const std::string& name) override {
        if (m_open || !IsQueueName(m_destination.c_str()))
            return SP_ERROR;
        m_title = IppName(name);
        m_open = true;
        m_failure = 0;
        return 1;
    }

    int16_t Write(const unsigned char* data, size_t length) override {
        if (!m_open)
            return SP_ERROR;
        if (m_failure)
            return m_failure;
        if (!m_http) {
            if (int16_t started = StartJob(); started < 0)
                return m_failure = started;
        }
        CSigPipeGuard guard;
        http_status_t status =
            cupsWriteRequestData(m_http.get(), reinterpret_cast<const char*>(data), length);
        if (status != HTTP_STATUS_CONTINUE)
            return m_failure = ErrorOfFailedWrite(m_http.get(), status);
        return 1;
    }

    int16_t CloseDocument() override {
        if (!m_open)
            return SP_ERROR;
        int16_t result = m_failure;
        if (!result && m_http) {
            CSigPipeGuard guard;
            ipp_status_t status = cupsFinishDocument(m_http.get(), m_destination.c_str());
            if (IsSuccess(status))
                result = 1;
            else if (httpGetStatus(m_http.get()) == HTTP_STATUS_REQUEST_TOO_LARGE)
                result = SP_OUTOFDISK; // cupsd's answer when it cannot store more
            else
                result = ErrorOfStatus(status, cupsLastErrorString());
        }
        if (result < 0) {
            DiscardDocument(); // whatever the server kept of it must not print
            return result;
        }
        m_http.reset();
        m_jobId = 0;
        m_open = false;
        return 1;
    }

    void DiscardDocument() override {
        // Closing abandons a document under way; the job it was for is then cancelled on
        // a connection of its own.
        m_http.reset();
        if (m_jobId > 0) {
            if (CHttp http = ConnectToServer()) {
                CSigPipeGuard guard;
                cupsCancelJob2(http.get(), m_destination.c_str(), m_jobId, 0);
            }
        }
        m_jobId = 0;
        m_open = false;
        m_failure = 0;
    }

private:
    int16_t StartJob() {
        m_http = ConnectToServer();
        if (!m_http)
            return SP_ERROR;
        cups_option_t* options = nullptr;
        int optionCount = 0;
        if (!m_media.empty())
            optionCount = cupsAddOption("media", m_media.c_str(), optionCount, &options);
        CSigPipeGuard guard;
        m_jobId = cupsCreateJob(m_http.get(), m_destination.c_str(), m_title.c_str(), optionCount,
                                options);
        cupsFreeOptions(optionCount, options);
        if (m_jobId <= 0) {
            m_jobId = 0;
            return ErrorOfStatus(cupsLastError(), cupsLastErrorString());
        }
        http_status_t started = cupsStartDocument(m_http.get(), m_destination.c_str(), m_jobId,
                                                  m_title.c_str(), CUPS_FORMAT_PDF, 1);
        if (started != HTTP_STATUS_CONTINUE)
            return ErrorOfStatus(cupsLastError(), cupsLastErrorString());
        return 1;
    }

    std::string m_destination;
    std::string m_media;
    std::string m_title;
    bool m_open = false;
    CHttp m_http;
    int m_jobId = 0;
    int16_t m_failure = 0; // the first failed write's code; the document is then lost
};

// --- the driver --------------------------------------------------------------------------

// Whether a block is a whole one of this driver's, carrying every setting of its own.
bool IsOwnBlock(const DEVMODE& block) {
    if (block.dmSize != sizeof(DEVMODE) || block.dmDriverExtra < sizeof(CDriverExtra))
        return false;
    CDriverExtra extra;
    std::memcpy(&extra, reinterpret_cast<const char*>(&block) + sizeof(DEVMODE), sizeof extra);
    return extra.magic == CUPS_MAGIC && extra.version == DRIVER_EXTRA_VERSION;
}

class CCupsDriver : public CPrinterDriver {
public:
    const char* Name() const override { return DRIVER_NAME; }

    int16_t ExtDeviceMode(HWND, DEVMODE* output, const char* device, const char*,
                          const DEVMODE* input, const char*, WORD mode) override {
        if (mode == 0)
            return int16_t(DEVMODE_BLOCK_SIZE);
        // The destination must exist, whatever was kept for it before.
        std::optional<CDriverSettings> defaults = QueryDefaults(device);
        if (!defaults)
            return -1;
        auto kept = m_devices.find(device);
        CDriverSettings settings = kept == m_devices.end() ? *defaults : kept->second;
        if ((mode & DM_MODIFY) && input)
            MergeDevMode(&settings, *input, input->dmFields, CUPS_MAGIC);
        // DM_PROMPT: there is no settings dialog; the settings stand as they are.
        if (mode & DM_UPDATE)
            m_devices[device] = settings;
        if (mode & DM_COPY) {
            if (!output)
                return -1;
            WriteDevMode(settings, CUPS_MAGIC, output);
        }
        return 1;
    }

    std::unique_ptr<CDeviceContext> CreateContext(const char* device, const char*,
                                                  const DEVMODE* init, CContextKind kind) override {
        if (!IsQueueName(device))
            return nullptr;
        CDriverSettings settings = DefaultDriverSettings(device);
        // A whole block of ours says everything; otherwise the destination is asked.
        if (!init || !IsOwnBlock(*init)) {
            auto kept = m_devices.find(device);
            if (kept != m_devices.end()) {
                settings = kept->second;
            } else {
                std::optional<CDriverSettings> defaults = QueryDefaults(device);
                if (!defaults)
                    return nullptr;
                settings = *defaults;
            }
        }
        // As with the file drivers, every sensible value of the block is taken: the program
        // writes orientation and paper into a block without touching dmFields.
        if (init)
            MergeDevMode(&settings, *init, DRIVER_FIELDS, CUPS_MAGIC);
        CPageGeometry page = ComputePageGeometry(settings);
        if (kind == CContextKind::Information)
            return std::make_unique<CCairoDevice>(page);
        return std::make_unique<CCairoDevice>(page, CDocumentFormat::Pdf,
                                              std::make_unique<CCupsSink>(device, MediaName(page)));
    }

    std::vector<CPrinterEntry> EnumDevices() override {
        std::vector<CPrinterEntry> devices;
        CHttp http = ConnectToServer();
        if (!http)
            return devices;
        ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      int(std::size(g_listAttributes)), nullptr, g_listAttributes);
        CIpp response = Request(http.get(), request);
        if (!response)
            return devices;
        // The answer holds one group of attributes per destination.
        CIpp printer(ippNew());
        auto takePrinter = [&] {
            if (std::optional<CPrinterEntry> entry = EntryOf(printer.get()))
                devices.push_back(std::move(*entry));
            printer.reset(ippNew());
        };
        for (ipp_attribute_t* attribute = ippFirstAttribute(response.get()); attribute;
             attribute = ippNextAttribute(response.get())) {
            if (ippGetGroupTag(attribute) != IPP_TAG_PRINTER || !ippGetName(attribute)) {
                takePrinter();
                continue;
            }
            ippCopyAttribute(printer.get(), attribute, 0);
        }
        takePrinter();
        return devices;
    }

    std::optional<CPrinterEntry> DefaultDevice() override {
        CHttp http = ConnectToServer();
        if (!http)
            return std::nullopt;
        ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      int(std::size(g_listAttributes)), nullptr, g_listAttributes);
        CIpp response = Request(http.get(), request);
        if (!response)
            return std::nullopt;
        return EntryOf(response.get());
    }

private:
    // What DM_UPDATE made the current settings of a destination, for the life of the
    // process; the server's own defaults are left alone.
    std::map<std::string, CDriverSettings> m_devices;
};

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

std::string UriWithoutCredentials(const std::string& uri) {
    const size_t scheme = uri.find("://");
    if (scheme == std::string::npos)
        return uri;
    const size_t authority = scheme + 3;
    const size_t end = uri.find_first_of("/?#", authority);
    const size_t at = uri.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
    if (at == std::string::npos || at < authority)
        return uri;
    return uri.substr(0, authority) + uri.substr(at + 1);
}

std::unique_ptr<CPrinterDriver> CreateCupsDriver() {
    return std::make_unique<CCupsDriver>();
}
