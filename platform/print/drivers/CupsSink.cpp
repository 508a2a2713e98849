#include "platform/print/drivers/CupsSink.h"

#include "platform/print/Gdi.h"
#include "platform/print/drivers/CupsAttributes.h"
#include "platform/print/drivers/CupsConnection.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

// One document on its way to the server, shared by the sink (the window's thread) and
// the document's sender thread. Everything is guarded by mutex.
struct CCupsDelivery {
    std::string destination;
    std::string media;
    std::string title;
    std::vector<std::pair<std::string, std::string>> options;
    int jobId = 0; // once the server has made the job

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> buffer; // bytes given and not yet sent
    size_t buffered = 0;
    bool ended = false;     // every byte has been given
    bool abandoned = false; // the document is to be dropped
    bool finished = false;  // the sender is done and result holds the outcome
    int16_t failure = 0;    // set as soon as the delivery has failed
    int16_t result = 0;     // 1: the server took the document and said so; else an error
    CCupsConnection* connection = nullptr; // the sender's, while it has one
};

namespace {

using namespace std::chrono_literals;

// How long the window's thread waits, at most, for the sender before it goes on.
constexpr auto SHORT_WAIT = 20ms;
// Pieces of the document written under one progress deadline each.
constexpr size_t PIECE = 16 * 1024;
// How long a failed write waits for the server's answer.
constexpr int ANSWER_WAIT_MS = 1000;

int16_t ErrorOfStatus(ipp_status_t status, const char* message) {
    // The server's own words are the reason the user is shown.
    if (message && *message)
        NotePrintFailure(message);
    if (status == IPP_STATUS_ERROR_REQUEST_ENTITY)
        return SP_OUTOFDISK;
    // A server that cannot store the document says so in words.
    if (status >= IPP_STATUS_ERROR_INTERNAL && message &&
        (strcasestr(message, "space") || strcasestr(message, "disk full")))
        return SP_OUTOFDISK;
    return SP_ERROR;
}

// Why a write of the document failed. A server that stops taking the document answers
// before it closes the connection; libcups may have read that answer, or it may still
// wait unread on the socket (libcups reads nothing once its write failed).
int16_t ErrorOfFailedWrite(CCupsConnection& connection, http_status_t status) {
    http_t* http = connection.Http();
    if (status == HTTP_STATUS_ERROR)
        status = httpGetStatus(http);
    if (status == HTTP_STATUS_REQUEST_TOO_LARGE)
        return SP_OUTOFDISK;
    if (connection.HasExpired())
        return SP_ERROR;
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

const char* StatusMessage(ipp_t* response) {
    ipp_attribute_t* message = ippFindAttribute(response, "status-message", IPP_TAG_TEXT);
    return message ? ippGetString(message, 0, nullptr) : nullptr;
}

// The outcome of a request whose answer was, or was not, read.
int16_t ErrorOfAnswer(http_t* http, ipp_t* response) {
    if (response)
        return ErrorOfStatus(ippGetStatusCode(response), StatusMessage(response));
    if (httpGetStatus(http) == HTTP_STATUS_REQUEST_TOO_LARGE)
        return SP_OUTOFDISK; // cupsd's answer when it cannot store more
    return SP_ERROR;
}

void CancelJob(const std::string& destination, int jobId) {
    std::unique_ptr<CCupsConnection> connection = CCupsConnection::Open();
    if (!connection)
        return;
    ipp_t* request = ippNewRequest(IPP_OP_CANCEL_JOB);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 PrinterUri(destination.c_str()).c_str());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    connection->Request(request);
}

// The sender's side of a delivery.
class CSender {
public:
    explicit CSender(std::shared_ptr<CCupsDelivery> delivery) : m_delivery(std::move(delivery)) {}

