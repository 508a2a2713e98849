#include "ui/RunReport.h"

#include "engine/PrintJob.h"
#include "platform/core/UserFolders.h"

#include <cstdio>

CRunReport g_runReport;

namespace {

// The home folder as "~", as a user would type the path.
std::string ShortPath(const std::string& path) {
    std::string home = HomeDirectory();
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    if (home.size() > 1 && path.size() > home.size() && path.compare(0, home.size(), home) == 0 &&
        path[home.size()] == '/')
        return "~" + path.substr(home.size());
    return path;
}

void WriteLine(std::FILE* stream, const std::string& line) {
    std::fputs((line + "\n").c_str(), stream);
    std::fflush(stream); // as the job ends, also through a pipe
}

} // namespace

std::string CRunReport::JobLine(const CPrintJob& job) {
    std::string line = job.m_fileName + ": " + job.m_status;
    if (!job.m_outputFile.empty())
        line += " -> " + ShortPath(job.m_outputFile);
    return line;
}

bool CRunReport::Completed(const CPrintJob& job) {
    return job.m_status.rfind("Completed (", 0) == 0;
}

void CRunReport::JobFinished(const CPrintJob& job) {
    if (Completed(job)) {
        if (!m_quiet)
            WriteLine(stdout, JobLine(job));
        return;
    }
    m_failed = true;
    WriteLine(stderr, JobLine(job));
}

void CRunReport::JobDiscarded(const CPrintJob& job) {
    m_failed = true;
    // After an invalid option nothing was meant to print; the option's message says why.
    if (!m_usageError)
        WriteLine(stderr, job.m_fileName + ": Canceled");
}

void CRunReport::Failure(const std::string& line) {
    m_failed = true;
    WriteLine(stderr, line);
}

int CRunReport::ExitStatus() const {
    if (m_usageError)
        return 2;
    return m_failed ? 1 : 0;
}
