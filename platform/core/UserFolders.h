// The user's folders as the platform finds them: home, documents, and where the
// built-in printers put their files.
#pragma once

#include <string>
#include <sys/types.h>

// $HOME, else the password database's home folder, else "/".
std::string HomeDirectory();
// $XDG_DOCUMENTS_DIR (made absolute), else ~/Documents.
std::string DocumentsDirectory();
// The documents folder's "Quorvel" folder, as an absolute path: the port of the built-in
// PDF and PostScript printers.
std::string BuiltInPrinterFolder();
// mkdir -p with the given mode for each folder it makes; true when path is a folder after.
bool MakeDirectories(const std::string& path, mode_t mode);
// Whether MakeDirectories could make the absolute path, without making anything: it is a
// folder, or its nearest existing ancestor is a folder the user may write in.
bool CanMakeDirectories(const std::string& path);
