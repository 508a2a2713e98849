// Connections of the CUPS driver to the print server libcups is configured for
// (CUPS_SERVER, client.conf or the local socket): finite timeouts, no password prompt,
// and no SIGPIPE when the server goes away.
#pragma once

#include <cups/cups.h>

#include <memory>

#include <signal.h>

// A write to a socket whose peer has gone may raise SIGPIPE, which would end the program,
// and libcups does not promise to prevent it on every kind of connection. While a guard
// lives, SIGPIPE is blocked on this thread and one raised meanwhile is taken away again.
class CSigPipeGuard {
public:
    CSigPipeGuard();
    ~CSigPipeGuard();
    CSigPipeGuard(const CSigPipeGuard&) = delete;
    CSigPipeGuard& operator=(const CSigPipeGuard&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_saved;
    bool m_wasPending = false;
};

struct CHttpClose {
    void operator()(http_t* http) const;
};
using CHttp = std::unique_ptr<http_t, CHttpClose>;

struct CIppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using CIpp = std::unique_ptr<ipp_t, CIppDelete>;

// A connection to the configured server, or none.
CHttp ConnectToServer();

bool IsSuccess(ipp_status_t status);

// Sends a request (and takes it) and returns the server's successful answer, or none.
CIpp Request(http_t* http, ipp_t* request);