    void Run() {
        CSigPipeGuard guard; // for the whole thread: every call here may write to a socket
        const int16_t outcome = Deliver();
        SetConnection(nullptr);
        m_connection.reset();
        // Whatever the server kept of a document that did not make it must not print.
        if (outcome != 1 && m_jobId > 0)
            CancelJob(m_delivery->destination, m_jobId);
        std::lock_guard<std::mutex> lock(m_delivery->mutex);
        m_delivery->result = outcome;
        if (outcome < 0 && !m_delivery->failure)
            m_delivery->failure = outcome;
        m_delivery->finished = true;
        m_delivery->changed.notify_all();
    }

private:
    // 1 when the server acknowledged the whole document, 0 when there was nothing to
    // send, else the printing error.
    int16_t Deliver() {
        CCupsDelivery& d = *m_delivery;
        {
            // A document without a page sends nothing: no job before the first byte.
            std::unique_lock<std::mutex> lock(d.mutex);
            d.changed.wait(lock, [&] { return d.buffered > 0 || d.ended || d.abandoned; });
            if (d.abandoned)
                return SP_USERABORT;
            if (d.buffered == 0)
                return 0;
        }
        m_connection = CCupsConnection::Open();
        if (!m_connection)
            return Fail(SP_ERROR);
        SetConnection(m_connection.get());
        if (int16_t started = StartJob(); started < 0)
            return Fail(started);
        for (;;) {
            std::string chunk;
            {
                std::unique_lock<std::mutex> lock(d.mutex);
                d.changed.wait(lock, [&] { return !d.buffer.empty() || d.ended || d.abandoned; });
                if (d.abandoned)
                    return SP_USERABORT;
                if (d.buffer.empty())
                    break; // ended, and all of it sent
                chunk = std::move(d.buffer.front());
                d.buffer.pop_front();
            }
            int16_t sent = Send(chunk);
            {
                std::lock_guard<std::mutex> lock(d.mutex);
                d.buffered -= chunk.size();
                d.changed.notify_all();
            }
            if (sent < 0)
                return Fail(sent);
        }
        return Finish();
    }

    int16_t Fail(int16_t code) {
        std::lock_guard<std::mutex> lock(m_delivery->mutex);
        if (!m_delivery->failure)
            m_delivery->failure = code;
        m_delivery->changed.notify_all();
        return code;
    }

    void SetConnection(CCupsConnection* connection) {
        std::lock_guard<std::mutex> lock(m_delivery->mutex);
        m_delivery->connection = connection;
    }

    int16_t StartJob() {
        CCupsDelivery& d = *m_delivery;
        http_t* http = m_connection->Http();
        const double answer = CupsDeadlines().answer;
        cups_option_t* options = nullptr;
        int optionCount = 0;
        for (const auto& [name, value] : d.options)
            optionCount = cupsAddOption(name.c_str(), value.c_str(), optionCount, &options);
        if (!d.media.empty())
            optionCount = cupsAddOption("media", d.media.c_str(), optionCount, &options);
        m_connection->Arm(answer);
        m_jobId = cupsCreateJob(http, d.destination.c_str(), d.title.c_str(), optionCount, options);
        m_connection->Disarm();
        cupsFreeOptions(optionCount, options);
        if (m_jobId <= 0 || m_connection->HasExpired()) {
            m_jobId = std::max(m_jobId, 0);
            return m_connection->HasExpired()
                       ? SP_ERROR
                       : ErrorOfStatus(cupsLastError(), cupsLastErrorString());
        }
        {
            std::lock_guard<std::mutex> lock(d.mutex);
            d.jobId = m_jobId;
        }
        m_connection->Arm(answer);
        http_status_t started = cupsStartDocument(http, d.destination.c_str(), m_jobId,
                                                  d.title.c_str(), CUPS_FORMAT_PDF, 1);
        m_connection->Disarm();
        if (started != HTTP_STATUS_CONTINUE || m_connection->HasExpired())
            return SP_ERROR;
        return 1;
    }

    // Each piece must be taken by the server within the progress deadline.
    int16_t Send(const std::string& chunk) {
        const double progress = CupsDeadlines().progress;
        for (size_t at = 0; at < chunk.size(); at += PIECE) {
            const size_t length = std::min(PIECE, chunk.size() - at);
            m_connection->Arm(progress);
            http_status_t status =
                cupsWriteRequestData(m_connection->Http(), chunk.data() + at, length);
            m_connection->Disarm();
            if (status != HTTP_STATUS_CONTINUE || m_connection->HasExpired())
                return ErrorOfFailedWrite(*m_connection, status);
        }
        return 1;
    }

    // The document is complete only when the server's answer to it was read and says so.
    int16_t Finish() {
        http_t* http = m_connection->Http();
        const std::string resource = "/printers/" + m_delivery->destination;
        m_connection->Arm(CupsDeadlines().answer);
        CIpp response(cupsGetResponse(http, resource.c_str()));
        m_connection->Disarm();
        if (response && !m_connection->HasExpired() && IsSuccess(ippGetStatusCode(response.get())))
            return 1;
        return m_connection->HasExpired() ? SP_ERROR : ErrorOfAnswer(http, response.get());
    }

