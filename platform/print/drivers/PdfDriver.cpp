// The PDF driver: each document becomes a PDF file in the folder named by the port.
#include "platform/print/drivers/FileDriver.h"

std::unique_ptr<CPrinterDriver> CreatePdfDriver() {
    return std::make_unique<CFileDriver>(
        CFileDriverKind{"PDF", ".pdf", CDocumentFormat::Pdf, 0x46445051 /* "QPDF" */});
}
