#include "platform/core/PrivateProfile.h"
#include "platform/core/Environment.h"

#include "platform/core/TempFiles.h"
#include "platform/core/UserFolders.h"
#include "platform/core/internal/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

DefaultDeviceProvider g_defaultDeviceProvider = nullptr;
ProfileWritePointHook g_writePointHook = nullptr;

void ReachWritePoint(const char* point) {
    if (g_writePointHook)
        g_writePointHook(point);
}

constexpr const char* kSystemProfileName = "win.ini";

std::string WindowsDirectoryPath() {
    std::string home = EnvValue("QUORVEL_HOME");
    if (!home.empty())
        return home;
    // A relative XDG_CONFIG_HOME is not valid and is ignored.
    std::string config = EnvValue("XDG_CONFIG_HOME");
    if (!config.empty() && config.front() == '/')
        return config + "/quorvel";
    return HomeDirectory() + "/.config/quorvel";
}

std::string ParentDirectory(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string DefaultDeviceValue() {
    if (g_defaultDeviceProvider)
        return g_defaultDeviceProvider();
    return "PDF File,PDF," + BuiltInPrinterFolder();
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a printer's "NAME,DRIVER,PORT" may be stored: not when its port is a folder
// that cannot be made (a documents folder of /dev/null), which would stay the printer's
// port run after run, also once the environment is mended.
bool DevicePortCanBeMade(const std::string& device) {
    size_t driver = device.find(',');
    size_t port = driver == std::string::npos ? driver : device.find(',', driver + 1);
    if (port == std::string::npos || port + 1 >= device.size() || device[port + 1] != '/')
        return true;
    return CanMakeDirectories(device.substr(port + 1));
}

// What a new WIN.INI holds: the default printer. A value the profile cannot store (a
// documents folder with a line break in its path) would leave it with none, and every
// job would fail to open its printer: the PDF printer then writes into the home folder's
// "Quorvel" folder instead. Empty when even that cannot be stored, so that WIN.INI is
// not made and a later run tries again; storable is false when the printer's folder
// cannot be made, which the job then reports, and WIN.INI is not made either.
std::string DefaultSystemProfile(bool* storable = nullptr) {
    CIniFile profile;
    std::string device = DefaultDeviceValue();
    if (!profile.SetValue("windows", "device", device)) {
        device = "PDF File,PDF," + HomeDirectory() + "/Quorvel";
        if (!profile.SetValue("windows", "device", device))
            return "";
    }
    if (storable)
        *storable = DevicePortCanBeMade(device);
    return profile.Serialize();
}

// A profile reached through a symbolic link is rewritten where it really lies, so the
// link survives.
std::string TargetPath(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}

enum class ReadResult { Read, Missing, Failed };

// What tells one state of a file from another without reading it.
struct CFileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    struct timespec changed {};
};

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameState(const CFileState& a, const CFileState& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           SameTime(a.modified, b.modified) && SameTime(a.changed, b.changed);
}

CFileState StateOf(const struct stat& info) {
    return CFileState{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

ReadResult ReadFileBytes(const std::string& path, std::string& bytes, CFileState* state = nullptr) {
    bytes.clear();
    // Non-blocking so that a FIFO in the file's place cannot hang the program.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return ReadResult::Failed;
    }
    if (state)
        *state = StateOf(info);
    // Read straight into place, as far as the size said; whatever a file that grew
    // meanwhile holds beyond it comes after in chunks.
    bytes.resize(size_t(info.st_size));
    size_t length = 0;
    char chunk[65536];
    for (;;) {
        const bool inPlace = length < bytes.size();
        ssize_t n = inPlace ? read(fd, bytes.data() + length, bytes.size() - length)
                            : read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            bytes.clear();
            return ReadResult::Failed;
        }
        if (n == 0)
            break;
        if (!inPlace)
            bytes.append(chunk, size_t(n));
        length += size_t(n);
    }
    close(fd);
    // A file that shrank meanwhile ends where the reading did.
    bytes.resize(length);
    return ReadResult::Read;
}

// Leaves errno set to the reason when it fails.
bool WriteAll(int fd, const std::string& bytes) {
    const int error = WriteWhole(fd, bytes.data(), bytes.size());
    if (error != 0)
        errno = error;
    return error == 0;
}

// Writes the bytes to a temporary file beside the old one, flushes it and renames it over
// the old file, so that a crash or a full disk leaves either the old file or the new one.
// The temporary file is "NAME.tmpPID-N"; those of runs that were killed while writing are
// removed first.
bool ReplaceFile(const std::string& path, const std::string& bytes) {
    struct stat old {};
    bool hadOld = stat(path.c_str(), &old) == 0;
    const std::string folder = ParentDirectory(path);
    const std::string tempPrefix = BaseName(path) + ".tmp";
    if (int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        RemoveStaleTempFiles(dir, tempPrefix, "");
        close(dir);
    }
    int watch = -1;
    std::string temp;
    const int fd = CreateWatchedTempFile(
        AT_FDCWD, "",
        [&](int attempt) {
            return folder + "/" + TempFileName(tempPrefix, std::to_string(attempt), "");
        },
        &temp, &watch);
    if (fd < 0)
        return false;
    ReachWritePoint("created");
    bool ok = true;
    if (hadOld) {
        // Ownership can be kept only by root or the owner; the mode always can.
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        }
        ok = fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, bytes) && fsync(fd) == 0;
    if (ok)
        ReachWritePoint("written");
    // Renamed while still open, and so locked: another run's clean-up takes an unlocked
    // temporary file for a leftover.
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    ok = (close(fd) == 0) && ok;
    UnwatchTempFile(watch);
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    ReachWritePoint("renamed");
    // The rename itself must reach the disk too.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

// An exclusive advisory lock on a separate file beside the profile, held across a
// read-modify-write; a lock on the profile itself would not survive its replacement.
class CProfileLock {
public:
    explicit CProfileLock(const std::string& path) {
        m_fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return;
        while (flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~CProfileLock() {
        if (m_fd >= 0)
            close(m_fd);
    }
    CProfileLock(const CProfileLock&) = delete;
    CProfileLock& operator=(const CProfileLock&) = delete;

    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

struct CProfileLocation {
    std::string path;
    bool system = false;             // WIN.INI, created with its defaults when missing
    bool inWindowsDirectory = false; // the folder is ours to create
};

std::optional<CProfileLocation> LocateProfile(const char* fileName, bool system) {
    if (system)
        fileName = kSystemProfileName;
    if (!fileName || !*fileName)
        return std::nullopt;
    CProfileLocation location;
    location.path = TargetPath(ProfilePath(fileName));
    location.system = system;
    location.inWindowsDirectory = std::strchr(fileName, '/') == nullptr;
    return location;
}

bool PrepareFolder(const CProfileLocation& location) {
    if (location.inWindowsDirectory)
        return MakeDirectories(ParentDirectory(location.path), 0700);
    return IsDirectory(ParentDirectory(location.path));
}

// The files read last, parsed, each with the state it had when it was read: while its
// size, times and inode stay the same it is not read again (start-up reads the profile
// dozens of times). A file changed within the resolution of its timestamps after it was
// read would keep them, so one whose last change lies that near the read is read again.
class CProfileCache {
public:
    std::shared_ptr<const CIniFile> Find(const std::string& path, const CFileState& state) {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const CEntry& entry : m_entries)
            if (entry.profile && entry.path == path && SameState(entry.state, state))
                return entry.profile;
        return nullptr;
    }

    void Keep(const std::string& path, const CFileState& state, const struct timespec& readAt,
              std::shared_ptr<const CIniFile> profile) {
        const long long margin = 100'000'000; // ns: well over a timestamp tick
        auto nanoseconds = [](const struct timespec& t) {
            return (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec;
        };
        std::lock_guard<std::mutex> lock(m_mutex);
        for (CEntry& entry : m_entries)
            if (entry.path == path)
                entry = CEntry{};
        if (nanoseconds(readAt) - nanoseconds(state.modified) < margin ||
            nanoseconds(readAt) - nanoseconds(state.changed) < margin)
            return;
        m_entries[m_next] = CEntry{path, state, std::move(profile)};
        m_next = (m_next + 1) % std::size(m_entries);
    }

    // A read of path begun ahead on a thread of its own.
    void AddPending(const std::string& path, std::shared_future<void> read) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(CPending{path, std::move(read)});
    }

    // Waits for the reads of path begun ahead to end.
    void AwaitPending(const std::string& path) {
        std::vector<std::shared_future<void>> reads;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_pending.begin(); it != m_pending.end();) {
                if (it->path != path) {
                    ++it;
                    continue;
                }
                reads.push_back(std::move(it->read));
                it = m_pending.erase(it);
            }
        }
        for (const std::shared_future<void>& read : reads)
            read.wait();
    }

private:
    struct CEntry {
        std::string path;
        CFileState state;
        std::shared_ptr<const CIniFile> profile;
    };
    struct CPending {
        std::string path;
        std::shared_future<void> read;
    };
    std::mutex m_mutex;
    CEntry m_entries[4]; // WIN.INI and quorvel.ini at least
    size_t m_next = 0;
    // Last, so that it goes first: a read still going at the end is waited for while the
    // entries it keeps its result in are there.
    std::vector<CPending> m_pending;
};

CProfileCache& Cache() {
    static CProfileCache cache;
    return cache;
}

std::shared_ptr<const CIniFile> Parsed(std::string bytes) {
    return std::make_shared<const CIniFile>(std::move(bytes));
}

// The profile at path as it is now, from the cache while the file is unchanged.
ReadResult ReadProfileNow(const std::string& path, std::shared_ptr<const CIniFile>& profile) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        profile = Cache().Find(path, StateOf(info));
        if (profile)
            return ReadResult::Read;
    }
    struct timespec readAt {};
    clock_gettime(CLOCK_REALTIME, &readAt);
    std::string bytes;
    CFileState state;
    ReadResult result = ReadFileBytes(path, bytes, &state);
    if (result != ReadResult::Read)
        return result;
    profile = Parsed(std::move(bytes));
    Cache().Keep(path, state, readAt, profile);
    return result;
}

