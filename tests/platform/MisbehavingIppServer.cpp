/*
 * Answers CUPS requests over loopback sockets with hand-built HTTP framing, and leaves the IPP
 * messages to libcups. A listener thread accepts connections and gives each its own thread, which
 * takes requests from one buffer until a step returns false and then closes the socket. Each
 * request is read as far as its first eight body bytes, which decide between the normal answer and
 * the chosen misbehaviour. Jobs are shared between the threads under m_mutex, and waits poll
 * m_stopping so that the destructor can join the threads.
 */
#include "tests/platform/MisbehavingIppServer.h"

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ipptest {

namespace {

using namespace std::chrono_literals;

// Bounds each poll, so that a thread with nothing to read looks at the stopping flag again after
// 20 ms at the latest.
constexpr int POLL_MS = 20;
constexpr size_t ALL = std::string::npos;
// Accepted sockets take little at a time, so that a document that is not read soon
// fills what lies between the driver and the server.
constexpr int RECEIVE_BUFFER = 8192;

ipp_op_t OperationOf(CStage stage) {
    switch (stage) {
    case CStage::DefaultQuery:
        return IPP_OP_CUPS_GET_DEFAULT;
    case CStage::PrinterQuery:
        return IPP_OP_GET_PRINTER_ATTRIBUTES;
    case CStage::JobCreation:
        return IPP_OP_CREATE_JOB;
    case CStage::Document:
        return IPP_OP_SEND_DOCUMENT;
    }
    return IPP_OP_CUPS_NONE;
}

// Waits for the socket to become readable; false when the server stops first.
bool WaitReadable(int socket, const std::atomic<bool>& stopping) {
    while (!stopping) {
        pollfd wait{socket, POLLIN, 0};
        if (poll(&wait, 1, POLL_MS) > 0)
            return true;
    }
    return false;
}

// Appends what the socket has; false at its end, on an error or when the server stops.
bool ReadSome(int socket, std::string& into, const std::atomic<bool>& stopping) {
    if (!WaitReadable(socket, stopping))
        return false;
    // A hang-up or an error also ends the poll with a positive result; recv then reports it as 0
    // or -1, which ends the connection here.
    char bytes[16384];
    ssize_t got = recv(socket, bytes, sizeof bytes, 0);
    if (got <= 0)
        return false;
    into.append(bytes, size_t(got));
    return true;
}

bool SendAll(int socket, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error result. Without it
        // SIGPIPE would end the whole test process, as the server runs inside it.
        ssize_t sent = send(socket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        at += size_t(sent);
    }
    return true;
}

// Keeps the connection open, reading nothing, until the peer goes or the server stops.
void Hold(int socket, const std::atomic<bool>& stopping) {
    while (!stopping) {
        // Asks for POLLRDHUP and not POLLIN: unread request bytes would make POLLIN fire at once
        // and turn this loop into a busy one, while the peer's close is still noticed.
        pollfd wait{socket, POLLRDHUP, 0};
        if (poll(&wait, 1, POLL_MS) > 0 && (wait.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return;
    }
}

// A request's body, decoded from Content-Length or chunked framing.
class CBody {
public:
    CBody(int socket, std::string& buffer, const std::atomic<bool>& stopping, bool chunked,
          size_t length)
        : m_socket(socket), m_buffer(buffer), m_stopping(stopping), m_chunked(chunked),
          m_remaining(length), m_done(!chunked && length == 0) {}

    // Appends up to want bytes of the body (ALL: to its end); false when the connection
    // ended first.
    bool Read(std::string& out, size_t want) {
        // Example: the chunks "5 hello" and "3 abc" read with want 8 give hello, then want is 3,
        // then abc. The closing zero chunk is still unread then; the next Read consumes it, sets
        // m_done and returns true with nothing added. So true does not promise want bytes: a short
        // body also ends the loop.
        while (want > 0 && !m_done) {
            if (m_chunked && m_remaining == 0 && !NextChunk())
                return false;
            // NextChunk may just have met the zero-size chunk, after which there is no data to
            // wait for.
            if (m_done)
                break;
            // Buffered bytes are used up first, since the header read may already have brought in
            // part of the body.
            if (m_buffer.empty() && !ReadSome(m_socket, m_buffer, m_stopping))
                return false;
            size_t take = std::min({want, m_remaining, m_buffer.size()});
            out.append(m_buffer, 0, take);
            m_buffer.erase(0, take);
            m_remaining -= take;
            // ALL stays as it is, so that only m_done or a lost connection ends the loop.
            if (want != ALL)
                want -= take;
            if (!m_chunked && m_remaining == 0)
                m_done = true;
            // Takes the line end behind the chunk's data at once, so that the next NextChunk
            // starts on a size line.
            if (m_chunked && m_remaining == 0 && !EndChunk())
                return false;
        }
        return true;
    }

private:
    bool Line(std::string& line) {
        size_t end;
        while ((end = m_buffer.find("\r\n")) == std::string::npos) {
            if (!ReadSome(m_socket, m_buffer, m_stopping))
                return false;
        }
        line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 2);
        return true;
    }
    bool NextChunk() {
        std::string line;
        if (!Line(line))
            return false;
        // The size is hexadecimal, and strtoul stops at the first other character, so "1a;x" gives
        // 26.
        m_remaining = std::strtoul(line.c_str(), nullptr, 16);
        if (m_remaining == 0) {
            m_done = true;
            return Line(line); // the empty line after the last chunk
        }
        return true;
    }
    bool EndChunk() {
        std::string line;
        return Line(line);
    }

    int m_socket;
    // Belongs to Serve and outlives this body: what is left in it after the body is the start of
    // the connection's next request.
    std::string& m_buffer;
    const std::atomic<bool>& m_stopping;
    bool m_chunked;
    // Bytes left of the current chunk, or of the whole body with Content-Length. In chunked
    // framing zero means that a size line comes next.
    size_t m_remaining;
    bool m_done;
};

// Read callback for ippReadIO. The context pairs the message with the offset reached so far; at
// the end take is 0, which tells libcups that there is no more.
ssize_t ReadMemory(void* context, ipp_uchar_t* buffer, size_t bytes) {
    auto* source = static_cast<std::pair<const std::string*, size_t>*>(context);
    size_t left = source->first->size() - source->second;
    size_t take = std::min(left, bytes);
    std::memcpy(buffer, source->first->data() + source->second, take);
    source->second += take;
    return ssize_t(take);
}

ssize_t WriteMemory(void* context, ipp_uchar_t* buffer, size_t bytes) {
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(buffer), bytes);
    return ssize_t(bytes);
}

// Takes over the message and deletes it, so the caller must not use ipp afterwards.
std::string Encode(ipp_t* ipp) {
    std::string bytes;
    ippWriteIO(&bytes, &WriteMemory, 1, nullptr, ipp);
    ippDelete(ipp);
    return bytes;
}

// Starts a response with the two attributes IPP wants first in the operation group, charset and
// then language. Further attributes must be added after these, and the result goes to Encode,
// which frees it.
ipp_t* NewAnswer(ipp_status_t status, int requestId) {
    ipp_t* answer = ippNew();
    ippSetVersion(answer, 2, 0);
    ippSetStatusCode(answer, status);
    ippSetRequestId(answer, requestId);
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr,
                 "utf-8");
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language",
                 nullptr, "en");
    return answer;
}

