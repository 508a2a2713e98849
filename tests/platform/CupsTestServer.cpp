/*
 * Starts and stops a private cupsd and asks it over IPP what became of its jobs. The constructor
 * makes a folder; Start then writes the configuration, forks cupsd and polls with ListedQueues
 * until the queue count fits, and only then sets m_pid. Jobs and JobAttributes check m_pid first
 * and open a fresh connection for each request through Ask. A process-wide table of child pids,
 * filled by WatchChild and emptied by ForgetChild, lets exit and signal handlers kill servers
 * whose objects were not destroyed. Two client-side classes redirect CUPS_SERVER and hold a port
 * that refuses connections.
 */
#include "tests/platform/CupsTestServer.h"

#include "tests/support/TestSupport.h"

#include <cups/cups.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cupstest {

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// START_LIMIT applies to each attempt, so a server that starts but never answers holds the
// constructor for about 5 times 20 seconds.
constexpr int START_ATTEMPTS = 5;
constexpr auto START_LIMIT = std::chrono::seconds(20);
constexpr auto JOB_LIMIT = std::chrono::seconds(30);
constexpr auto POLL = milliseconds(50);

// --- children that must not outlive the test program ---------------------------------

std::array<std::atomic<pid_t>, 16> g_children{};

void KillChildren() {
    for (auto& child : g_children) {
        // The exchange takes the pid out of its slot in the same step, so a signal arriving while
        // the exit handler runs cannot make both kill the same child.
        pid_t pid = child.exchange(0);
        if (pid > 0)
            kill(pid, SIGKILL); // async-signal-safe
    }
}

void OnTerminate(int signal) {
    KillChildren();
    // With the default action restored, the raised signal ends the program as that signal normally
    // would, so whoever started it sees the true cause. The signal is blocked while this handler
    // runs and takes effect when it returns.
    std::signal(signal, SIG_DFL);
    raise(signal);
}

