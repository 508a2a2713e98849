// Quorvel prints plain text files from a small queue window.
#include "app/QuorvelApp.h"
#include "platform/core/TempFiles.h"
#include "platform/core/Unicode.h"
#include "platform/highlight/SyntaxHighlighter.h"
#include "platform/print/Versions.h"
#include "settings/Profile.h"
#include "ui/CommandLine.h"
#include "ui/RunNotification.h"
#include "ui/RunReport.h"
#include "ui/StandardInput.h"

#include "platform/print/Gdi.h"
#include "platform/print/PrinterDriver.h"
#include "platform/print/RunDocuments.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include <strings.h>

#include <unistd.h>

namespace {

// why may hold an argument: escaped, it commands nothing on the terminal.
int Refuse(const std::string& why) {
    std::fputs(("quorvel: " + EscapedForTerminal(why) + "\n").c_str(), stderr);
    return 2;
}

bool SameName(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Why -P's name is none of the printers: a server that did not answer has not said the
// queue is unknown, and an instance is unknown to lpoptions, not to the server.
std::string UnknownPrinter(const std::string& name, const std::vector<CPrinterEntry>& printers) {
    const std::string reason = GetPrintFailureReason();
    if (!reason.empty())
        return "-P: cannot look up the queue \"" + name + "\": " + reason;
    const size_t slash = name.find('/');
    const std::string queue = name.substr(0, slash);
    const bool queueKnown =
        std::any_of(printers.begin(), printers.end(),
                    [&](const CPrinterEntry& p) { return SameName(p.name, queue); });
    if (slash != std::string::npos && queueKnown)
        return "-P: \"" + name + "\" is no instance of the queue \"" + queue +
               "\" that lpoptions keeps (lpoptions -p " + name + " -o OPTION=VALUE makes one)";
    return "-P: \"" + name + "\" is no print queue the print server knows (lpstat -p lists them)";
}

// Every queue -P names must exist before anything prints.
bool CheckPrinters(const CCommandLineScan& scan, std::string& error) {
    if (scan.m_printers.empty())
        return true;
    ClearPrintFailure();
    const std::vector<CPrinterEntry> printers = EnumPrinters();
    std::vector<CNamedPrinter> known;
    for (const std::string& name : scan.m_printers) {
        auto found = std::find_if(printers.begin(), printers.end(),
                                  [&](const CPrinterEntry& p) { return SameName(p.name, name); });
        if (found == printers.end()) {
            error = UnknownPrinter(name, printers);
            return false;
        }
        known.push_back({found->name, found->driver, found->port});
    }
    SetKnownPrinters(std::move(known));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Past a file size limit (ulimit -f) the write fails with EFBIG and that job ends with
    // its error; the signal would end the whole run and leave the partial file.
    std::signal(SIGXFSZ, SIG_IGN);
    // With no file named and no window to show, what is piped in is printed.
    const bool implied = !HasDisplay() && !StandardInputIsTerminal();
    CCommandLineScan scan = ScanCommandLine(argc, argv, implied);
    SetStandardInputImplied(implied);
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
    // The stored setups, thousands in some profiles, are read while the window system
    // starts.
    g_appProfile.ReadAhead();
    if (scan.m_readsStandardInput && StandardInputIsTerminal())
        return Refuse("standard input is a terminal: pipe text into \"-\", or name files");
    // Headless, the program ends when its files are printed; with none it would wait for
    // ever for a window nobody can see.
    if (!HasDisplay() && !CommandLineHasWork(argc, argv) && !scan.m_readsStandardInput)
        return Refuse("no display, and no files to print");
    std::string error;
    if (!CheckPrinters(scan, error))
        return Refuse(error);
    // A document on standard output leaves no room there for report lines.
    for (const std::string& output : scan.m_outputs)
        if (output == "-")
            g_runReport.SetQuiet(true);
    int code = 0;
    try {
        code = AfxWinMain(argc, argv);
    } catch (const std::bad_alloc&) {
        // Memory ran out outside any job's step: the run ends, leaving no partial file.
        // Ended at once: the objects the exception left half made are not destroyed.
        RemoveWatchedTempFiles();
        std::fputs("quorvel: Out of memory\n", stderr);
        std::fflush(nullptr);
        _exit(1);
    }
    // The documents of -o are complete once every job has gone into them.
    for (const std::string& failure : FinishRunDocuments())
        g_runReport.Failure(failure);
    // Started from the desktop with files and no window to show: say how it went.
    bool namedFiles = false;
    for (const CCommandItem& item : scan.m_items)
        namedFiles = namedFiles || item.kind == CCommandItem::Kind::File ||
                     item.kind == CCommandItem::Kind::StandardInput;
    if (code == 0 && RunWantsNotification(namedFiles))
        NotifyRun(g_runReport);
    return code != 0 ? code : g_runReport.ExitStatus();
}
