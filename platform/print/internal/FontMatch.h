// Which face fontconfig gives a logical font (LOGFONT), and the families the printer
// offers.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/print/DeviceContext.h"

#include <memory>
#include <string>
#include <vector>

typedef struct _FcPattern FcPattern;

// The face fontconfig gives a logical font.
struct CFontMatch {
    std::string family;
    std::string style;
    std::string file;
    int index = 0;                // face within the file
    bool monospace = false;       // every character advances the same
    bool bold = false;            // the face itself is bold
    bool syntheticBold = false;   // bold asked for from a family without a bold face
    bool syntheticItalic = false; // likewise for italic
};

// The face name is looked for first (with fontconfig's aliases, so "Courier New" finds its
// metric-compatible Liberation Mono); when the family is not there, a fixed-pitch request
// (lfPitchAndFamily & 3 == FIXED_PITCH) takes the best fixed-pitch face and any other the
// best face of its generic family. Only scalable faces are taken. False when the system
// has none.
bool MatchPrinterFont(const LOGFONT& font, CFontMatch* match);

// A family the printer can use: a scalable face fontconfig offers.
struct CPrinterFace {
    std::string family;
    bool monospace = false;  // its regular face advances every character the same
    bool coversAnsi = false; // it has the printable characters of the ANSI character set
};

// Every family with a scalable face, each once, in fontconfig's order.
std::vector<CPrinterFace> ListPrinterFaces();

// What the faces of a logical font are found by, for whoever looks further (the fallback
// faces of CPrinterFont).
namespace fontmatch {

constexpr int16_t BOLD_FROM = 600; // the lowest weight that asks for bold

struct CPatternFree {
    void operator()(FcPattern* pattern) const;
};
using CPattern = std::unique_ptr<FcPattern, CPatternFree>;

bool IsFixedPitchRequest(const LOGFONT& font);
// The request for a family with the font's weight, slant and pitch, as fontconfig's
// configuration completes it.
CPattern RequestPattern(const LOGFONT& font, const std::string& family);
// A scalable face with a file (and, if asked, of fixed pitch).
bool IsUsable(const FcPattern* font, bool needMonospace);
int IntegerOf(const FcPattern* font, const char* object, int fallback);
std::string StringOf(const FcPattern* font, const char* object);

} // namespace fontmatch