void WatchChild(pid_t pid) {
    // The static's initialiser runs once per process, so the exit and signal handlers are
    // installed with the first child and not again for later ones.
    static const bool installed = [] {
        std::atexit(&KillChildren);
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            struct sigaction action {};
            action.sa_handler = &OnTerminate;
            sigemptyset(&action.sa_mask);
            sigaction(signal, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
    for (auto& child : g_children) {
        // Must be reset for each slot: a failed exchange writes the pid it found into this
        // variable, and the next comparison would then look for that pid instead of a free slot.
        pid_t empty = 0;
        if (child.compare_exchange_strong(empty, pid))
            return;
    }
}

// Called once the child has been reaped. From then on the system may give the pid to another
// process, which KillChildren would hit if the entry stayed.
void ForgetChild(pid_t pid) {
    for (auto& child : g_children) {
        pid_t expected = pid;
        child.compare_exchange_strong(expected, 0);
    }
}

// --- files -----------------------------------------------------------------------------

std::string CupsdPath() {
    // The first executable path wins. An empty result means there is no cupsd, which both
    // IsInstalled and Start test for.
    for (const char* path : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd", "/sbin/cupsd"}) {
        if (access(path, X_OK) == 0)
            return path;
    }
    return "";
}

void Write(const std::string& path, const std::string& text) {
    testsupport::WriteFile(path, text);
}

// The paper sizes of the test printer: PPD name, width and length in points.
struct CPpdSize {
    const char* name;
    int width;
    int length;
};
constexpr CPpdSize g_ppdSizes[] = {{"Letter", 612, 792},
                                   {"A4", 595, 842},
                                   {"A5", 420, 595},
                                   {"w288h432", 288, 432},
                                   {"w597h841", 597, 841}};

// A PostScript printer whose filter passes PDF through unchanged (gziptoany copies what
// is not compressed), so that the output file is the document the server received.
std::string Ppd(const CQueue& queue) {
    std::ostringstream ppd;
    ppd << "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
           "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
           "*PCFileName: \"QTEST.PPD\"\n*Manufacturer: \"Quorvel\"\n*Product: \"(Test)\"\n"
           "*ModelName: \"Quorvel Test Printer\"\n*ShortNickName: \"Quorvel Test\"\n"
           "*NickName: \"Quorvel Test Printer\"\n*PSVersion: \"(3010.000) 0\"\n"
           "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
           "*FileSystem: False\n*Throughput: \"1\"\n*TTRasterizer: Type42\n"
           "*cupsFilter: \"application/pdf 0 gziptoany\"\n*DefaultResolution: 300dpi\n";
    // PageSize and PageRegion need the same list of choices. The queue's pageSize becomes the
    // default here and again below, so it has to be one of the names in g_ppdSizes.
    for (const char* option : {"PageSize", "PageRegion"}) {
        ppd << "*OpenUI *" << option << ": PickOne\n*OrderDependency: 10 AnySetup *" << option
            << "\n*Default" << option << ": " << queue.pageSize << "\n";
        for (const CPpdSize& size : g_ppdSizes)
            ppd << "*" << option << " " << size.name << ": \"<</PageSize[" << size.width << " "
                << size.length << "]>>setpagedevice\"\n";
        ppd << "*CloseUI: *" << option << "\n";
    }
    if (queue.duplex)
        ppd << "*OpenUI *Duplex: PickOne\n*OrderDependency: 20 AnySetup *Duplex\n"
               "*DefaultDuplex: None\n*Duplex None: \"\"\n*Duplex DuplexNoTumble: \"\"\n"
               "*Duplex DuplexTumble: \"\"\n*CloseUI: *Duplex\n";
    ppd << "*DefaultImageableArea: " << queue.pageSize << "\n";
    // The printable area covers the whole sheet, without margins: A4 gives "0 0 595 842".
    for (const CPpdSize& size : g_ppdSizes)
        ppd << "*ImageableArea " << size.name << ": \"0 0 " << size.width << " " << size.length
            << "\"\n";
    ppd << "*DefaultPaperDimension: " << queue.pageSize << "\n";
    for (const CPpdSize& size : g_ppdSizes)
        ppd << "*PaperDimension " << size.name << ": \"" << size.width << " " << size.length
            << "\"\n";
    return ppd.str();
}

struct CHttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};

using CHttp = std::unique_ptr<http_t, CHttpClose>;

// A connection to the server on its own socket; nothing else can answer there.
CHttp Connect(const std::string& socket, int timeoutMs) {
    CHttp http(httpConnect2(socket.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1,
                            timeoutMs, nullptr));
    // The timeout given to the connect call covers connecting only. This one bounds later waits on
    // the connection at 10 seconds, so that a silent server cannot hang a test.
    if (http)
        httpSetTimeout(http.get(), 10.0, nullptr, nullptr);
    return http;
}

// The server's answer to the request, which it takes, or null when it gives none.
ipp_t* Ask(const std::string& socket, ipp_t* request, int timeoutMs) {
    CHttp http = Connect(socket, timeoutMs);
    if (!http) {
        // cupsDoRequest frees the request it is given, so only this early return has to do it. The
        // caller owns the response and must delete it.
        ippDelete(request);
        return nullptr;
    }
    return cupsDoRequest(http.get(), request, "/");
}

// The URI of one of the server's resources ("/printers/office", "/jobs/7").
std::string UriOf(const std::string& resource) {
    char uri[HTTP_MAX_URI];
    httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", IPP_PORT,
                    resource.c_str());
    return uri;
}

// The number of queues the server lists, or -1 while it gives no IPP answer.
int ListedQueues(const std::string& socket) {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    ipp_t* response = Ask(socket, request, 1000);
    if (!response)
        return -1;
    int queues = -1;
    const ipp_status_t status = ippGetStatusCode(response);
    // A server without queues answers "not found", which counts as 0 so that a start with no
    // queues can succeed. Any other error leaves -1, which equals no queue count and keeps Start
    // polling.
    if (status == IPP_STATUS_OK || status == IPP_STATUS_ERROR_NOT_FOUND) {
        queues = 0;
        for (ipp_attribute_t* attribute = ippFindAttribute(response, "printer-name", IPP_TAG_NAME);
             attribute; attribute = ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME))
            ++queues;
    }
    ippDelete(response);
    return queues;
}

