/*
 * Gives up one reference through cairo's matching destroy call, so an object cairo still
 * references elsewhere outlives the pointer that owned it.
 */
#include "platform/print/internal/CairoHandles.h"

#include <cairo.h>

void CCairoRelease::operator()(cairo_t* cr) const {
    cairo_destroy(cr);
}
void CCairoRelease::operator()(cairo_surface_t* surface) const {
    cairo_surface_destroy(surface);
}
void CCairoRelease::operator()(cairo_font_face_t* face) const {
    cairo_font_face_destroy(face);
}
void CCairoRelease::operator()(cairo_font_options_t* options) const {
    cairo_font_options_destroy(options);
}