void AddPrinter(ipp_t* answer, int port) {
    // Carries the server's own port, so that requests made to this URI come back to the same
    // server.
    const std::string uri = "ipp://127.0.0.1:" + std::to_string(port) + "/printers/" + MISFIT;
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, MISFIT);
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_URI, "printer-uri-supported", nullptr,
                 uri.c_str());
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr,
                 "socket://printer.invalid");
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-default", nullptr,
                 "iso_a4_210x297mm");
    ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_ENUM, "orientation-requested-default", 3);
    ippAddResolution(answer, IPP_TAG_PRINTER, "printer-resolution-default", IPP_RES_PER_INCH, 300,
                     300);
}

std::string HttpAnswer(const std::string& ipp) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
           std::to_string(ipp.size()) + "\r\n\r\n" + ipp;
}

// Frames bytes as one HTTP chunk with its size in hexadecimal: 261 bytes are sent behind "105".
std::string Chunk(const std::string& bytes) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
    return size + bytes + "\r\n";
}

// Looks for value within the one line of the named header. Only head is lowered, so header and
// value must be passed in lower case.
bool HasHeader(const std::string& head, const char* header, const char* value) {
    std::string lower = head;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // The leading line break ties the match to the start of a line, so that the name is not found
    // inside another header's name or value.
    std::string wanted = std::string("\r\n") + header + ":";
    size_t at = lower.find(wanted);
    if (at == std::string::npos)
        return false;
    size_t end = lower.find("\r\n", at + 2);
    return lower.substr(at, end - at).find(value) != std::string::npos;
}

