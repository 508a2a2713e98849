#include "ui/RunReport.h"

#include "engine/PrintJob.h"
#include "platform/core/Unicode.h"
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

} // namespace

// Names come from outside: escaped, each one line on the terminal and no command to it.
void CRunReport::WriteLine(std::FILE* stream, const std::string& line) {
    std::string text = EscapedForTerminal(line) + "\n";
    // Flushed as the job ends, also through a pipe; a report that is lost is a failure.
    if (std::fputs(text.c_str(), stream) < 0 || std::fflush(stream) != 0) {
        m_reportLost = true;
        std::clearerr(stream);
    }
}

std::string CRunReport::JobLine(const CPrintJob& job) {
    std::string line = job.m_fileName + ": " + job.m_status;
    if (!job.m_reason.empty())
        line += ": " + job.m_reason;
    if (!job.m_outputFile.empty())
        line += " -> " + ShortPath(job.m_outputFile);
    return line;
}

bool CRunReport::Completed(const CPrintJob& job) {
    return job.m_status.rfind("Completed (", 0) == 0;
}

void CRunReport::JobFinished(const CPrintJob& job) {
    const std::string line = JobLine(job);
    m_lines.push_back(line);
    if (Completed(job)) {
        if (!m_quiet)
            WriteLine(stdout, line);
        return;
    }
    m_failed = true;
    WriteLine(stderr, line);
}

void CRunReport::JobDiscarded(const CPrintJob& job) {
    m_failed = true;
    // After an invalid option nothing was meant to print; the option's message says why.
    if (!m_usageError) {
        m_lines.push_back(job.m_fileName + ": Canceled");
        WriteLine(stderr, m_lines.back());
    }
}

void CRunReport::Failure(const std::string& line) {
    m_failed = true;
    m_lines.push_back(line);
    WriteLine(stderr, line);
}

int CRunReport::ExitStatus() const {
    if (m_usageError)
        return 2;
    return m_failed || m_reportLost ? 1 : 0;
}