// The same, once a read of it begun ahead has ended.
ReadResult ReadProfile(const std::string& path, std::shared_ptr<const CIniFile>& profile) {
    Cache().AwaitPending(path);
    return ReadProfileNow(path, profile);
}

std::shared_ptr<const CIniFile> LoadProfile(const std::optional<CProfileLocation>& location) {
    if (!location)
        return Parsed("");
    std::shared_ptr<const CIniFile> profile;
    ReadResult result = ReadProfile(location->path, profile);
    if (result == ReadResult::Read)
        return profile;
    if (result == ReadResult::Failed || !location->system)
        return Parsed("");
    // First run: WIN.INI is created with the default printer. Should that fail, the
    // default printer is still known for this read.
    bool storable = true;
    std::string defaults = DefaultSystemProfile(&storable);
    if (!PrepareFolder(*location))
        return Parsed(std::move(defaults));
    CProfileLock lock(location->path);
    if (!lock.Held())
        return Parsed(std::move(defaults));
    result = ReadProfile(location->path, profile);
    if (result == ReadResult::Read)
        return profile;
    if (result == ReadResult::Missing && !defaults.empty() && storable)
        ReplaceFile(location->path, defaults);
    return Parsed(std::move(defaults));
}

// A failed write leaves errno saying why; where the system gave no reason, reason.
BOOL WriteFailed(int reason) {
    if (errno == 0)
        errno = reason;
    return FALSE;
}