// Gives 0 when the header is missing, which CBody takes as an empty body unless the framing is
// chunked.
size_t ContentLength(const std::string& head) {
    const char* name = "\r\ncontent-length:";
    const char* at = strcasestr(head.c_str(), name);
    return at ? std::strtoul(at + std::strlen(name), nullptr, 10) : 0;
}

} // namespace

const char* NameOf(CStage stage) {
    switch (stage) {
    case CStage::DefaultQuery:
        return "DefaultQuery";
    case CStage::PrinterQuery:
        return "PrinterQuery";
    case CStage::JobCreation:
        return "JobCreation";
    case CStage::Document:
        return "Document";
    }
    return "?";
}

const char* NameOf(CMisbehaviour misbehaviour) {
    switch (misbehaviour) {
    case CMisbehaviour::None:
        return "None";
    case CMisbehaviour::Stall:
        return "Stall";
    case CMisbehaviour::Trickle:
        return "Trickle";
    case CMisbehaviour::EndlessChunks:
        return "EndlessChunks";
    case CMisbehaviour::Close:
        return "Close";
    case CMisbehaviour::Reset:
        return "Reset";
    case CMisbehaviour::Garbage:
        return "Garbage";
    case CMisbehaviour::NeverRead:
        return "NeverRead";
    case CMisbehaviour::Http500:
        return "Http500";
    case CMisbehaviour::IppError:
        return "IppError";
    }
    return "?";
}

CMisbehavingServer::CMisbehavingServer(CMisbehaviour misbehaviour, CStage stage, CIppError error)
    : m_misbehaviour(misbehaviour), m_stage(stage), m_error(std::move(error)) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return;
    int small = RECEIVE_BUFFER;
    // Set before listen because accepted sockets inherit the size from the listener.
    setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left at 0, so the system picks a free one and getsockname reads it back into
    // address.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        listen(listener, 16) != 0) {
        close(listener);
        return;
    }
    // The port and the listener must be in place before the thread starts, as Listen and the
    // connection threads read them without a lock. On the failure paths above m_listener stays -1,
    // which IsRunning reports.
    m_port = ntohs(address.sin_port);
    m_listener = listener;
    m_listenerThread = std::thread(&CMisbehavingServer::Listen, this);
}

CMisbehavingServer::~CMisbehavingServer() {
    // The order matters. The flag ends the waits; the listener thread is joined first because it
    // appends to m_threads, which must not grow during the loop below; and its socket is closed
    // only when no thread polls it any more.
    m_stopping = true;
    if (m_listenerThread.joinable())
        m_listenerThread.join();
    for (std::thread& thread : m_threads)
        thread.join();
    if (m_listener >= 0)
        close(m_listener);
}

std::string CMisbehavingServer::Address() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

int CMisbehavingServer::CountJobs(CJobState state) const {
    // Connection threads change m_jobs while the test asks for counts.
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const auto& [id, jobState] : m_jobs)
        count += jobState == state ? 1 : 0;
    return count;
}

int CMisbehavingServer::RunningJobs() const {
    return CountJobs(CJobState::Running);
}
int CMisbehavingServer::CancelledJobs() const {
    return CountJobs(CJobState::Cancelled);
}
int CMisbehavingServer::CompletedJobs() const {
    return CountJobs(CJobState::Completed);
}

void CMisbehavingServer::Listen() {
    while (WaitReadable(m_listener, m_stopping)) {
        int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            m_threads.emplace_back(&CMisbehavingServer::Serve, this, connection);
    }
}

