// Quorvel prints plain text files from a small queue window.
#include "app/QuorvelApp.h"
#include "platform/highlight/SyntaxHighlighter.h"
#include "platform/print/Versions.h"
#include "ui/CommandLine.h"
#include "ui/RunReport.h"
#include "ui/StandardInput.h"

#include <csignal>
#include <cstdio>
#include <string>

namespace {

int Refuse(const std::string& why) {
    std::fputs(("quorvel: " + why + "\n").c_str(), stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Past a file size limit (ulimit -f) the write fails with EFBIG and that job ends with
    // its error; the signal would end the whole run and leave the partial file.
    std::signal(SIGXFSZ, SIG_IGN);
    CCommandLineScan scan = ScanCommandLine(argc, argv);
    switch (scan.m_request) {
    case CCommandLineRequest::Help:
        std::fputs(UsageText(g_theApp.m_pszHelpFilePath).c_str(), stdout);
        return 0;
    case CCommandLineRequest::Version:
        std::fputs(("quorvel " QUORVEL_VERSION "\n" + ToolkitVersion() + ", " +
                    PrintLibraryVersions() + ", " + CSyntaxHighlighter::Version() + "\n")
                       .c_str(),
                   stdout);
        return 0;
    case CCommandLineRequest::UsageError:
        return Refuse(scan.m_error);
    case CCommandLineRequest::Run:
        break;
    }
    if (scan.m_readsStandardInput && StandardInputIsTerminal())
        return Refuse("standard input is a terminal: pipe text into \"-\", or name files");
    // Headless, the program ends when its files are printed; with none it would wait for
    // ever for a window nobody can see.
    if (!HasDisplay() && !CommandLineHasWork(argc, argv))
        return Refuse("no display, and no files to print");
    int code = AfxWinMain(argc, argv);
    return code != 0 ? code : g_runReport.ExitStatus();
}
