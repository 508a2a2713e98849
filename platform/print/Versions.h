// The versions of the libraries printing runs on, for the program's --version.
#pragma once

#include <string>

// "fontconfig 2.14.1, FreeType 2.12.1, HarfBuzz 6.0.0, FriBidi 1.0.8,
// libdeflate 1.14, CUPS 2.4": the versions in use; FriBidi's, libdeflate's and CUPS's as
// built against (none of them tells another).
std::string PrintLibraryVersions();
