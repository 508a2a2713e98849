// Connections of the CUPS driver to the print server libcups is configured for
// (CUPS_SERVER, client.conf or the local socket), with deadlines: connecting takes at most
// CCupsDeadlines::connect, an answer must be complete within CCupsDeadlines::answer of its
// request, and a document must move at least every CCupsDeadlines::progress. A server
// that trickles, stalls or never reads is cut off when its deadline passes. No password is
// ever asked for, and a server that goes away raises no SIGPIPE.
#pragma once

#include <cups/cups.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <signal.h>

// Seconds.
struct CCupsDeadlines {
    double connect = 5;
    double answer = 15;
    double progress = 15;
};

// The deadlines in force: the defaults, or shorter ones set in the environment as
// QUORVEL_CUPS_DEADLINES=CONNECT,ANSWER,PROGRESS (seconds, such as "0.5,1,1"). A value
// that is missing, not a number, not positive or longer than its default keeps the default.
CCupsDeadlines CupsDeadlines();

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

struct CIppDelete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using CIpp = std::unique_ptr<ipp_t, CIppDelete>;

bool IsSuccess(ipp_status_t status);

// Why the last connection or request made on this thread failed, in words for a report:
// the server's own status message ("The printer or class does not exist."), or that the
// server cannot be reached or did not answer in time. Empty after a success.
struct CCupsFailure {
    std::string text;
    bool answered = false; // the text is the server's answer to the request
};
CCupsFailure LastCupsFailure();

class CCupsConnection {
public:
    // A connection to the configured server, made within the connect deadline; none when
    // the server refuses, cannot be reached or is too slow.
    static std::unique_ptr<CCupsConnection> Open();
    ~CCupsConnection();
    CCupsConnection(const CCupsConnection&) = delete;
    CCupsConnection& operator=(const CCupsConnection&) = delete;

    http_t* Http() const { return m_http; }

    // Bounds what is done on the connection from now on: once seconds have passed, every
    // wait on the server fails and the socket is shut, also while the server trickles.
    // Outside an armed stretch every wait fails at once.
    void Arm(double seconds);
    void Disarm();
    // Passes the deadline now and for good (from any thread): a document given up.
    void Cut();
    bool HasExpired() const { return m_expired; }

    // Sends a request (taking it) and reads the answer within the answer deadline. The
    // successful answer, or none.
    CIpp Request(ipp_t* request);

private:
    explicit CCupsConnection(http_t* http);
    static int OnQuiet(http_t* http, void* self);
    void Watch();
    void DropWatchedSocket();

    http_t* m_http = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_armed = false;
    bool m_stopping = false;
    bool m_cut = false;
    std::atomic<bool> m_expired{false};
    std::atomic<bool> m_waitsAllowed{false};
    // A duplicate of the socket while armed: shutting it stops every read and write on the
    // connection, and it cannot become another file's descriptor meanwhile.
    int m_watchedSocket = -1;
    std::thread m_watcher;
};