// Applies the changes in order to the file as one rewrite. A change the profile refuses
// leaves the file exactly as it was, since a file with only some of them would be a
// setting half written.
BOOL ModifyProfile(const std::optional<CProfileLocation>& location,
                   const std::vector<CProfileChange>& changes) {
    errno = 0;
    if (!location)
        return WriteFailed(EINVAL);
    for (const CProfileChange& change : changes)
        if (!change.section)
            return WriteFailed(EINVAL);
    if (!PrepareFolder(*location))
        return WriteFailed(ENOTDIR);
    CProfileLock lock(location->path);
    if (!lock.Held())
        return WriteFailed(EIO);
    std::string bytes;
    ReadResult result = ReadFileBytes(location->path, bytes);
    if (result == ReadResult::Failed)
        return WriteFailed(EINVAL);
    bool existed = result == ReadResult::Read;
    if (!existed && location->system)
        bytes = DefaultSystemProfile();

    CIniFile profile(bytes);
    for (const CProfileChange& change : changes) {
        if (!change.key)
            profile.DeleteSection(*change.section);
        else if (!change.value)
            profile.DeleteKey(*change.section, *change.key);
        else if (!profile.SetValue(*change.section, *change.key, *change.value)) {
            errno = EINVAL;
            return FALSE;
        }
    }
    std::string updated = profile.Serialize();
    bool unchanged = existed ? updated == bytes : (!location->system && updated.empty());
    if (unchanged || ReplaceFile(location->path, updated))
        return TRUE;
    return WriteFailed(EIO);
}

BOOL ModifyProfile(const std::optional<CProfileLocation>& location, const char* section,
                   const char* key, const char* value) {
    CProfileChange change;
    change.Set(section, key, value);
    return ModifyProfile(location, {change});
}

int CopyValue(const std::string& value, char* buffer, int size) {
    size_t length = std::min(value.size(), size_t(size - 1));
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
    return int(length);
}

// The names joined, each NUL-terminated.
std::string NameList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        list += name;
        list += '\0';
    }
    return list;
}

// NUL-terminated names followed by one more NUL; cut to fit with a result of size - 2.
int CopyNameList(const std::string& list, char* buffer, int size) {
    if (list.size() + 1 <= size_t(size)) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        if (list.empty() && size >= 2)
            buffer[1] = '\0';
        return int(list.size());
    }
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    size_t length = size_t(size - 2);
    std::memcpy(buffer, list.data(), length);
    buffer[length] = '\0';
    buffer[length + 1] = '\0';
    return int(length);
}

