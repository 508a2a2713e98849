/*
 * Gives tests a throwaway home folder, file access and a way to run outside tools. RunCommand does
 * the fork and exec; RunShell, PdfText and PdfPageCount build on it. TempWindowsDir changes the
 * environment of the whole process, which the commands then inherit. Objects of it may be nested,
 * but must end in reverse order, because each one puts back what it found.
 */
#include "tests/support/TestSupport.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

TempWindowsDir::TempWindowsDir() {
    std::string pattern = (fs::temp_directory_path() / "quorvel-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer, which
    // then holds the real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    // CUPS_SERVER names a socket that is not there, so that no test meets the machine's
    // own print server by chance; the CUPS tests point it at their private server.
    // The system's lpoptions are looked for in CUPS_SERVERROOT, the user's under HOME.
    const char* names[] = {"QUORVEL_HOME",      "HOME",        "XDG_CONFIG_HOME",
                           "XDG_DOCUMENTS_DIR", "CUPS_SERVER", "CUPS_SERVERROOT"};
    // Matched to names by index; a new variable needs an entry in both arrays and a higher bound
    // in the loop below.
    const std::string values[] = {m_path,
                                  m_path,
                                  m_path + "/config",
                                  m_path + "/Documents",
                                  m_path + "/no-cups-server.sock",
                                  m_path + "/cups"};
    for (int i = 0; i < 6; ++i) {
        // The old value is copied before setenv replaces it. A variable set to an empty string
        // counts as set, so it is restored as empty instead of being removed.
        if (const char* old = getenv(names[i]))
            m_savedEnv.emplace_back(names[i], old);
        else
            m_unsetEnv.emplace_back(names[i]);
        setenv(names[i], values[i].c_str(), 1);
    }
    // The default destination the environment names would be every setup's printer.
    for (const char* name : {"LPDEST", "PRINTER"}) {
        if (const char* old = getenv(name)) {
            m_savedEnv.emplace_back(name, old);
            unsetenv(name);
        }
    }
}

TempWindowsDir::~TempWindowsDir() {
    for (const auto& [name, value] : m_savedEnv)
        setenv(name.c_str(), value.c_str(), 1);
    for (const auto& name : m_unsetEnv)
        unsetenv(name.c_str());
    std::error_code ec;
    // A test may have taken away its own rights to the folder, which would keep remove_all from
    // emptying it. The error_code forms keep these calls from throwing filesystem errors out of
    // the destructor.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as empty text; FileExists tells the two apart.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::vector<std::string> ListDir(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

CommandResult RunCommand(const std::vector<std::string>& argv) {
    CommandResult result;
    int fds[2];
    if (argv.empty() || pipe(fds) != 0)
        return result;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (pid == 0) {
        // From here the child's standard output is the pipe; standard input and standard error
        // stay those of the test.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp fails. _exit skips the exit handlers and buffered output
        // inherited from the test process. The caller then sees status 127, while -1 means no pipe
        // or process could be made or a signal ended the command.
        _exit(127);
    }
    // While the parent holds a write end, read would never report the end of the output.
    close(fds[1]);
    char buffer[65536];
    ssize_t n;
    // The pipe is drained before waiting; a child blocked on a full pipe would never exit.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string PdfText(const std::string& pdf, bool layout) {
    std::vector<std::string> argv = {"pdftotext", "-q"};
    if (layout)
        argv.push_back("-layout");
    argv.push_back(pdf);
    argv.push_back("-");
    return RunCommand(argv).out;
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    // A single quote closes the word, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CommandResult RunShell(const std::string& command, std::string* err) {
    if (!err)
        return RunCommand({"sh", "-c", command});
    std::string errFile = (fs::temp_directory_path() / "quorvel-stderr-XXXXXX").string();
    int fd = mkstemp(errFile.data());
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    close(fd);
    // The braces send the standard error of the whole command line to the file, not just that of
    // its last command. The newline lets the closing brace stand even after a trailing comment.
    CommandResult result =
        RunCommand({"sh", "-c", "{ " + command + "\n} 2>" + ShellQuoted(errFile)});
    *err = ReadFile(errFile);
    unlink(errFile.c_str());
    return result;
}

int PdfPageCount(const std::string& pdf) {
    CommandResult r = RunCommand({"pdfinfo", pdf});
    if (r.status != 0)
        return -1;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        // The offset 6 skips "Pages:", and atoi passes over the blanks before the number.
        if (line.rfind("Pages:", 0) == 0)
            return std::atoi(line.c_str() + 6);
    }
    return -1;
}

int GoneProcessId() {
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    // Without reaping, the child would stay a zombie and its id would still name a process.
    waitpid(child, &status, 0);
    return int(child);
}

double CpuSeconds() {
    rusage usage{};
    // RUSAGE_SELF leaves out child processes, so tools started by RunCommand do not count.
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool WaitUntil(const std::function<bool()>& reached, int limitMs) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // The condition is asked before the clock, so one that already holds succeeds even with a
    // limit of 0.
    while (!reached()) {
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace testsupport
