// What a run with files on its command line tells whoever started it: one line per
// finished job as it ends (completed ones on standard output, unless quiet; failed and
// cancelled ones on standard error), and the exit status the program ends with.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class CPrintJob;

class CRunReport {
public:
    // "notes.txt: Completed (3 pages) -> ~/Documents/Quorvel/notes.txt.pdf"; a failure
    // gives its reason after the status: "nosuch.txt: File open failed: No such file or
    // directory".
    static std::string JobLine(const CPrintJob& job);
    static bool Completed(const CPrintJob& job);

    void SetQuiet(bool quiet) { m_quiet = quiet; }
    // A job that has run to its end.
    void JobFinished(const CPrintJob& job);
    // A job discarded before it ran: its file is not printed.
    void JobDiscarded(const CPrintJob& job);
    // A failure outside any job, such as standard input that could not be read.
    void Failure(const std::string& line);
    // A file refused before it became a job, whose message has been shown already.
    void Refused() { m_failed = true; }
    // An invalid option: the command line itself was wrong.
    void UsageError() { m_usageError = true; }

    // Every line the report gave or, quiet, would have given, for a summary of the run.
    const std::vector<std::string>& Lines() const { return m_lines; }

    // 0 when every job completed, 1 when any failed or was cancelled or the report could
    // not be written (standard output on a full disk), 2 after a usage error.
    int ExitStatus() const;

private:
    void WriteLine(std::FILE* stream, const std::string& line);

    bool m_quiet = false;
    bool m_failed = false;
    bool m_usageError = false;
    bool m_reportLost = false;
    std::vector<std::string> m_lines;
};

extern CRunReport g_runReport;
