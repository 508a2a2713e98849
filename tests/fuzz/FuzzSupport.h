// Helpers shared by the libFuzzer targets: a private folder for the files a target
// writes, and a check that stops the run with a report when an invariant fails.
#pragma once

#include <string>
#include <string_view>

namespace fuzzsupport {

// A folder of this process for the target's files: $QUORVEL_FUZZ_WORK when set (the fuzz
// script gives each target its own), else a new one under the system's temporary folder.
// It also becomes the windows directory ($QUORVEL_HOME) and the documents folder.
const std::string& WorkFolder();

// Replaces the file's contents with bytes; aborts when it cannot.
void WriteFile(const std::string& path, std::string_view bytes);

// Aborts, so that libFuzzer saves the input, when the condition is false.
#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? void(0) : ::fuzzsupport::Fail(#condition, __FILE__, __LINE__))
[[noreturn]] void Fail(const char* what, const char* file, int line);

} // namespace fuzzsupport