// Owns the socket and closes it on every way out. The buffer lives as long as the connection, so
// bytes read beyond one request are kept for the next.
void CMisbehavingServer::Serve(int socket) {
    std::string buffer;
    while (!m_stopping && ServeRequestFrom(socket, buffer)) {
    }
    close(socket);
}

// Handles one request; true keeps the connection for another, false makes Serve close it.
bool CMisbehavingServer::ServeRequestFrom(int socket, std::string& buffer) {
    size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!ReadSome(socket, buffer, m_stopping))
            return false;
    }
    // The added line break in front and the one kept behind the last header let HasHeader and
    // ContentLength match any header the same way, the first and the last included.
    const std::string head = "\r\n" + buffer.substr(0, end + 2);
    buffer.erase(0, end + 4);
    // A client that sent this header may hold its body back until it gets the interim answer.
    if (HasHeader(head, "expect", "100-continue") &&
        !SendAll(socket, "HTTP/1.1 100 Continue\r\n\r\n"))
        return false;
    CBody body(socket, buffer, m_stopping, HasHeader(head, "transfer-encoding", "chunked"),
               ContentLength(head));
    std::string request;
    // An IPP message starts with two bytes of version, two of operation and four of request id.
    // Reading just these lets NeverRead act while the rest is still unread. Read also returns true
    // for a shorter body, hence the size check.
    if (!body.Read(request, 8) || request.size() < 8)
        return false;
    const auto byte = [&](size_t at) { return unsigned(static_cast<unsigned char>(request[at])); };
    // Big-endian: 02 00 00 06 00 00 00 01 is operation 6, Send-Document, with request id 1.
    const ipp_op_t operation = ipp_op_t(byte(2) << 8 | byte(3));
    const int requestId = int(byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7));
    const bool misbehaving =
        operation == OperationOf(m_stage) && m_misbehaviour != CMisbehaviour::None;
    if (misbehaving && m_misbehaviour == CMisbehaviour::NeverRead) {
        // Counted before the hold, so that a test sees it while its client is still waiting.
        ++m_misbehaved;
        Hold(socket, m_stopping);
        return false;
    }
    // Appends to the eight bytes, so request holds the whole message, with any document data
    // behind the attributes.
    if (!body.Read(request, ALL))
        return false;
    // Returns before the job table is touched: misbehaving at JobCreation records no job, and
    // misbehaving at Document leaves the job Running until a Cancel-Job arrives.
    if (misbehaving) {
        ++m_misbehaved;
        return Misbehave(socket, requestId);
    }

    std::pair<const std::string*, size_t> source(&request, 0);
    ipp_t* parsed = ippNew();
    ippReadIO(&source, &ReadMemory, 1, nullptr, parsed);
    ipp_attribute_t* jobAttribute = ippFindAttribute(parsed, "job-id", IPP_TAG_INTEGER);
    // Without a job-id this is 0, which matches no job since the ids count up from 7.
    const int jobId = jobAttribute ? ippGetInteger(jobAttribute, 0) : 0;
    ippDelete(parsed);

    ipp_t* answer = NewAnswer(IPP_STATUS_OK, requestId);
    // Held until the function returns, so a count made by the test waits until this answer has
    // been sent.
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (operation) {
    case IPP_OP_CUPS_GET_DEFAULT:
    case IPP_OP_CUPS_GET_PRINTERS:
    case IPP_OP_GET_PRINTER_ATTRIBUTES:
        AddPrinter(answer, m_port);
        break;
    case IPP_OP_CREATE_JOB: {
        const int id = m_nextJob++;
        // Counts as Running from its creation, although the answer calls the job pending.
        m_jobs[id] = CJobState::Running;
        ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", id);
        ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PENDING);
        break;
    }
    case IPP_OP_SEND_DOCUMENT:
        // The check keeps operator[] from adding an entry for an id that was never given out.
        if (m_jobs.count(jobId))
            m_jobs[jobId] = CJobState::Completed;
        ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", jobId);
        break;
    case IPP_OP_CANCEL_JOB:
        // Only a running job can be cancelled; a completed one stays Completed, though the answer
        // is the same.
        if (m_jobs.count(jobId) && m_jobs[jobId] == CJobState::Running)
            m_jobs[jobId] = CJobState::Cancelled;
        break;
    default:
        // Other operations get a successful answer with no attributes beyond charset and language.
        break;
    }
    return SendAll(socket, HttpAnswer(Encode(answer)));
}

