// A private CUPS server for the tests: cupsd as a child process listening on a Unix socket
// in a temporary folder of its own, beside its configuration, spool, log and state folders,
// so that nothing reaches the system's spooler. Each queue is a PostScript-printer queue
// whose output (the PDF it was sent, passed through unchanged) lands in a file of the
// server's folder. The server is killed with the object, and also when the test program
// ends, is terminated or dies.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace cupstest {

struct CQueue {
    std::string name;
    // The driver's default paper, a PPD size name: "Letter", "A4", "A5", "w288h432"
    // (4 by 6 inches, which has no paper code of its own) or "w597h841" (A4 give or take
    // 0.6 mm).
    std::string pageSize = "A4";
    int orientation = 0; // the queue's default orientation-requested, 0 for none
    int resolution = 0;  // the queue's default resolution in dpi, 0 for the driver's 300
    std::string info;
    std::string location;
    std::string deviceUri; // empty: file output into OutputOf(name)
    bool duplex = false;   // the printer offers two-sided printing
};

struct CServerOptions {
    std::vector<CQueue> queues;
    std::string defaultQueue; // empty: the server names no default destination
    long maxRequestSize = 0;  // the largest request the server takes, 0 for no limit
};

struct CJob {
    int id = 0;
    std::string state; // "pending", "held", "processing", ..., "canceled", "completed"
    std::string name;
    std::string media;
};

class CCupsServer {
public:
    // Whether cupsd is installed at all.
    static bool IsInstalled();

    explicit CCupsServer(const CServerOptions& options);
    ~CCupsServer();
    CCupsServer(const CCupsServer&) = delete;
    CCupsServer& operator=(const CCupsServer&) = delete;

    bool IsRunning() const { return m_pid > 0; }
    // Why the server did not start, with the end of its log.
    const std::string& Error() const { return m_error; }
    // The server's socket path, for CUPS_SERVER.
    std::string Address() const;
    // The file a queue with file output writes its jobs into (each job replaces it).
    std::string OutputOf(const std::string& queue) const;
    const std::string& Folder() const { return m_folder; }

    // Ends the server at once, as a crash would.
    void Kill();

    // Every job of the queue, oldest first, as the server reports it; empty when it
    // cannot be asked.
    std::vector<CJob> Jobs(const std::string& queue) const;
    // Waits, at most 30 seconds, until the queue has at least count jobs and none of them
    // is still waiting or printing; returns the jobs.
    std::vector<CJob> WaitForJobs(const std::string& queue, size_t count) const;
    // The end of the server's error log.
    std::string Log() const;
    // One job's attributes as Get-Job-Attributes answers them ("copies", "sides",
    // "job-printer-uri", ...), each value as text; empty when the server cannot be asked.
    std::map<std::string, std::string> JobAttributes(int jobId) const;

private:
    bool Start(const CServerOptions& options);
    void WriteConfiguration(const CServerOptions& options) const;
    std::string Socket() const;

    std::string m_folder;
    std::string m_error;
    int m_pid = 0;
};

// Points libcups at a server for the life of the object (CUPS_SERVER), as a user would
// in the environment; restores the old value afterwards.
class CCupsClient {
public:
    explicit CCupsClient(const std::string& server);
    ~CCupsClient();
    CCupsClient(const CCupsClient&) = delete;
    CCupsClient& operator=(const CCupsClient&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// A loopback port that refuses every connection: it is held bound but never listens, so
// no other program can take it meanwhile.
class CClosedPort {
public:
    CClosedPort();
    ~CClosedPort();
    CClosedPort(const CClosedPort&) = delete;
    CClosedPort& operator=(const CClosedPort&) = delete;

    // "localhost:PORT", for CUPS_SERVER.
    std::string Address() const;

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace cupstest
