// Temporary files that carry the id of the process writing them, so that what a killed
// run leaves behind can be told from what a running one is still writing.
#pragma once

#include <string>
#include <string_view>

// prefix + this process's id + "-" + rest + suffix.
std::string TempFileName(std::string_view prefix, std::string_view rest, std::string_view suffix);

// Removes from the folder (an open directory descriptor) the files named by TempFileName
// with this prefix and suffix whose process is gone. Files of running processes, this
// one included, and every other file stay. Returns how many were removed.
int RemoveStaleTempFiles(int folderFd, std::string_view prefix, std::string_view suffix);