const char* JobStateName(int state) {
    switch (state) {
    case IPP_JSTATE_PENDING:
        return "pending";
    case IPP_JSTATE_HELD:
        return "held";
    case IPP_JSTATE_PROCESSING:
        return "processing";
    case IPP_JSTATE_STOPPED:
        return "stopped";
    case IPP_JSTATE_CANCELED:
        return "canceled";
    case IPP_JSTATE_ABORTED:
        return "aborted";
    case IPP_JSTATE_COMPLETED:
        return "completed";
    default:
        return "unknown";
    }
}

// Compares the names JobStateName gives. Held, stopped and unknown jobs are not finished, so
// WaitForJobs keeps waiting for them until its limit.
bool IsFinished(const CJob& job) {
    return job.state == "canceled" || job.state == "aborted" || job.state == "completed";
}

} // namespace

// --- the server ------------------------------------------------------------------------

bool CCupsServer::IsInstalled() {
    return !CupsdPath().empty();
}

CCupsServer::CCupsServer(const CServerOptions& options) {
    std::string pattern = (fs::temp_directory_path() / "quorvel-cupsd-XXXXXX").string();
    // mkdtemp replaces the X's in place and makes the folder with access for its owner only, hence
    // the chmod below. On failure m_folder stays empty, which tells the destructor to remove
    // nothing.
    if (!mkdtemp(pattern.data())) {
        m_error = "cannot make the server's folder";
        return;
    }
    m_folder = pattern;
    // When cupsd runs as root its filters run as the lp user, who must reach the spool.
    chmod(m_folder.c_str(), 0755);
    // The order matters: mkdir makes one level at a time, so "conf" has to come before "conf/ppd".
    for (const char* sub : {"conf", "conf/ppd", "spool", "tmp", "state", "cache", "log", "out"})
        mkdir((m_folder + "/" + sub).c_str(), 0755);
    // A failed attempt leaves its message in m_error and a later success does not clear it, so
    // Error() means something only while IsRunning() is false.
    for (int attempt = 0; attempt < START_ATTEMPTS && !IsRunning(); ++attempt)
        Start(options);
}

CCupsServer::~CCupsServer() {
    // Nothing of the server's is kept, so it need not shut down in order.
    Kill();
    if (!m_folder.empty()) {
        // The error_code overload reports failure without throwing, as an exception leaving a
        // destructor would end the test program.
        std::error_code error;
        fs::remove_all(m_folder, error);
    }
}

std::string CCupsServer::Address() const {
    return Socket();
}

std::string CCupsServer::Socket() const {
    return m_folder + "/cupsd.sock";
}

std::string CCupsServer::OutputOf(const std::string& queue) const {
    return m_folder + "/out/" + queue + ".pdf";
}

void CCupsServer::WriteConfiguration(const CServerOptions& options) const {
    const std::string& d = m_folder;
    std::ostringstream cupsd;
    cupsd << "Listen " << Socket() << "\n"
          << "LogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n";
    if (options.maxRequestSize > 0)
        cupsd << "MaxRequestSize " << options.maxRequestSize << "\n";
    // Anyone may do anything: the server serves this test only, on loopback.
    cupsd << "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
             "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
             "  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n"
             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n";
    Write(d + "/conf/cupsd.conf", cupsd.str());
    // Every path cupsd would otherwise take from its built-in defaults is moved into the folder.
    // FileDevice allows the file: device URIs that queues use by default.
    Write(d + "/conf/cups-files.conf",
          "ServerRoot " + d + "/conf\nRequestRoot " + d + "/spool\nTempDir " + d +
              "/tmp\nStateDir " + d + "/state\nCacheDir " + d + "/cache\nErrorLog " + d +
              "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d +
              "/log/page_log\nPrintcap " + d + "/state/printcap\nFileDevice Yes\n");
    std::ostringstream printers;
    for (const CQueue& queue : options.queues) {
        // The same tag opens and closes the section, so it is chosen once. With an empty
        // defaultQueue no named queue matches and all are plain printers.
        const char* tag = queue.name == options.defaultQueue ? "DefaultPrinter" : "Printer";
        printers << "<" << tag << " " << queue.name << ">\n";
        if (!queue.info.empty())
            printers << "Info " << queue.info << "\n";
        if (!queue.location.empty())
            printers << "Location " << queue.location << "\n";
        printers << "MakeModel Quorvel Test Printer\nDeviceURI "
                 << (queue.deviceUri.empty() ? "file://" + OutputOf(queue.name) : queue.deviceUri)
                 << "\nState Idle\nAccepting Yes\nShared No\n";
        if (queue.orientation)
            printers << "Option orientation-requested " << queue.orientation << "\n";
        if (queue.resolution)
            printers << "Option printer-resolution " << queue.resolution << "dpi\n";
        printers << "</" << tag << ">\n";
        // cupsd finds a queue's PPD by file name, so this must be the queue's name exactly.
        Write(d + "/conf/ppd/" + queue.name + ".ppd", Ppd(queue));
    }
    Write(d + "/conf/printers.conf", printers.str());
}

