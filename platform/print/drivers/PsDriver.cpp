// The PostScript driver: each document becomes a PostScript file in the folder named by
// the port.
#include "platform/print/drivers/FileDriver.h"

std::unique_ptr<CPrinterDriver> CreatePsDriver() {
    return std::make_unique<CFileDriver>(
        CFileDriverKind{"PSCRIPT", ".ps", CDocumentFormat::PostScript, 0x53505451 /* "QTPS" */});
}
