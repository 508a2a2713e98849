/*
 * Opens font files with FreeType and keeps one object per file and face index, so a repeated
 * request gets the same pointer. The cache owns these objects, and callers must not delete them.
 * Advances and glyph lookups go through FreeType, while shaping uses a HarfBuzz font built
 * separately from the same file and index.
 */
#include "platform/print/internal/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <hb.h>

#include <map>
#include <memory>
#include <utility>

FT_Library MeasuringLibrary() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0)
            return FT_Library(nullptr);
        return made;
    }();
    return library;
}

CFontFace* CFontFace::Open(const std::string& file, int index) {
    // Faces stay open for the life of the process: a handful at most are ever used.
    static std::map<std::pair<std::string, int>, std::unique_ptr<CFontFace>> faces;
    auto key = std::make_pair(file, index);
    auto found = faces.find(key);
    if (found != faces.end())
        return found->second.get();
    FT_Face opened = nullptr;
    // A failed open is not stored, so the next request for the same key tries again.
    if (!MeasuringLibrary() || FT_New_Face(MeasuringLibrary(), file.c_str(), index, &opened) != 0)
        return nullptr;
    std::unique_ptr<CFontFace> face(new CFontFace);
    face->m_face = opened;
    face->m_file = file;
    face->m_index = index;
    // The fallback keeps the em above zero for callers that divide by it.
    face->m_unitsPerEm = opened->units_per_EM > 0 ? opened->units_per_EM : 1000;
    face->m_sfnt = FT_IS_SFNT(opened) && FT_IS_SCALABLE(opened);
    CFontFace* result = face.get();
    faces.emplace(key, std::move(face));
    return result;
}

uint32_t CFontFace::SpaceGlyph() const {
    return FT_Get_Char_Index(m_face, ' ');
}

hb_font_t* CFontFace::Shaper() {
    if (m_shaperMade)
        return m_shaper;
    // Set before the attempt, so that a file HarfBuzz cannot read is tried once and gives null
    // from then on.
    m_shaperMade = true;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(m_file.c_str());
    if (!blob)
        return nullptr;
    hb_face_t* face = hb_face_create(blob, unsigned(m_index));
    // The face holds its own reference to the blob, as the font does to the face, so destroying
    // m_shaper later releases the whole chain.
    hb_blob_destroy(blob);
    m_shaper = hb_font_create(face); // in font units: its scale is the face's em
    hb_face_destroy(face);
    return m_shaper;
}

CFontFace::~CFontFace() {
    if (m_shaper)
        hb_font_destroy(m_shaper);
    if (m_face)
        FT_Done_Face(m_face);
}

double CFontFace::AdvanceOf(uint32_t glyph) const {
    FT_Fixed advance = 0;
    // Unscaled, so 1024 in a face of 2048 units per em means half an em.
    FT_Get_Advance(m_face, FT_UInt(glyph), FT_LOAD_NO_SCALE, &advance);
    return double(advance);
}