    std::shared_ptr<CCupsDelivery> m_delivery;
    std::unique_ptr<CCupsConnection> m_connection;
    int m_jobId = 0;
};

void Abandon(CCupsDelivery& delivery);

// Sender threads outlive their sinks while they cancel an abandoned job; the last of
// them are waited for when the program ends, each bounded by its deadlines.
class CSenderThreads {
public:
    ~CSenderThreads() {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [thread, delivery] : m_threads) {
            Abandon(*delivery);
            thread.join();
        }
    }

    void Start(std::shared_ptr<CCupsDelivery> delivery) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ReapFinished();
        std::thread thread([delivery] { CSender(delivery).Run(); });
        m_threads.emplace_back(std::move(thread), std::move(delivery));
    }

private:
    void ReapFinished() {
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            bool finished = false;
            {
                std::lock_guard<std::mutex> lock(it->second->mutex);
                finished = it->second->finished;
            }
            if (finished) {
                it->first.join();
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex m_mutex;
    std::vector<std::pair<std::thread, std::shared_ptr<CCupsDelivery>>> m_threads;
};

void Abandon(CCupsDelivery& delivery) {
    std::lock_guard<std::mutex> lock(delivery.mutex);
    delivery.abandoned = true;
    if (delivery.connection)
        delivery.connection->Cut();
    delivery.changed.notify_all();
}

CSenderThreads& SenderThreads() {
    static CSenderThreads threads;
    return threads;
}

} // namespace

CCupsSink::CCupsSink(std::string destination, std::string media)
    : m_destination(std::move(destination)), m_media(std::move(media)) {
    SenderThreads(); // made before any sink, so that it ends after every one
}

CCupsSink::~CCupsSink() {
    DiscardDocument();
}

void CCupsSink::SetJobOptions(std::vector<std::pair<std::string, std::string>> options) {
    m_jobOptions = std::move(options);
}

int16_t CCupsSink::OpenDocument(const std::string& name) {
    if (m_delivery || !IsDestinationName(m_destination.c_str()))
        return SP_ERROR;
    m_delivered.clear();
    m_delivery = std::make_shared<CCupsDelivery>();
    // An instance is its queue with options of its own, which the caller has set.
    m_delivery->destination = QueueOfDestination(m_destination);
    m_delivery->media = m_media;
    m_delivery->options = m_jobOptions;
    m_delivery->title = IppName(name);
    SenderThreads().Start(m_delivery);
    return 1;
}

int16_t CCupsSink::Write(const unsigned char* data, size_t length) {
    if (!m_delivery)
        return SP_ERROR;
    std::lock_guard<std::mutex> lock(m_delivery->mutex);
    if (m_delivery->failure)
        return m_delivery->failure;
    if (m_delivery->ended)
        return SP_ERROR;
    if (length == 0)
        return 1;
    m_delivery->buffer.emplace_back(reinterpret_cast<const char*>(data), length);
    m_delivery->buffered += length;
    m_delivery->changed.notify_all();
    return 1;
}

bool CCupsSink::IsBusy() {
    if (!m_delivery)
        return false;
    std::unique_lock<std::mutex> lock(m_delivery->mutex);
    CCupsDelivery& d = *m_delivery;
    auto busy = [&] { return d.buffered > BUFFER_LIMIT && !d.failure && !d.finished; };
    d.changed.wait_for(lock, SHORT_WAIT, [&] { return !busy(); });
    return busy();
}

int16_t CCupsSink::PollClose() {
    if (!m_delivery)
        return SP_ERROR;
    int16_t result = 0;
    int jobId = 0;
    {
        std::unique_lock<std::mutex> lock(m_delivery->mutex);
        CCupsDelivery& d = *m_delivery;
        d.ended = true;
        d.changed.notify_all();
        // A failure is told at once; the sender may still be cancelling the job.
        if (!d.changed.wait_for(lock, SHORT_WAIT, [&] { return d.finished || d.failure; }))
            return 0;
        result = d.failure ? d.failure : d.result;
        jobId = d.jobId;
    }
    m_delivery.reset();
    if (result < 0)
        return result;
    // 0 from the sender: nothing was sent, which is a success.
    if (result > 0 && jobId > 0)
        m_delivered = m_destination + " (job " + std::to_string(jobId) + ")";
    return 1;
}

int16_t CCupsSink::CloseDocument() {
    int16_t result = 0;
    while ((result = PollClose()) == 0) {
    }
    return result;
}

void CCupsSink::DiscardDocument() {
    if (!m_delivery)
        return;
    Abandon(*m_delivery);
    // The sender cancels the job, if there is one, on a connection of its own.
    m_delivery.reset();
}
