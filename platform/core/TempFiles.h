// Temporary files that are written whole before they take their final name, and what is
// done so that none outlives its writer: each is locked while it is written (the lock
// goes with the writer, however it ends), so that what a killed run left behind can be
// told from what a running one, in another container or on another host sharing the
// folder, is still writing; and one the program is writing is removed should the program
// be stopped by a signal.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Writes all length bytes to fd, going on after an interrupted call. 0 when every byte was
// written, else the errno of the failure (ENOSPC where the file took no byte and gave no
// reason).
int WriteWhole(int fd, const void* data, size_t length);

// Eight letters and digits from the system's random source: a name no other writer picks.
std::string RandomTempSuffix();

// prefix + this process's id + "-" + rest + suffix.
std::string TempFileName(std::string_view prefix, std::string_view rest, std::string_view suffix);

// Creates the new file name (relative to folderFd, or a path with AT_FDCWD) for writing,
// exclusively, and locks it for as long as the descriptor stays open. -1 with errno set
// when it cannot be made (EEXIST when the name is taken).
int CreateLockedTempFile(int folderFd, const std::string& name, int mode);

// Creates a temporary file under a name no file has, watched (WatchTempFile) before it
// exists, so that no signal finds it made and not yet watched: the names nameOf(attempt)
// gives, relative to folderFd (watched as folderPath + name), are tried in turn while they
// are taken, at most 100. The descriptor, as CreateLockedTempFile gives it, with *name and
// *watch set; -1 with errno set (and *watch -1) when none could be made.
int CreateWatchedTempFile(int folderFd, const std::string& folderPath,
                          const std::function<std::string(int attempt)>& nameOf, std::string* name,
                          int* watch);

// Removes from the folder (an open directory descriptor) the files named by TempFileName
// with this prefix and suffix whose writer has ended: those nobody holds locked. The
// files being written, this process's included, and every other file stay. Returns how
// many were removed.
int RemoveStaleTempFiles(int folderFd, std::string_view prefix, std::string_view suffix);

// Paths removed if SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the program (a signal the
// program was started with ignored stays ignored). Watch gives a slot for Unwatch, or -1
// when every slot is taken or the path is too long; the file is then only not removed.
int WatchTempFile(const std::string& path);
void UnwatchTempFile(int slot);
// Removes every watched file now, as a signal would: the program is ending unfinished.
void RemoveWatchedTempFiles();
