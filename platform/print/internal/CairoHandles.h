// cairo's objects owned the way the rest of the program owns things: each handle type with
// the function that releases it. Usable without cairo's headers.
#pragma once

#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_font_options cairo_font_options_t;

struct CCairoRelease {
    void operator()(cairo_t* cr) const;
    void operator()(cairo_surface_t* surface) const;
    void operator()(cairo_font_face_t* face) const;
    void operator()(cairo_font_options_t* options) const;
};

using CCairoContext = std::unique_ptr<cairo_t, CCairoRelease>;
using CCairoSurface = std::unique_ptr<cairo_surface_t, CCairoRelease>;
using CCairoFontFace = std::unique_ptr<cairo_font_face_t, CCairoRelease>;
using CCairoFontOptions = std::unique_ptr<cairo_font_options_t, CCairoRelease>;