// The key names of a section as the profile holds them now, copied as CopyNameList does:
// callers read a long list again and again into a growing buffer, and it is made once
// for them all.
int CopyKeyNameList(const std::shared_ptr<const CIniFile>& profile, const char* section,
                    char* buffer, int size) {
    struct CMade {
        std::weak_ptr<const CIniFile> profile;
        std::string section;
        std::string list;
    };
    static std::mutex mutex;
    static CMade made;
    std::lock_guard<std::mutex> lock(mutex);
    if (made.profile.lock() != profile || made.section != section)
        made = CMade{profile, section, profile->KeyNameList(section)};
    return CopyNameList(made.list, buffer, size);
}

int ReadString(const std::optional<CProfileLocation>& location, const char* section,
               const char* key, const char* defaultValue, char* buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    std::shared_ptr<const CIniFile> profile = LoadProfile(location);
    if (!section)
        return CopyNameList(NameList(profile->SectionNames()), buffer, size);
    if (!key)
        return CopyKeyNameList(profile, section, buffer, size);
    std::optional<std::string> value = profile->FindValue(section, key);
    return CopyValue(value ? *value : std::string(defaultValue ? defaultValue : ""), buffer, size);
}

// Optional blanks, an optional sign and decimal digits; anything after them is ignored.
// The result is the low 16 bits of the number.
int16_t ParseProfileInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    uint16_t number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        number = uint16_t(number * 10u + unsigned(text[i] - '0'));
    return int16_t(negative ? uint16_t(0u - number) : number);
}

int16_t ReadInt(const std::optional<CProfileLocation>& location, const char* section,
                const char* key, int16_t defaultValue) {
    if (!section || !key)
        return defaultValue;
    std::optional<std::string> value = LoadProfile(location)->FindValue(section, key);
    return value ? ParseProfileInt(*value) : defaultValue;
}

} // namespace

int GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                     int size) {
    return ReadString(LocateProfile(nullptr, true), section, key, defaultValue, buffer, size);
}

int16_t GetProfileInt(const char* section, const char* key, int16_t defaultValue) {
    return ReadInt(LocateProfile(nullptr, true), section, key, defaultValue);
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
    return ModifyProfile(LocateProfile(nullptr, true), section, key, value);
}

void ReadPrivateProfileAhead(const char* fileName) {
    // Where the file lies is worked out here: the environment is not to be read while
    // the thread that may change it goes on.
    std::optional<CProfileLocation> location = LocateProfile(fileName, false);
    if (!location)
        return;
    std::shared_future<void> read;
    try {
        read = std::async(std::launch::async, [path = location->path] {
                   std::shared_ptr<const CIniFile> profile;
                   ReadProfileNow(path, profile);
               }).share();
    } catch (const std::system_error&) {
        return; // no thread to spare: the first read reads it
    }
    Cache().AddPending(location->path, std::move(read));
}

int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                            char* buffer, int size, const char* fileName) {
    return ReadString(LocateProfile(fileName, false), section, key, defaultValue, buffer, size);
}

int16_t GetPrivateProfileInt(const char* section, const char* key, int16_t defaultValue,
                             const char* fileName) {
    return ReadInt(LocateProfile(fileName, false), section, key, defaultValue);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
    return ModifyProfile(LocateProfile(fileName, false), section, key, value);
}

void CProfileChange::Set(const char* section, const char* key, const char* value) {
    this->section = section ? std::optional<std::string>(section) : std::nullopt;
    this->key = key ? std::optional<std::string>(key) : std::nullopt;
    this->value = value ? std::optional<std::string>(value) : std::nullopt;
}

CProfileWriteBatch::CProfileWriteBatch(const char* fileName)
    : m_fileName(fileName ? fileName : "") {}

void CProfileWriteBatch::Write(const char* section, const char* key, const char* value) {
    m_changes.emplace_back();
    m_changes.back().Set(section, key, value);
}

BOOL CProfileWriteBatch::Commit() {
    if (m_changes.empty())
        return TRUE;
    bool system = m_fileName.empty();
    BOOL written = ModifyProfile(LocateProfile(m_fileName.c_str(), system), m_changes);
    m_changes.clear();
    return written;
}

std::string GetWindowsDirectory() {
    std::string path = WindowsDirectoryPath();
    MakeDirectories(path, 0700);
    return path;
}

std::string ProfileName(const std::string& name) {
    return std::string(TrimBlanks(name));
}

std::string ProfilePath(const char* fileName) {
    if (!fileName || !*fileName)
        return "";
    // Only a file name: no expansion of any kind.
    if (std::strchr(fileName, '/'))
        return fileName;
    return WindowsDirectoryPath() + "/" + fileName;
}

void SetDefaultDeviceProvider(DefaultDeviceProvider provider) {
    g_defaultDeviceProvider = provider;
}

void SetProfileWritePointHook(ProfileWritePointHook hook) {
    g_writePointHook = hook;
}
