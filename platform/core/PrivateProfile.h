// The profile functions: WIN.INI (the system profile) and private profile files, both
// plain INI files in the windows directory.
//
// Reads copy the value, or the default when the key is absent, with a terminating NUL
// into buffer and return its length; a null key lists the section's key names. Writes
// create what is missing; a null value deletes the key, a null key the section. Every
// write replaces the file atomically under an advisory lock. A write that fails returns
// FALSE with errno saying why (EINVAL for a change the profile refuses to store) and
// leaves the file as it was.
#pragma once

#include "platform/core/WinTypes.h"

#include <optional>
#include <string>
#include <vector>

int GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                     int size);
int16_t GetProfileInt(const char* section, const char* key, int16_t defaultValue);
BOOL WriteProfileString(const char* section, const char* key, const char* value);

int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                            char* buffer, int size, const char* fileName);
int16_t GetPrivateProfileInt(const char* section, const char* key, int16_t defaultValue,
                             const char* fileName);
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);

// Reads and parses the private profile file on a thread of its own, as its first read
// would: a large profile is then ready, or nearly, when the program first asks for it,
// and the program goes on with other things meanwhile. The next read of the file waits
// for that one to end; every read gives what it would give without it.
void ReadPrivateProfileAhead(const char* fileName);

// One change of a profile, with the meaning of WritePrivateProfileString's arguments: a
// null value deletes the key, a null key the section.
struct CProfileChange {
    std::optional<std::string> section;
    std::optional<std::string> key;
    std::optional<std::string> value;
    void Set(const char* section, const char* key, const char* value);
};

// Writes to one profile file collected and applied together: Commit reads the file once,
// makes the changes in order and replaces it in one atomic rewrite, so that a crash
// leaves either all of them or none. A change the profile refuses (a line break in a
// value) makes Commit write nothing and return FALSE.
class CProfileWriteBatch {
public:
    // An empty or null file name means WIN.INI.
    explicit CProfileWriteBatch(const char* fileName);

    void Write(const char* section, const char* key, const char* value);
    // Applies the changes collected and starts a new batch; TRUE when there were none.
    BOOL Commit();
    bool IsEmpty() const { return m_changes.empty(); }

private:
    std::string m_fileName;
    std::vector<CProfileChange> m_changes;
};

// A section or key name as the profile functions store and match it: without the blanks
// (spaces, tabs, form feeds) around it.
std::string ProfileName(const std::string& name);

// Where the profile files live: $QUORVEL_HOME, else $XDG_CONFIG_HOME/quorvel, else
// ~/.config/quorvel. Created when first needed.
std::string GetWindowsDirectory();
// The full path of a profile file: a name without a directory lies in the windows directory.
std::string ProfilePath(const char* fileName);

// The "device" value (name,driver,port) that a newly created WIN.INI gives its "windows"
// section, naming the system default printer. The printer layer installs the provider
// that knows the printers; without one the built-in PDF printer is named.
using DefaultDeviceProvider = std::string (*)();
void SetDefaultDeviceProvider(DefaultDeviceProvider provider);

// For tests that stop a profile's rewrite part way through: called in the writing process
// at each point of replacing the file, by name: "created" (the temporary file is there,
// empty), "written" (it holds the new contents, flushed) and "renamed" (it has replaced the
// old file). Null, the default, calls nothing.
using ProfileWritePointHook = void (*)(const char* point);
void SetProfileWritePointHook(ProfileWritePointHook hook);
