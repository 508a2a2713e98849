// The font program a document embeds for a face: a subset holding the glyphs the
// document used, at their own glyph numbers, so that the codes written while drawing stay
// valid. Every document writer embeds what this makes, so a change to how faces are
// subset reaches all of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CFontFace;

struct CFontProgram {
    std::string data;      // an OpenType (sfnt) file
    bool trueType = false; // outlines in 'glyf'; else in 'CFF '
};

// The subset of the face with the glyphs (glyph 0, the missing glyph, always); false when
// the face cannot be subset or has neither kind of outline.
bool MakeFontProgram(const CFontFace& face, const std::vector<uint32_t>& glyphs,
                     CFontProgram* program);
