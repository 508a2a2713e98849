/*
 * Turns a run's report into one desktop notification: the exit status chooses the summary's
 * wording and the report lines form the body.
 */
#include "ui/RunNotification.h"

#include "platform/core/Unicode.h"
#include "platform/ui/App.h"
#include "platform/ui/Notification.h"

#include <unistd.h>

bool RunWantsNotification(bool namedFiles) {
    return namedFiles && HasDisplay() && !isatty(STDERR_FILENO);
}

std::string NotificationSummary(const CRunReport& report) {
    const size_t lines = report.Lines().size();
    const std::string files = lines == 1 ? "1 file" : std::to_string(lines) + " files";
    if (report.ExitStatus() == 0)
        return "Printed " + files;
    // The count includes failed lines: three lines, one of them failed, give "(3 files)".
    return "Not everything was printed (" + files + ")";
}

std::string NotificationBody(const CRunReport& report) {
    std::string body;
    for (const std::string& line : report.Lines())
        body += (body.empty() ? "" : "\n") + EscapedForTerminal(line); // one line each
    return body;
}

bool NotifyRun(const CRunReport& report) {
    // With no lines nothing is sent, and the result is the same false as for a failed send.
    if (report.Lines().empty())
        return false;
    return ShowDesktopNotification(NotificationSummary(report), NotificationBody(report));
}
