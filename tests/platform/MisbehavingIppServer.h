// A print server that misbehaves on purpose, for the tests of the CUPS driver's
// deadlines: an IPP server on a free loopback port, run by threads of the test itself.
// It serves one destination, "misfit", correctly, except at one stage of printing where it
// misbehaves in one way. It keeps the jobs it made, so that a test can tell whether one
// was left running.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ipptest {

// The request the server misbehaves at.
enum class CStage {
    DefaultQuery, // CUPS-Get-Default, the first run's question for the default printer
    PrinterQuery, // Get-Printer-Attributes, the destination's defaults
    JobCreation,  // Create-Job
    Document,     // Send-Document
};

enum class CMisbehaviour {
    None,
    Stall,         // reads the request, then never answers
    Trickle,       // answers one byte at a time, slowly
    EndlessChunks, // answers with a chunked answer that never ends
    Close,         // closes the connection instead of answering
    Reset,         // resets the connection instead of answering
    Garbage,       // answers bytes that are neither HTTP nor IPP
    NeverRead,     // accepts the request, then reads nothing more of it (nor the document)
    Http500,       // answers HTTP 500
    IppError,      // answers an IPP error (CIppError)
};

// The IPP error an IppError server answers: server-error-internal-error unless a test
// names another status, with a status-message when message is not empty.
struct CIppError {
    int status = 0x0500;
    std::string message;
};

const char* NameOf(CStage stage);
const char* NameOf(CMisbehaviour misbehaviour);

constexpr const char* MISFIT = "misfit";

class CMisbehavingServer {
public:
    CMisbehavingServer(CMisbehaviour misbehaviour, CStage stage, CIppError error = {});
    ~CMisbehavingServer();
    CMisbehavingServer(const CMisbehavingServer&) = delete;
    CMisbehavingServer& operator=(const CMisbehavingServer&) = delete;

    bool IsRunning() const { return m_listener >= 0; }
    // "127.0.0.1:PORT", for CUPS_SERVER.
    std::string Address() const;

    // Jobs made and neither completed nor cancelled.
    int RunningJobs() const;
    int CancelledJobs() const;
    int CompletedJobs() const;
    // How often the server misbehaved so far.
    int Misbehaved() const { return m_misbehaved; }

private:
    enum class CJobState { Running, Completed, Cancelled };

    void Listen();
    void Serve(int socket);
    bool ServeRequestFrom(int socket, std::string& buffer);
    bool Misbehave(int socket, int requestId);
    int CountJobs(CJobState state) const;

    CMisbehaviour m_misbehaviour;
    CStage m_stage;
    CIppError m_error;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_misbehaved{0};
    mutable std::mutex m_mutex;
    std::map<int, CJobState> m_jobs;
    int m_nextJob = 7;
    std::vector<std::thread> m_threads; // the listener's and one per connection
    std::thread m_listenerThread;
};

} // namespace ipptest