bool CCupsServer::Start(const CServerOptions& options) {
    const std::string cupsd = CupsdPath();
    if (cupsd.empty()) {
        // A missing server fails the tests: a suite that skipped them would pass unseen.
        m_error = "cupsd is not installed (Debian package cups: scripts/install-deps --test)";
        return false;
    }
    // sun_path must also hold the terminating null, so a path as long as the array is already too
    // long: with Linux's 108 bytes, 107 characters are the most.
    if (Socket().size() >= sizeof(sockaddr_un::sun_path)) {
        m_error = "the server's socket path is too long: " + Socket();
        return false;
    }
    // A server killed in an earlier attempt leaves its socket file behind, and the address could
    // not be bound again while it exists.
    unlink(Socket().c_str());
    WriteConfiguration(options);
    const std::string conf = m_folder + "/conf/cupsd.conf";
    const std::string files = m_folder + "/conf/cups-files.conf";
    const std::string output = m_folder + "/log/cupsd.out";
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        m_error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // The server dies with the test program, even when that crashes.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died between fork and prctl, no death signal will come any more; the
        // changed parent pid shows it. The parent's pid is therefore read before the fork.
        if (getppid() != parent)
            _exit(127);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        // With -f cupsd stays in the foreground, so the forked pid remains the server's own and
        // can be waited for and killed.
        execl(cupsd.c_str(), cupsd.c_str(), "-f", "-c", conf.c_str(), "-s", files.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers, of which KillChildren
        // would kill the servers listed in the child's copy of the table.
        _exit(127);
    }
    WatchChild(pid);
    const auto limit = steady_clock::now() + START_LIMIT;
    while (steady_clock::now() < limit) {
        int status = 0;
        // WNOHANG returns 0 while the child runs. Getting the pid back means it has ended and is
        // reaped, so it must be forgotten and not killed.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ForgetChild(pid);
            m_error = "cupsd ended at start-up:\n" + testsupport::ReadFile(output) + Log();
            return false;
        }
        // Ready when it answers IPP with every queue loaded, not when something accepts.
        if (ListedQueues(Socket()) == int(options.queues.size())) {
            m_pid = pid;
            return true;
        }
        std::this_thread::sleep_for(POLL);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ForgetChild(pid);
    m_error = "cupsd did not answer on " + Socket() + ":\n" + Log();
    return false;
}

void CCupsServer::Kill() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    ForgetChild(m_pid);
    // Makes a second call, such as the destructor's after a test's own Kill, do nothing, and lets
    // Jobs and JobAttributes return empty without trying to connect.
    m_pid = 0;
}

std::map<std::string, std::string> CCupsServer::JobAttributes(int jobId) const {
    std::map<std::string, std::string> attributes;
    if (m_pid <= 0)
        return attributes;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 UriOf("/jobs/" + std::to_string(jobId)).c_str());
    ipp_t* response = Ask(Socket(), request, 5000);
    if (!response)
        return attributes;
    for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute;
         attribute = ippNextAttribute(response)) {
        const char* name = ippGetName(attribute);
        // The response also carries operation attributes, such as the charset, and nameless
        // separators between groups; neither belongs to the job.
        if (ippGetGroupTag(attribute) != IPP_TAG_JOB || !name)
            continue;
        // A value whose text is longer than 1023 characters is cut to fit.
        char value[1024];
        ippAttributeString(attribute, value, sizeof value);
        attributes[name] = value;
    }
    ippDelete(response);
    return attributes;
}

