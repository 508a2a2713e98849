#include "platform/print/internal/FontMatch.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fontmatch {

void CPatternFree::operator()(FcPattern* pattern) const {
    FcPatternDestroy(pattern);
}

bool IsFixedPitchRequest(const LOGFONT& font) {
    return (font.lfPitchAndFamily & 3) == FIXED_PITCH;
}

CPattern RequestPattern(const LOGFONT& font, const std::string& family) {
    CPattern pattern(FcPatternCreate());
    if (!pattern)
        return pattern;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                        font.lfWeight >= BOLD_FROM ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, font.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (IsFixedPitchRequest(font))
        FcPatternAddInteger(pattern.get(), FC_SPACING, FC_MONO);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

int IntegerOf(const FcPattern* font, const char* object, int fallback) {
    int value = fallback;
    FcPatternGetInteger(font, object, 0, &value);
    return value;
}

bool IsUsable(const FcPattern* font, bool needMonospace) {
    FcChar8* file = nullptr;
    FcBool scalable = FcFalse;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file)
        return false;
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable)
        return false;
    // Only faces a document can embed as they are: TrueType and OpenType (a Type 1 face
    // of the same family usually stands beside its OpenType twin).
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch && format &&
        std::strcmp(reinterpret_cast<const char*>(format), "TrueType") != 0 &&
        std::strcmp(reinterpret_cast<const char*>(format), "CFF") != 0)
        return false;
    return !needMonospace || IntegerOf(font, FC_SPACING, FC_PROPORTIONAL) >= FC_MONO;
}

std::string StringOf(const FcPattern* font, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(font, object, 0, &value) != FcResultMatch || !value)
        return "";
    return reinterpret_cast<const char*>(value);
}

} // namespace fontmatch

using namespace fontmatch;

namespace {

constexpr BYTE FAMILY_MASK = 0xF0;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_MODERN = 0x30;

struct CFontSetFree {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};

const char* GenericFamily(const LOGFONT& font) {
    if (IsFixedPitchRequest(font))
        return "monospace";
    switch (font.lfPitchAndFamily & FAMILY_MASK) {
    case FF_MODERN:
        return "monospace";
    case FF_ROMAN:
        return "serif";
    default:
        return "sans-serif";
    }
}

// The families the request really names: the face name and what the configuration

// binds to it as strongly (its metric aliases); not the weak fallbacks it appends.

std::vector<std::string> NamedFamilies(const FcPattern* pattern) {
    std::vector<std::string> families;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0;
         FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (value.type == FcTypeString && binding != FcValueBindingWeak)
            families.emplace_back(reinterpret_cast<const char*>(value.u.s));
    }
    return families;
}

// Family names compare as fontconfig compares them: without regard to case or blanks.

bool IsSameFamily(const char* a, const char* b) {
    for (;; ++a, ++b) {
        while (*a == ' ')
            ++a;
        while (*b == ' ')
            ++b;
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
        if (!*a)
            return true;
    }
}

bool HasNamedFamily(const FcPattern* font, const std::vector<std::string>& named) {
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
        for (const std::string& name : named) {
            if (IsSameFamily(reinterpret_cast<const char*>(family), name.c_str()))
                return true;
        }
    }
    return false;
}

// The first usable face in fontconfig's order for the request. The sorted fonts are the

// faces as they are, where a prepared match would fill in what the request asked for

// (a proportional face would claim to be monospace because the request said so).

CPattern PickFace(FcPattern* request, bool needMonospace) {
    FcResult result;
    std::unique_ptr<FcFontSet, CFontSetFree> sorted(
        FcFontSort(nullptr, request, FcFalse, nullptr, &result));
    if (!sorted)
        return nullptr;
    for (int i = 0; i < sorted->nfont; ++i) {
        if (IsUsable(sorted->fonts[i], needMonospace)) {
            FcPatternReference(sorted->fonts[i]);
            return CPattern(sorted->fonts[i]);
        }
    }
    return nullptr;
}

// The printable characters of Windows-1252 that a face must have to print ANSI text.

bool CoversAnsi(const FcPattern* font) {
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !charset)
        return false;
    for (FcChar32 c = 0x21; c < 0x7F; ++c) {
        if (!FcCharSetHasChar(charset, c))
            return false;
    }
    for (FcChar32 c = 0xA1; c <= 0xFF; ++c) {
        if (!FcCharSetHasChar(charset, c))
            return false;
    }
    return true;
}

} // namespace

