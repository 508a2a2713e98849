// CProfile: the program's one way to its settings, bound to a private profile file or,
// with an empty file name, to the system profile WIN.INI. It holds no cache: every call
// goes to the file, so what one profile object writes the next read sees.
#pragma once

#include "platform/core/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

class CProfileWriteBatch;

class CProfile {
public:
    explicit CProfile(std::string fileName);
    virtual ~CProfile();
    CProfile(const CProfile&) = delete;
    CProfile& operator=(const CProfile&) = delete;

    const std::string& FileName() const { return m_profileFile; }

    // The value, or defaultValue when the key is absent; a null key reads nothing.
    std::string GetString(const char* section, const char* key, const char* defaultValue) const;
    int16_t GetInt(const char* section, const char* key, int16_t defaultValue) const;
    // 1 for a non-zero number, "true" or "yes"; 0 for zero, "false" or "no"; otherwise
    // defaultValue.
    BOOL GetBool(const char* section, const char* key, BOOL defaultValue) const;
    // Whether the section holds the key, whatever its value.
    bool HasKey(const char* section, const char* key) const;
    // The section's key names in file order; empty for an absent section.
    std::unique_ptr<std::vector<std::string>> GetKeys(const char* section) const;

    // The writes return FALSE when the file could not be written (it is then as it was),
    // and WriteError says why; inside a batch they return TRUE and EndBatch tells.
    BOOL WriteString(const char* section, const char* key, const char* value) const;
    // format is the caller's literal ("%d"); the text is cut to 63 characters.
    BOOL WriteInt(const char* section, const char* key, int16_t value, const char* format) const
        __attribute__((format(printf, 5, 0)));
    // A null key removes the whole section.
    BOOL DeleteKey(const char* section, const char* key) const;

    // From BeginBatch to EndBatch the writes are collected, and EndBatch applies them as
    // one rewrite of the file: a crash leaves all of them or none, and a value the
    // profile refuses leaves the file as it was (FALSE). Reads meanwhile see the file.
    void BeginBatch() const;
    BOOL EndBatch() const;

    // Why the last write failed, as an errno value (EINVAL: a name or value the profile
    // cannot store); 0 when it succeeded.
    int WriteError() const { return m_writeError; }
    // The full path of the file, for telling the user which file could not be written.
    std::string Path() const;
    // Starts reading a private profile file ahead, on a thread of its own, for a first
    // read that is to come (ReadPrivateProfileAhead); nothing for WIN.INI.
    void ReadAhead() const;

private:
    BOOL Written(BOOL written) const;

    std::string m_profileFile;
    mutable std::unique_ptr<CProfileWriteBatch> m_batch;
    mutable int m_writeError = 0;
};

// The system profile (WIN.INI) and the program's own "quorvel.ini", created in this order
// before every other global object of the program.
extern CProfile g_systemProfile;
extern CProfile g_appProfile;
