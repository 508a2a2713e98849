#include "platform/print/internal/FontProgram.h"

#include "platform/print/internal/HarfBuzzHandles.h"
#include "platform/print/internal/PrinterFonts.h"

#include <memory>

namespace {

bool HasTable(hb_face_t* face, const char* tag) {
    CBlob table(hb_face_reference_table(face, hb_tag_from_string(tag, 4)));
    return hb_blob_get_length(table.get()) > 0;
}

} // namespace

bool MakeFontProgram(const CFontFace& face, const std::vector<uint32_t>& glyphs,
                     CFontProgram* program) {
    // Without hinting, which a document reader does not need, and without the layout
    // tables.
    CBlob blob(hb_blob_create_from_file_or_fail(face.File().c_str()));
    if (!blob)
        return false;
    CHbFace source(hb_face_create(blob.get(), unsigned(face.Index())));
    CSubsetInput input(hb_subset_input_create_or_fail());
    if (!source || !input)
        return false;
    hb_set_t* set = hb_subset_input_glyph_set(input.get());
    hb_set_add(set, 0);
    for (uint32_t glyph : glyphs)
        hb_set_add(set, hb_codepoint_t(glyph));
    hb_subset_input_set_flags(input.get(),
                              HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    // A reader needs the outlines and metrics; the names, glyph names, rasterizer hints and
    // layout tables it does not use.
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "DSIG", "name",
                            "post", "gasp", "hdmx", "LTSH", "VDMX", "PCLT"})
        hb_set_add(dropped, hb_tag_from_string(tag, 4));
    CHbFace subset(hb_subset_or_fail(source.get(), input.get()));
    if (!subset)
        return false;
    program->trueType = HasTable(subset.get(), "glyf");
    if (!program->trueType && !HasTable(subset.get(), "CFF "))
        return false;
    CBlob made(hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(made.get(), &length);
    if (!data || length == 0)
        return false;
    program->data.assign(data, length);
    return true;
}
