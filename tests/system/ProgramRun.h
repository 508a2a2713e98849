// Running the program itself (build/quorvel) as a user runs it on a machine without a
// display, for the system tests: in a clean environment but for the settings given, with
// its standard output and standard error apart.
#pragma once

#include "tests/support/TestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace programrun {

struct CRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The command line that runs the program without a display, in a clean environment but
// for the given settings ("NAME=value"), with the arguments, under a 120 s timeout.
std::string ProgramCommand(const std::vector<std::string>& settings,
                           const std::vector<std::string>& arguments);

// Runs a shell command line; stdinFrom is a shell redirection or a pipe ("... |") for
// standard input ("</dev/null" unless given).
CRun RunLine(const std::string& command, const std::string& stdinFrom = "</dev/null");

// The program with HOME set to home.
CRun RunQuorvel(const testsupport::TempWindowsDir& home, const std::vector<std::string>& arguments,
                const std::string& stdinFrom = "</dev/null");

// samples/hello.txt of the source tree.
std::string Sample();

// A setup file written by hand into home, with the given setups ("NAME",
// "KEY=VALUE\n...").
void WriteSetups(const testsupport::TempWindowsDir& home,
                 const std::vector<std::pair<std::string, std::string>>& setups);

// The program started in the background with exec, so that its process id is the one
// signals go to; its standard output and standard error go to the files given.
class CBackgroundRun {
public:
    // launcher: words that run the rest ("unshare", ..., "sh", "-c", "...", "sh"), or none.
    CBackgroundRun(const std::vector<std::string>& settings,
                   const std::vector<std::string>& arguments, const std::string& outFile,
                   const std::string& errFile, const std::vector<std::string>& launcher = {});
    // A run still going is killed.
    ~CBackgroundRun();
    CBackgroundRun(const CBackgroundRun&) = delete;
    CBackgroundRun& operator=(const CBackgroundRun&) = delete;

    int Pid() const { return m_pid; }
    // Waits for the end (at most limitMs); the wait status, or -1 when it did not end.
    int Wait(int limitMs = 120000);

private:
    int m_pid = -1;
};

} // namespace programrun
