// What a desktop launch ("Open with") tells the user when it printed without a window to
// show: one notification saying what was printed and where, or why not.
#pragma once

#include "ui/RunReport.h"

// Whether the run is one a user started from the desktop: a display, files to print, and
// standard error going nowhere a user reads (not a terminal).
bool RunWantsNotification(bool namedFiles);

// The notification's summary and body for the run's report lines.
std::string NotificationSummary(const CRunReport& report);
std::string NotificationBody(const CRunReport& report);

// Sends it; false when no notification service answered.
bool NotifyRun(const CRunReport& report);
