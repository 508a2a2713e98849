// What the CUPS driver reads from and writes into IPP messages: queue names, job names,
// the destinations a server lists, and a destination's defaults as driver settings.
#pragma once

#include "platform/print/PrinterDriver.h"
#include "platform/print/drivers/CupsConnection.h"
#include "platform/print/internal/DriverSettings.h"

#include <cups/cups.h>

#include <optional>
#include <string>
#include <vector>

// The driver's name, as WIN.INI's device lines carry it.
constexpr const char* CUPS_DRIVER_NAME = "CUPS";

// A queue name as the server accepts one: 1 to 127 bytes, no blanks or control
// characters, none of / \ ? ' " #. Anything else could change the request's URI.
bool IsQueueName(const char* name);

// A destination as lp names one: a queue, or an instance of it kept in lpoptions
// ("office/duplex"), whose queue and instance are both names as above.
bool IsDestinationName(const char* name);
// The queue of a destination: "office" of "office/duplex".
std::string QueueOfDestination(const std::string& destination);

// The printer URI of a queue on the configured server.
std::string PrinterUri(const char* name);

// A job or document name as IPP wants it: UTF-8 of at most 255 octets, without control
// characters. A name that is not UTF-8 is taken as ANSI text.
std::string IppName(const std::string& name);

// A URI as it may be shown to the user: without the user name and password it may carry
// ("ipp://user:secret@host/q" becomes "ipp://host/q").
std::string UriWithoutCredentials(const std::string& uri);

// The attributes a listing of destinations asks for, as EntryOf reads them.
extern const char* const g_listAttributes[5];

// The destination described by one group of printer attributes; none when it has no
// usable queue name.
std::optional<CPrinterEntry> EntryOf(ipp_t* printer);

// Every destination of a listing (CUPS-Get-Printers), one group of attributes each.
std::vector<CPrinterEntry> EntriesOf(ipp_t* response);

// A destination's settings: the driver's defaults for the device, overridden by the
// defaults among the printer attributes (media, orientation, resolution).
CDriverSettings SettingsOf(const char* device, ipp_t* printer);

// The dots per inch of a resolution value (the coarser of across and down: a device unit
// is the same both ways); none when it is not positive or its units are neither per inch
// nor per centimetre.
std::optional<double> DotsPerInch(ipp_attribute_t* resolution, int index);

// The destination's answer to a Get-Printer-Attributes for the attributes named, within
// the connection's deadlines; none when the server cannot be reached, is too slow or has
// no such destination.
CIpp QueryPrinterAttributes(const char* device, const char* const* names, int count);

// The destination's defaults, or none when the server cannot be reached or has no such
// destination.
std::optional<CDriverSettings> QueryDefaults(const char* device);
