/*
 * Records the faces and outlines of a sheet once each and hands out their indices. A lookup first
 * tries the address it was given together with the count of destroyed fonts, then compares
 * contents, and appends only what is new. Indices hold until Clear, which empties the lists and
 * the lookup records together.
 */
#include "platform/print/internal/PageModel.h"

namespace {

bool IsSameFace(const CSheetFace& kept, const CScaledFace& face) {
    // The matrix is compared exactly, and the file name last, as the costliest test.
    return kept.index == face.match.index && kept.syntheticBold == face.match.syntheticBold &&
           kept.scaleX == face.scaleX && kept.scaleY == face.scaleY && kept.shearX == face.shearX &&
           kept.baselineShift == face.baselineShift && kept.file == face.match.file;
}

} // namespace

void CSheet::Clear() {
    items.clear();
    glyphs.clear();
    codes.clear();
    stretches.clear();
    missing.clear();
    outlined.clear();
    faces.clear();
    outlines.clear();
    outlineOrigins.clear();
    // These records hold indices into the lists emptied above and must go with them.
    m_outlineSources.clear();
    m_lastFace = 0;
    m_faceSources.clear();
}

uint32_t CSheet::FaceIndex(const CScaledFace& face) {
    const uint64_t destroyed = CPrinterFont::FontsDestroyed();
    for (const CFaceSource& source : m_faceSources) {
        if (source.given == &face && source.fontsDestroyed == destroyed)
            return source.index;
    }
    const uint32_t index = FindFace(face);
    // Once the records are full, further faces are still found, by FindFace each time.
    if (m_faceSources.size() < FACE_SOURCES)
        m_faceSources.push_back({&face, destroyed, index});
    return index;
}

uint32_t CSheet::FindFace(const CScaledFace& face) {
    // The bound check covers a sheet with no faces yet, where m_lastFace is 0.
    if (m_lastFace < faces.size() && IsSameFace(faces[m_lastFace], face))
        return m_lastFace;
    for (uint32_t i = 0; i < faces.size(); ++i) {
        if (IsSameFace(faces[i], face))
            return m_lastFace = i;
    }
    faces.push_back({face.match.file, face.match.index, face.match.syntheticBold, face.scaleX,
                     face.scaleY, face.shearX, face.baselineShift});
    return m_lastFace = uint32_t(faces.size() - 1);
}

int CSheet::OutlineIndex(const std::vector<COutlineStep>& outline) {
    const CSheetOutlineOrigin origin{&outline, CPrinterFont::FontsDestroyed()};
    for (const COutlineSource& source : m_outlineSources) {
        if (source.origin == origin)
            return source.index;
    }
    int index = -1;
    for (size_t i = 0; i < outlines.size() && index < 0; ++i) {
        if (IsSameOutline(outlines[i], outline))
            index = int(i);
    }
    if (index < 0) {
        outlines.push_back(outline);
        // Pushed along with the outline, so that both lists share one index.
        outlineOrigins.push_back(origin);
        index = int(outlines.size() - 1);
    }
    // Equal steps from another address get a record of their own with the same index.
    m_outlineSources.push_back({origin, index});
    return index;
}
