// The print job of one queued file with its own copy of the print setup.
#pragma once

#include "platform/FileStream.h"
#include "platform/WinTypes.h"
#include "settings/PrintSetup.h"

#include <cstdint>
#include <string>

class CPrintJob {
public:
    CPrintJob();
    CPrintJob(const CPrintJob&) = delete;
    CPrintJob& operator=(const CPrintJob&) = delete;
    virtual ~CPrintJob() = default;

    // Takes the line-number format read from the profile. It is applied with one integer
    // argument, so only a format of exactly one integer conversion is taken; any other is
    // replaced by "%04d". Sets m_numberWidth from the format; FALSE when it was replaced.
    BOOL SetNumberFormat(const std::string& fromProfile);
    // The label in front of a line with this number; spaces for the continuation of the
    // line labelled last, empty when line numbers are off.
    std::string NumberLabel(UINT number);

    std::string m_path;
    std::string m_fileName;
    std::string m_status;
    CPrintSetup m_setup;
    CFileStream m_file;
    int64_t m_fileLength = 0;
    UINT m_nextPage = 1;
    UINT m_nextLine = 1;
    std::string m_numberFormat;
    UINT m_numberWidth = 0;
    UINT m_lastNumber = 0;
};
