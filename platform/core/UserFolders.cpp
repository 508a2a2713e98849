/*
 * Finds the user's home, documents and printer folders, and makes directory trees or predicts
 * whether they can be made. Each folder function builds on the one before: the printer folder
 * extends the documents folder, which falls back on the home folder.
 */
#include "platform/core/UserFolders.h"
#include "platform/core/Environment.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string AbsolutePath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec ? path : absolute.string();
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string HomeDirectory() {
    std::string home = EnvValue("HOME");
    if (!home.empty())
        return home;
    // The strings of the password entry live in this buffer, so pw_dir is copied into the returned
    // string before the buffer goes.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return "/";
}

std::string DocumentsDirectory() {
    std::string documents = EnvValue("XDG_DOCUMENTS_DIR");
    if (documents.empty())
        documents = HomeDirectory() + "/Documents";
    return AbsolutePath(documents);
}

std::string BuiltInPrinterFolder() {
    return DocumentsDirectory() + "/Quorvel";
}

bool CanMakeDirectories(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return false;
    std::string ancestor = path;
    for (;;) {
        struct stat info {};
        if (stat(ancestor.c_str(), &info) == 0)
            return S_ISDIR(info.st_mode) &&
                   (ancestor == path || access(ancestor.c_str(), W_OK | X_OK) == 0);
        // Only a missing name sends the search one level up; any other error, such as a plain file
        // in the middle of the path, ends it.
        if (errno != ENOENT)
            return false;
        size_t slash = ancestor.rfind('/');
        if (slash == 0 || slash == std::string::npos)
            return false;
        ancestor.resize(slash);
    }
}

bool MakeDirectories(const std::string& path, mode_t mode) {
    if (path.empty())
        return false;
    if (IsDirectory(path))
        return true;
    // Starting at 1 skips the root slash: "/a/b" makes "/a", then the whole path when find returns
    // npos.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST also comes back for a plain file, so the result is checked once more.
    return IsDirectory(path);
}
