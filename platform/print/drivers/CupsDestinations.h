// Which CUPS destination the system names as the default printer, as lp finds it, and
// the job options a user or the system stored for a destination with lpoptions.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

using CJobOptions = std::vector<std::pair<std::string, std::string>>;

// The lpoptions files: the system's ($CUPS_SERVERROOT/lpoptions, else
// /etc/cups/lpoptions), and the user's (~/.cups/lpoptions), in that order.
std::vector<std::string> LpOptionsFiles();

// The destination LPDEST names, else PRINTER, else the Default line of the user's
// lpoptions, else that of the system's; none when none of them names a destination. It
// may be an instance ("office/duplex").
std::optional<std::string> ConfiguredDefaultDestination();

// The options lpoptions stores for the destination, the user's over the system's, as
// lp would send them with a job; for an instance, its own over its queue's.
CJobOptions StoredJobOptions(const std::string& destination);

// The instances of the queue that the lpoptions files keep, as they write them
// ("office/duplex"), each once, the system's first.
std::vector<std::string> StoredInstances(const std::string& queue);

// Reads one lpoptions text: its Default destination (empty when it names none) and the
// options of the destination's lines ("Dest NAME ..." and "Default NAME ...").
std::string DefaultOfLpOptions(const std::string& text);
CJobOptions OptionsOfLpOptions(const std::string& text, const std::string& destination);
std::vector<std::string> InstancesOfLpOptions(const std::string& text, const std::string& queue);
