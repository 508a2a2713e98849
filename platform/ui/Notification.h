// Desktop notifications through the freedesktop notification service on the session bus,
// where one runs.
#pragma once

#include <string>

// Shows a notification of the program with the summary and the body (plain text). Whether
// the service took it: false without a session bus or a service answering within a
// couple of seconds.
bool ShowDesktopNotification(const std::string& summary, const std::string& body);
