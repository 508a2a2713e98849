// A glyph's outline as steps a document draws as a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct FT_FaceRec_* FT_Face;

// One step of a glyph's outline, in device units from the pen position on the baseline
// (y grows downwards): a contour starts with a move and is closed by the next move or
// the end; curves are cubic.
struct COutlineStep {
    enum class Kind : uint8_t { Move, Line, Cubic };
    Kind kind;
    double x[3];
    double y[3];
};

// Whether two outlines have the same steps.
bool IsSameOutline(const std::vector<COutlineStep>& a, const std::vector<COutlineStep>& b);
// A hash of an outline's steps, the same for outlines IsSameOutline finds the same.
size_t OutlineHash(const std::vector<COutlineStep>& steps);

// The glyph's outline in device units from the pen position on the baseline: x = (fx *
// scaleX - fy * shearX) / em, y = -fy * scaleY / em for a point (fx, fy) in font units.
// Empty when the glyph has no outline or cannot be loaded.
std::vector<COutlineStep> GlyphOutline(FT_Face face, uint32_t glyph, double scaleX, double scaleY,
                                       double shearX);
