// The font program a document embeds for a face: a subset holding the glyphs the document
// used, without hinting (which a document reader does not need) and without the layout
// tables. Every document writer embeds what this makes, so a change to how faces are
// subset reaches all of them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CFontFace;

struct CFontProgram {
    std::string data;      // an OpenType (sfnt) file, or the bare CFF table when asked
    bool trueType = false; // outlines in 'glyf'; else in 'CFF '
    // The subset's number of each glyph asked for. A composite glyph's parts are in the
    // subset too, at numbers of their own that only the subset refers to.
    std::unordered_map<uint32_t, uint32_t> glyphs;

    uint32_t GlyphOf(uint32_t glyph) const {
        auto found = glyphs.find(glyph);
        return found == glyphs.end() ? 0 : found->second;
    }
};

struct CSubsetOptions {
    // The glyphs keep their numbers in the face (the subset as long as the highest of
    // them); else they are numbered anew from 1 in the order of their numbers, so that a
    // face of tens of thousands of glyphs gives a subset of the few used.
    bool keepNumbers = false;
    // A CFF face's program is its bare CFF table, not the OpenType file around it.
    bool bareCff = false;
};

// The subset of the face (the file's face number index) with the glyphs (glyph 0, the missing
// glyph, always); false when the face cannot be subset or has neither kind of outline.
bool MakeFontProgram(const std::string& file, int index, const std::vector<uint32_t>& glyphs,
                     const CSubsetOptions& options, CFontProgram* program);

// Whether the face's outlines are TrueType ones (in 'glyf').
bool HasTrueTypeOutlines(const CFontFace& face);
