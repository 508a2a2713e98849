// Every request goes to the server libcups is configured for, never to a port's text, on
// a connection with finite timeouts and no password prompt, so that a server that is
// missing, slow or gone cannot hang the program for long.
#include "platform/print/drivers/CupsConnection.h"

#include <sys/socket.h>
#include <time.h>

namespace {

// A refused connection fails at once; these bound a server that does not answer.
constexpr int CONNECT_TIMEOUT_MS = 5000;
constexpr double IO_TIMEOUT_SECONDS = 15.0;

// No dialog can be shown from here, and a prompt on the terminal would block: a server
// that wants a password simply refuses.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

} // namespace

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

void CHttpClose::operator()(http_t* http) const {
    CSigPipeGuard guard;
    httpClose(http);
}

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

CIpp Request(http_t* http, ipp_t* request) {
    CSigPipeGuard guard;
    CIpp response(cupsDoRequest(http, request, "/"));
    if (!response || !IsSuccess(ippGetStatusCode(response.get())))
        return nullptr;
    return response;
}
