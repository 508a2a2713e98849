// Paper of the CUPS driver: media names and sizes as the server gives them, made into the
// paper codes or custom sizes of a device-mode block, and the other way round for a job.
#pragma once

#include "platform/print/internal/DriverSettings.h"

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

// The paper of a size in hundredths of a millimetre, either side first: a DMPAPER_ code
// when one lies within a millimetre of it, else DMPAPER_USER with the size, portrait.
CMediaPaper PaperOfSize(int width, int length);

// The PWG name of a standard paper, so that the printer takes the paper the document was
// laid out on; empty for a size of its own.
std::string MediaName(const CPageGeometry& page);
