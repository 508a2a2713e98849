// The CUPS printer driver: prints on the destinations (queues) of the CUPS server libcups
// is configured for (CUPS_SERVER, client.conf or the local socket). A document is drawn as
// PDF and streamed to a new job on the destination while it is drawn. The registry
// (PrinterDriver.cpp) makes the driver; these are the pieces of it worth knowing outside.
#pragma once

#include <cstdint>
#include <string>

// Paper as the device-mode block carries it: a DMPAPER_ code, or DMPAPER_USER with the
// portrait width and length in tenths of a millimetre.
struct CMediaPaper {
    int16_t code = 0;
    int16_t width = 0;
    int16_t length = 0;
};

// The paper of a media name: a PWG name ("iso_a4_210x297mm"), a legacy IPP name ("a4") or
// a PPD size name ("Letter"). False for a name that gives no size.
bool PaperOfMedia(const char* media, CMediaPaper* paper);

// The paper of a size in hundredths of a millimetre, portrait: a DMPAPER_ code when one
// lies within a millimetre of it, else DMPAPER_USER with the size.
CMediaPaper PaperOfSize(int width, int length);

// A URI as it may be shown to the user: without the user name and password it may carry
// ("ipp://user:secret@host/q" becomes "ipp://host/q").
std::string UriWithoutCredentials(const std::string& uri);
