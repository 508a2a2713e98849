/*
 * Builds shell command lines that start the program in a scrubbed environment and runs them in one
 * of two ways. Foreground runs go through RunLine, which blocks and returns status and both
 * outputs. Background runs fork a shell that replaces itself with the program, so the caller can
 * signal it and must collect its end through Wait or the destructor.
 */
#include "tests/system/ProgramRun.h"

#include <csignal>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

namespace programrun {

namespace {

// env handles the -u removals before the assignments, so a setting may give a removed variable
// such as TMPDIR a new value.
std::string CleanEnvironment(const std::vector<std::string>& settings) {
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QUORVEL_HOME "
                          "-u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR -u XDG_RUNTIME_DIR -u TMPDIR "
                          "-u QUORVEL_MESSAGE_BOXES -u LPDEST -u PRINTER";
    for (const std::string& setting : settings)
        command += " " + testsupport::ShellQuoted(setting);
    return command;
}

// Each word brings its own leading space, so an empty list adds nothing to the command.
std::string Arguments(const std::vector<std::string>& arguments) {
    std::string words;
    for (const std::string& argument : arguments)
        words += " " + testsupport::ShellQuoted(argument);
    return words;
}

} // namespace

std::string ProgramCommand(const std::vector<std::string>& settings,
                           const std::vector<std::string>& arguments) {
    return CleanEnvironment(settings) + " timeout 120 " +
           testsupport::ShellQuoted(QUORVEL_PROGRAM) + Arguments(arguments);
}

CRun RunLine(const std::string& command, const std::string& stdinFrom) {
    // A trailing '|' marks a producer that goes in front, as in "cat x |"; stdinFrom must not be
    // empty, as back() reads its last character.
    std::string line =
        stdinFrom.back() == '|' ? stdinFrom + " " + command : command + " " + stdinFrom;
    CRun run;
    testsupport::CommandResult result = testsupport::RunShell(line, &run.err);
    run.status = result.status;
    run.out = result.out;
    return run;
}

CRun RunQuorvel(const testsupport::TempWindowsDir& home, const std::vector<std::string>& arguments,
                const std::string& stdinFrom) {
    return RunLine(ProgramCommand({"HOME=" + home.Path()}, arguments), stdinFrom);
}

std::string Sample() {
    return std::string(QUORVEL_SOURCE) + "/samples/hello.txt";
}

void WriteSetups(const testsupport::TempWindowsDir& home,
                 const std::vector<std::pair<std::string, std::string>>& setups) {
    std::string ini = "[Settings]\n";
    // A setup "A" with "K=1\n" gives "A=" under [Settings], then a section [_A] holding K=1. The
    // keys need their final newline, or the next header joins their last line.
    for (const auto& [name, keys] : setups)
        ini += name + "=\n";
    for (const auto& [name, keys] : setups)
        ini += "[_" + name + "]\n" + keys;
    testsupport::RunCommand({"mkdir", "-p", home.File(".config/quorvel")});
    testsupport::WriteFile(home.File(".config/quorvel/quorvel.ini"), ini);
}

CBackgroundRun::CBackgroundRun(const std::vector<std::string>& settings,
                               const std::vector<std::string>& arguments,
                               const std::string& outFile, const std::string& errFile,
                               const std::vector<std::string>& launcher) {
    std::string command = "exec" + Arguments(launcher) + " " + CleanEnvironment(settings) + " " +
                          testsupport::ShellQuoted(QUORVEL_PROGRAM) + Arguments(arguments) +
                          " </dev/null >" + testsupport::ShellQuoted(outFile) + " 2>" +
                          testsupport::ShellQuoted(errFile);
    m_pid = fork();
    if (m_pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // _exit ends a child whose execl failed without running the test process's exit handlers
        // or flushing its copied buffers.
        _exit(127);
    }
}

CBackgroundRun::~CBackgroundRun() {
    // Wait(0) reaps a run that has already ended; otherwise the second Wait collects the killed
    // process, leaving no zombie.
    if (m_pid > 0 && Wait(0) == -1) {
        kill(m_pid, SIGKILL);
        Wait();
    }
}

int CBackgroundRun::Wait(int limitMs) {
    if (m_pid <= 0)
        return -1;
    int status = -1;
    bool ended =
        testsupport::WaitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, limitMs);
    if (!ended)
        return -1;
    // Once reaped, the id may be reused by the system, so it is forgotten and later calls return
    // -1.
    m_pid = -1;
    return status;
}

} // namespace programrun
