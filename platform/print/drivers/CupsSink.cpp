#include "platform/print/drivers/CupsSink.h"

#include "platform/print/Gdi.h"
#include "platform/print/drivers/CupsAttributes.h"

#include <cstdio>
#include <cstring>

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

namespace {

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

} // namespace

CCupsSink::CCupsSink(std::string destination, std::string media)
    : m_destination(std::move(destination)), m_media(std::move(media)) {}

CCupsSink::~CCupsSink() {
    DiscardDocument();
}

int16_t CCupsSink::OpenDocument(const std::string& name) {
    if (m_open || !IsQueueName(m_destination.c_str()))
        return SP_ERROR;
    m_title = IppName(name);
    m_open = true;
    m_failure = 0;
    return 1;
}

int16_t CCupsSink::Write(const unsigned char* data, size_t length) {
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

int16_t CCupsSink::CloseDocument() {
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

void CCupsSink::DiscardDocument() {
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

int16_t CCupsSink::StartJob() {
    m_http = ConnectToServer();
    if (!m_http)
        return SP_ERROR;
    cups_option_t* options = nullptr;
    int optionCount = 0;
    if (!m_media.empty())
        optionCount = cupsAddOption("media", m_media.c_str(), optionCount, &options);
    CSigPipeGuard guard;
    m_jobId =
        cupsCreateJob(m_http.get(), m_destination.c_str(), m_title.c_str(), optionCount, options);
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
