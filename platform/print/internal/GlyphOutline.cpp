/*
 * Turns one glyph into move, line and cubic steps in device units, and compares and hashes such
 * step lists. GlyphOutline loads the glyph unscaled and lets FreeType walk its contours; the
 * callbacks below receive the sink as their user pointer and append to the caller's vector. The
 * sink also remembers the last point in font units, which a quadratic curve needs as its start.
 * Comparison and hash read the same values, so that equal outlines hash alike.
 */
#include "platform/print/internal/GlyphOutline.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstring>
#include <initializer_list>

namespace {

// Gathers an outline from FreeType's decomposition, through the font matrix.
struct COutlineSink {
    std::vector<COutlineStep>* steps;
    double unitsPerEm;
    double scaleX;
    double scaleY;
    double shearX;
    FT_Vector last{};

    // With 1000 units per em, both scales 20 and no shear, the point (500, 700) becomes (10, -14).
    void Point(const FT_Vector* p, double* x, double* y) const {
        *x = (p->x * scaleX - p->y * shearX) / unitsPerEm;
        *y = -p->y * scaleY / unitsPerEm;
    }
    void Add(COutlineStep::Kind kind, std::initializer_list<const FT_Vector*> points) {
        // Coordinates a step does not use stay zero, since IsSameOutline and OutlineHash read
        // three points of every kind.
        COutlineStep step{kind, {}, {}};
        int i = 0;
        for (const FT_Vector* p : points) {
            Point(p, &step.x[i], &step.y[i]);
            ++i;
        }
        steps->push_back(step);
        // Kept untransformed, because ConicTo works out its control points before the matrix is
        // applied.
        last = **(points.end() - 1);
    }
};

int MoveTo(const FT_Vector* to, void* user) {
    static_cast<COutlineSink*>(user)->Add(COutlineStep::Kind::Move, {to});
    // Zero lets the decomposition go on; another value would end it and come back as its error.
    return 0;
}
int LineTo(const FT_Vector* to, void* user) {
    static_cast<COutlineSink*>(user)->Add(COutlineStep::Kind::Line, {to});
    return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* sink = static_cast<COutlineSink*>(user);
    // The quadratic curve as the cubic of the same shape.
    const FT_Vector from = sink->last;
    // Worked in whole font units: from 0 with control 100 and end 200, the cubic's controls are 66
    // and 134.
    const FT_Vector c1{from.x + 2 * (control->x - from.x) / 3,
                       from.y + 2 * (control->y - from.y) / 3};
    const FT_Vector c2{to->x + 2 * (control->x - to->x) / 3, to->y + 2 * (control->y - to->y) / 3};
    sink->Add(COutlineStep::Kind::Cubic, {&c1, &c2, to});
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<COutlineSink*>(user)->Add(COutlineStep::Kind::Cubic, {c1, c2, to});
    return 0;
}

} // namespace

std::vector<COutlineStep> GlyphOutline(FT_Face face, uint32_t glyph, double scaleX, double scaleY,
                                       double shearX) {
    std::vector<COutlineStep> steps;
    // Unscaled loading gives font units whatever size is set on the face, which is why Point
    // divides by the em.
    if (!face ||
        FT_Load_Glyph(face, FT_UInt(glyph),
                      FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return steps;
    COutlineSink sink{&steps, double(face->units_per_EM), scaleX, scaleY, shearX};
    const FT_Outline_Funcs funcs{&MoveTo, &LineTo, &ConicTo, &CubicTo, 0, 0};
    // A walk that fails midway may have left steps behind; they are dropped so that no partial
    // outline is drawn.
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0)
        steps.clear();
    return steps;
}

bool IsSameOutline(const std::vector<COutlineStep>& a, const std::vector<COutlineStep>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind)
            return false;
        for (int k = 0; k < 3; ++k) {
            if (a[i].x[k] != b[i].x[k] || a[i].y[k] != b[i].y[k])
                return false;
        }
    }
    return true;
}

size_t OutlineHash(const std::vector<COutlineStep>& steps) {
    // FNV-1a over the steps' kinds and coordinates.
    uint64_t hash = 14695981039346656037ull;
    // Takes a whole 64-bit value per round, not a byte.
    auto mix = [&hash](uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    for (const COutlineStep& step : steps) {
        mix(uint64_t(step.kind));
        for (int k = 0; k < 3; ++k) {
            for (double value : {step.x[k], step.y[k]}) {
                value += 0.0; // -0 as 0, which compares the same
                uint64_t bits = 0;
                std::memcpy(&bits, &value, sizeof bits);
                mix(bits);
            }
        }
    }
    return size_t(hash);
}