// Called once the request has been read whole. The result has the same meaning as
// ServeRequestFrom's: only Http500 and IppError can keep the connection.
bool CMisbehavingServer::Misbehave(int socket, int requestId) {
    switch (m_misbehaviour) {
    // ServeRequestFrom lets neither None nor NeverRead get here; they are listed to complete the
    // switch.
    case CMisbehaviour::None:
    case CMisbehaviour::NeverRead:
    case CMisbehaviour::Stall:
        Hold(socket, m_stopping);
        return false;
    case CMisbehaviour::Trickle: {
        ipp_t* answer = NewAnswer(IPP_STATUS_OK, requestId);
        AddPrinter(answer, m_port);
        const std::string ipp = Encode(answer);
        // The padding alone takes 2000 times 50 ms, so 100 seconds, before the IPP part begins.
        // All that time bytes keep coming, so a timeout that restarts with each byte does not
        // fire.
        const std::string bytes = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                                  "X-Padding: " +
                                  std::string(2000, 'x') +
                                  "\r\nContent-Length: " + std::to_string(ipp.size()) + "\r\n\r\n" +
                                  ipp;
        for (char c : bytes) {
            if (m_stopping || !SendAll(socket, std::string(1, c)))
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    case CMisbehaviour::EndlessChunks: {
        ipp_t* answer = NewAnswer(IPP_STATUS_OK, requestId);
        std::string start = Encode(answer);
        start.pop_back(); // no end-of-attributes tag: the answer goes on
        start += '\x04';  // printer attributes
        const std::string name = "printer-info";
        // One text value: tag 0x41, a two-byte name length (0, 12), the name, a two-byte value
        // length (0, 1) and the value. The braces build the string from single characters, so the
        // zero bytes stay in it.
        start +=
            std::string{'\x41', '\0', char(name.size())} + name + std::string{'\0', '\1'} + "x";
        if (!SendAll(socket, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                             "Transfer-Encoding: chunked\r\n\r\n" +
                                 Chunk(start)))
            return false;
        // One more value of the same attribute after another, for ever.
        const std::string more =
            std::string{'\x41', '\0', '\0', '\x01', '\0'} + std::string(256, 'y');
        // No zero-size chunk is ever sent, so the client cannot see an end; only a failed send or
        // the server's stop ends the loop.
        while (!m_stopping && SendAll(socket, Chunk(more)))
            std::this_thread::sleep_for(5ms);
        return false;
    }
    case CMisbehaviour::Close:
        return false;
    case CMisbehaviour::Reset: {
        // Lingering switched on with a time of zero makes the close in Serve send a reset in place
        // of an orderly end.
        linger abort{1, 0};
        setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        return false;
    }
    case CMisbehaviour::Garbage: {
        std::string garbage;
        // A fixed seed gives the same 512 bytes in every run, so a failing test can be repeated.
        unsigned seed = 12345;
        for (int i = 0; i < 512; ++i) {
            seed = seed * 1103515245u + 12345u;
            garbage += char(seed >> 16);
        }
        // Stays open afterwards, so that the client has to deal with the bytes themselves and not
        // with a closed connection.
        if (SendAll(socket, garbage))
            Hold(socket, m_stopping);
        return false;
    }
    case CMisbehaviour::Http500:
        // The zero length tells the client that the answer is complete, so the connection can
        // serve its next request.
        return SendAll(socket, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
    case CMisbehaviour::IppError: {
        // The error is in the IPP status only; HttpAnswer still sends HTTP 200 around it.
        ipp_t* answer = NewAnswer(ipp_status_t(m_error.status), requestId);
        if (!m_error.message.empty())
            ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_TEXT, "status-message", nullptr,
                         m_error.message.c_str());
        return SendAll(socket, HttpAnswer(Encode(answer)));
    }
    }
    return false;
}

} // namespace ipptest