std::vector<CJob> CCupsServer::Jobs(const std::string& queue) const {
    std::vector<CJob> jobs;
    if (m_pid <= 0)
        return jobs;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 UriOf("/printers/" + queue).c_str());
    // Get-Jobs lists only unfinished jobs by default, and WaitForJobs would never see one
    // complete.
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    static const char* const wanted[] = {"job-id", "job-state", "job-name", "media"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(std::size(wanted)), nullptr, wanted);
    ipp_t* response = Ask(Socket(), request, 5000);
    if (!response)
        return jobs;
    CJob job;
    // Stores the job gathered so far, if it has an id, and starts an empty one. The response is a
    // flat list: for job 3, separator, job 4, the separator stores 3. Operation attributes call
    // this too, but with id 0 nothing is stored.
    auto take = [&] {
        if (job.id > 0)
            jobs.push_back(job);
        job = CJob();
    };
    for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute;
         attribute = ippNextAttribute(response)) {
        const char* name = ippGetName(attribute);
        if (ippGetGroupTag(attribute) != IPP_TAG_JOB || !name) {
            take();
            continue;
        }
        if (std::strcmp(name, "job-id") == 0)
            job.id = ippGetInteger(attribute, 0);
        else if (std::strcmp(name, "job-state") == 0)
            job.state = JobStateName(ippGetInteger(attribute, 0));
        else if (std::strcmp(name, "job-name") == 0)
            job.name = ippGetString(attribute, 0, nullptr);
        else if (std::strcmp(name, "media") == 0)
            job.media = ippGetString(attribute, 0, nullptr);
    }
    // No separator needs to follow the last job, so it is stored here.
    take();
    ippDelete(response);
    std::sort(jobs.begin(), jobs.end(), [](const CJob& a, const CJob& b) { return a.id < b.id; });
    return jobs;
}

std::vector<CJob> CCupsServer::WaitForJobs(const std::string& queue, size_t count) const {
    const auto limit = steady_clock::now() + JOB_LIMIT;
    std::vector<CJob> jobs;
    do {
        jobs = Jobs(queue);
        // Every job listed must be finished, also those beyond count. A count of 0 is met at once
        // by an empty list, even when the server could not be asked.
        if (jobs.size() >= count && std::all_of(jobs.begin(), jobs.end(), IsFinished))
            return jobs;
        std::this_thread::sleep_for(POLL);
    } while (steady_clock::now() < limit);
    // After the limit the last answer is returned as it stands, so callers have to check the
    // number and states of the jobs.
    return jobs;
}

std::string CCupsServer::Log() const {
    std::string log = testsupport::ReadFile(m_folder + "/log/error_log");
    constexpr size_t TAIL = 4000;
    return log.size() > TAIL ? log.substr(log.size() - TAIL) : log;
}

// --- the client side ---------------------------------------------------------------------

CCupsClient::CCupsClient(const std::string& server) {
    // The old value is copied because setenv may invalidate the pointer from getenv. m_had tells a
    // variable that was unset from one that was empty. The environment is shared by the process,
    // so nested objects must end in reverse order.
    if (const char* old = std::getenv("CUPS_SERVER")) {
        m_had = true;
        m_old = old;
    }
    setenv("CUPS_SERVER", server.c_str(), 1);
}

CCupsClient::~CCupsClient() {
    if (m_had)
        setenv("CUPS_SERVER", m_old.c_str(), 1);
    else
        unsetenv("CUPS_SERVER");
}

CClosedPort::CClosedPort() {
    // Close-on-exec keeps a cupsd started meanwhile from inheriting the socket and holding the
    // port after this object has gone.
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address asks for port 0, so bind picks a free port and getsockname reads back which one.
    // If a step fails, m_port stays 0.
    if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

CClosedPort::~CClosedPort() {
    if (m_fd >= 0)
        close(m_fd);
}

std::string CClosedPort::Address() const {
    return "localhost:" + std::to_string(m_port);
}

} // namespace cupstest
