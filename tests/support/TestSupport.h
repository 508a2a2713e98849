// Shared helpers for the tests: a private windows directory per test, files, and running
// the command-line tools (pdftotext, pdfinfo, pdftoppm) that read our output back.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh temporary folder that serves as the windows directory ($QUORVEL_HOME) and as
// $HOME, $XDG_CONFIG_HOME and $XDG_DOCUMENTS_DIR for the life of the object, so that
// nothing a test does reaches the user's own files, with $CUPS_SERVER naming no server.
// Removed with everything in it.
class TempWindowsDir {
public:
    TempWindowsDir();
    ~TempWindowsDir();
    TempWindowsDir(const TempWindowsDir&) = delete;
    TempWindowsDir& operator=(const TempWindowsDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Path of a file inside the folder.
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
    std::vector<std::pair<std::string, std::string>> m_savedEnv; // name, old value
    std::vector<std::string> m_unsetEnv;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Names in a folder, sorted; "." and ".." left out.
std::vector<std::string> ListDir(const std::string& path);
// The id of a process that has just ended (a child that exited and was reaped).
int GoneProcessId();

struct CommandResult {
    int status = -1; // exit status, or -1 when the command could not run
    std::string out; // standard output
};
// Runs argv[0] with the arguments, without a shell, and collects its standard output.
CommandResult RunCommand(const std::vector<std::string>& argv);

// CPU time this process has used so far, user and system, in seconds.
double CpuSeconds();

// The text as one word for sh, whatever it holds.
std::string ShellQuoted(const std::string& text);
// Runs a command line with sh; its standard error apart into err when given (else it
// goes where the test's own goes).
CommandResult RunShell(const std::string& command, std::string* err = nullptr);

// Text of a PDF as pdftotext reads it (-layout when asked).
std::string PdfText(const std::string& pdf, bool layout = false);
// Number of pages as pdfinfo reports it; -1 when pdfinfo fails.
int PdfPageCount(const std::string& pdf);

// Asks reached every few milliseconds until it holds, for at most limitMs; whether it did.
bool WaitUntil(const std::function<bool()>& reached, int limitMs = 10000);

} // namespace testsupport
