/*
 * Builds the one-line version text for --version, asking fontconfig, FreeType and HarfBuzz at run
 * time and taking the rest from header macros.
 */
#include "platform/print/Versions.h"

#include <cups/cups.h>
#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>
#include <libdeflate.h>

namespace {

std::string FontconfigVersion() {
    // Encoded as major * 10000 + minor * 100 + revision.
    int version = FcGetVersion();
    // Each part is a pair of decimal digits: 21401 gives 2, then 214 % 100 = 14, then 1, so
    // "2.14.1".
    return std::to_string(version / 10000) + "." + std::to_string(version / 100 % 100) + "." +
           std::to_string(version % 100);
}

std::string FreeTypeVersion() {
    FT_Library library = nullptr;
    // FreeType tells its version only through a library object, so one is opened here and closed
    // again; "?" stands in when that fails.
    if (FT_Init_FreeType(&library) != 0)
        return "?";
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(library, &major, &minor, &patch);
    FT_Done_FreeType(library);
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

} // namespace

std::string PrintLibraryVersions() {
    return std::string("fontconfig ") + FontconfigVersion() + ", FreeType " + FreeTypeVersion() +
           ", HarfBuzz " + hb_version_string() + ", FriBidi " FRIBIDI_VERSION +
           ", libdeflate " LIBDEFLATE_VERSION_STRING ", CUPS " +
           std::to_string(CUPS_VERSION_MAJOR) + "." + std::to_string(CUPS_VERSION_MINOR);
}
