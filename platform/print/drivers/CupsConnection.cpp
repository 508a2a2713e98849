// Every request goes to the server libcups is configured for, never to a port's text.
// libcups bounds only each single wait; a watcher thread per connection bounds the whole
// exchange by shutting the socket when its deadline passes, which ends any read or write
// libcups is blocked in.
#include "platform/print/drivers/CupsConnection.h"

#include "platform/core/Environment.h"
#include "platform/print/Gdi.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long libcups waits in silence before it asks whether to go on waiting.
constexpr double QUIET_CHECK_SECONDS = 0.1;
constexpr const char* DEADLINES_VARIABLE = "QUORVEL_CUPS_DEADLINES";

// No dialog can be shown from here, and a prompt on the terminal would block: a server
// that wants a password simply refuses.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

Clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

CCupsDeadlines CupsDeadlines() {
    CCupsDeadlines deadlines;
    const std::string setting = EnvValue(DEADLINES_VARIABLE);
    const char* text = setting.c_str();
    double* fields[] = {&deadlines.connect, &deadlines.answer, &deadlines.progress};
    for (double* field : fields) {
        char* end = nullptr;
        double value = std::strtod(text, &end);
        if (end != text && value > 0 && value <= *field)
            *field = value;
        if (*end != ',')
            break;
        text = end + 1;
    }
    return deadlines;
}

CSigPipeGuard::CSigPipeGuard() {
    sigemptyset(&m_pipe);
    sigaddset(&m_pipe, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    m_wasPending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &m_pipe, &m_saved);
}

CSigPipeGuard::~CSigPipeGuard() {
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

namespace {

thread_local CCupsFailure t_lastFailure;

} // namespace

CCupsFailure LastCupsFailure() {
    return t_lastFailure;
}

bool IsSuccess(ipp_status_t status) {
    return status < IPP_STATUS_REDIRECTION_OTHER_SITE;
}

std::unique_ptr<CCupsConnection> CCupsConnection::Open() {
    CSigPipeGuard guard;
    cupsSetPasswordCB2(&NoPassword, nullptr);
    // Forget what libcups took from the environment and client.conf before, so that the
    // server configured now is the one reached.
    cupsSetServer(nullptr);
    const int connectMs = int(CupsDeadlines().connect * 1000);
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                connectMs < 1 ? 1 : connectMs, nullptr);
    if (!http) {
        // Why, for the report: "Printer open failed" alone leaves the user guessing. The
        // system's error is not given: libcups leaves errno at its own clean-up's.
        t_lastFailure = {std::string("the print server ") + cupsServer() + " cannot be reached"};
        NotePrintFailure(t_lastFailure.text);
        return nullptr;
    }
    t_lastFailure = {};
    return std::unique_ptr<CCupsConnection>(new CCupsConnection(http));
}

CCupsConnection::CCupsConnection(http_t* http) : m_http(http) {
    httpSetTimeout(m_http, QUIET_CHECK_SECONDS, &CCupsConnection::OnQuiet, this);
    m_watcher = std::thread(&CCupsConnection::Watch, this);
}

CCupsConnection::~CCupsConnection() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_watcher.join();
    DropWatchedSocket();
    CSigPipeGuard guard;
    httpClose(m_http);
}

void CCupsConnection::Arm(double seconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    DropWatchedSocket();
    m_watchedSocket = fcntl(httpGetFd(m_http), F_DUPFD_CLOEXEC, 0);
    m_deadline = m_cut ? Clock::now() : Clock::now() + Seconds(seconds);
    m_armed = true;
    m_expired = false;
    m_waitsAllowed = true;
    m_changed.notify_all();
}

void CCupsConnection::Disarm() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = false;
    m_waitsAllowed = false;
    DropWatchedSocket();
    m_changed.notify_all();
}

void CCupsConnection::Cut() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cut = true;
    m_deadline = Clock::now();
    m_waitsAllowed = false;
    m_changed.notify_all();
}

void CCupsConnection::DropWatchedSocket() {
    if (m_watchedSocket >= 0)
        close(m_watchedSocket);
    m_watchedSocket = -1;
}

// libcups asks after each quiet stretch whether to go on waiting.
int CCupsConnection::OnQuiet(http_t*, void* self) {
    auto* connection = static_cast<CCupsConnection*>(self);
    return connection->m_waitsAllowed && !connection->m_expired ? 1 : 0;
}

void CCupsConnection::Watch() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (!m_armed || m_expired) {
            m_changed.wait(lock);
        } else if (Clock::now() < m_deadline) {
            m_changed.wait_until(lock, m_deadline);
        } else {
            m_expired = true;
            m_waitsAllowed = false;
            if (m_watchedSocket >= 0)
                shutdown(m_watchedSocket, SHUT_RDWR);
        }
    }
}

CIpp CCupsConnection::Request(ipp_t* request) {
    CSigPipeGuard guard;
    Arm(CupsDeadlines().answer);
    CIpp response(cupsDoRequest(m_http, request, "/"));
    Disarm();
    if (response && IsSuccess(ippGetStatusCode(response.get()))) {
        t_lastFailure = {};
        return response;
    }
    // libcups keeps the answer's status-message, else the status's name, for this thread.
    if (response)
        t_lastFailure = {cupsLastErrorString(), true};
    else if (m_expired)
        t_lastFailure = {std::string("the print server ") + cupsServer() +
                         " did not answer in time"};
    else
        t_lastFailure = {cupsLastErrorString()};
    return nullptr;
}
