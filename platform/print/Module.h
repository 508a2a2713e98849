// Driver modules: loading a printer driver by its module name and finding its exports.
// The drivers are built in (platform/print/PrinterDriver.h); these functions find them the way
// the program looks for a driver's module file.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/print/DevMode.h"

// A module handle. Values of 32 or less are not modules but the reason loading failed.
using HINSTANCE = uintptr_t;
// An exported function, to be cast to its real type before it is called.
using FARPROC = void (*)();

// The printer driver's ExtDeviceMode export.
using LPFNDEVMODE = int16_t (*)(HWND window, HINSTANCE module, DEVMODE* output, const char* device,
                                const char* port, DEVMODE* input, const char* profile, WORD mode);

// "PDF.drv", "PSCRIPT.drv", ...: a driver name plus ".drv", in any case. Returns a value
// of 32 or less when there is no such module.
HINSTANCE LoadLibrary(const char* fileName);
// The export of that name ("ExtDeviceMode"), or null.
FARPROC GetProcAddress(HINSTANCE module, const char* name);
void FreeLibrary(HINSTANCE module);

// A loaded driver module, freed when it goes out of scope. Empty (false) when loading
// failed: handles of 32 or less are the reasons.
class CDriverModule {
public:
    explicit CDriverModule(HINSTANCE module) : m_module(module) {}
    CDriverModule(const CDriverModule&) = delete;
    CDriverModule& operator=(const CDriverModule&) = delete;
    ~CDriverModule() {
        if (*this)
            FreeLibrary(m_module);
    }

    HINSTANCE Get() const { return m_module; }
    explicit operator bool() const { return m_module > 32; }

private:
    HINSTANCE m_module;
};