std::vector<CPrinterFace> ListPrinterFaces() {
    std::vector<CPrinterFace> faces;
    CPattern pattern(FcPatternCreate());
    if (!pattern)
        return faces;
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FAMILY, FC_SPACING, FC_CHARSET, FC_FILE, FC_SCALABLE, FC_WEIGHT,
                         FC_SLANT, FC_FONTFORMAT, nullptr),
        &FcObjectSetDestroy);
    if (!objects)
        return faces;
    std::unique_ptr<FcFontSet, CFontSetFree> set(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!set)
        return faces;
    for (int i = 0; i < set->nfont; ++i) {
        const FcPattern* font = set->fonts[i];
        if (!IsUsable(font, false))
            continue;
        std::string family = StringOf(font, FC_FAMILY);
        if (family.empty())
            continue;
        auto known = std::find_if(faces.begin(), faces.end(), [&](const CPrinterFace& face) {
            return IsSameFamily(face.family.c_str(), family.c_str());
        });
        // A family is judged by its upright regular face where it has several.
        bool regular = IntegerOf(font, FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN &&
                       IntegerOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR) == FC_WEIGHT_REGULAR;
        CPrinterFace face{family, IntegerOf(font, FC_SPACING, FC_PROPORTIONAL) >= FC_MONO,
                          CoversAnsi(font)};
        if (known == faces.end())
            faces.push_back(std::move(face));
        else if (regular)
            *known = std::move(face);
    }
    return faces;
}

namespace {

// What a match depends on: the face name, bold or not, italic or not, pitch and family.
// The jobs of a run ask for the same few fonts again and again, and fontconfig's matching
// is slow, so each answer is kept for the run.
struct CMatchKey {
    std::string faceName;
    bool bold = false;
    bool italic = false;
    BYTE pitchAndFamily = 0;
    bool operator<(const CMatchKey& other) const {
        return std::tie(faceName, bold, italic, pitchAndFamily) <
               std::tie(other.faceName, other.bold, other.italic, other.pitchAndFamily);
    }
};

bool MatchUncached(const LOGFONT& font, CFontMatch* match);

} // namespace

bool MatchPrinterFont(const LOGFONT& font, CFontMatch* match) {
    static std::mutex mutex;
    static std::map<CMatchKey, std::optional<CFontMatch>> known;
    CMatchKey key{std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)),
                  font.lfWeight >= BOLD_FROM, font.lfItalic != 0, font.lfPitchAndFamily};
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = known.find(key);
        if (found != known.end()) {
            if (found->second)
                *match = *found->second;
            return found->second.has_value();
        }
    }
    CFontMatch made;
    const bool matched = MatchUncached(font, &made);
    std::lock_guard<std::mutex> lock(mutex);
    if (known.size() >= 64) // a run asks for a handful; a program that asks for more starts over
        known.clear();
    known.emplace(std::move(key), matched ? std::optional<CFontMatch>(made) : std::nullopt);
    if (matched)
        *match = std::move(made);
    return matched;
}

namespace {

bool MatchUncached(const LOGFONT& font, CFontMatch* match) {
    std::string faceName(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
    const bool fixedPitch = IsFixedPitchRequest(font);
    const char* generic = GenericFamily(font);
    CPattern request = RequestPattern(font, faceName.empty() ? generic : faceName);
    if (!request)
        return false;
    CPattern face = PickFace(request.get(), false);
    if (!face || !HasNamedFamily(face.get(), NamedFamilies(request.get()))) {
        // The named family is not installed: the generic family of the request.
        request = RequestPattern(font, generic);
        if (!request)
            return false;
        face = PickFace(request.get(), fixedPitch);
    }
    if (!face)
        return false;

    match->family = StringOf(face.get(), FC_FAMILY);
    match->style = StringOf(face.get(), FC_STYLE);
    match->file = StringOf(face.get(), FC_FILE);
    match->index = IntegerOf(face.get(), FC_INDEX, 0);
    match->monospace = IntegerOf(face.get(), FC_SPACING, FC_PROPORTIONAL) >= FC_MONO;
    match->bold = IntegerOf(face.get(), FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_DEMIBOLD;
    match->syntheticBold = font.lfWeight >= BOLD_FROM && !match->bold;
    match->syntheticItalic =
        font.lfItalic && IntegerOf(face.get(), FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN;
    return true;
}

} // namespace
