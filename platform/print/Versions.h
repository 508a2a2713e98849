// The versions of the libraries printing runs on, for the program's --version.
#pragma once

#include <string>

// "cairo 1.18.0, fontconfig 2.14.2, FreeType 2.13.2, CUPS 2.4": the versions in use,
// CUPS's as it was built against (the library tells no other).
std::string PrintLibraryVersions();
