// The printer contexts of the output printer (drivers/OutputDriver.cpp): each job's
// context draws into the run's one document for its file, on the sheet the job's own
// settings make (its paper and orientation). The document is made by the PDF driver, or
// the PostScript one for a file ending in ".ps".
#pragma once

#include "platform/print/DevMode.h"
#include "platform/print/DeviceContext.h"

#include <memory>
#include <string>

std::unique_ptr<CDeviceContext>
CreateRunDocumentContext(const char* device, const std::string& path, const DEVMODE* init);
// The driver that writes a file of that name: "PDF" or "PSCRIPT".
const char* RunDocumentDriver(const std::string& path);
