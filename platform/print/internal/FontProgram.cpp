/*
 * Cuts a font file down to the glyphs a document used. HarfBuzz is given a set of glyphs to keep
 * and a set of tables to drop, makes a plan from them and carries it out. The plan must outlive
 * the subset's making, because the map from old to new glyph numbers is read from it at the end. A
 * false result can come after the program was partly filled, so its contents count only on true.
 */
#include "platform/print/internal/FontProgram.h"

#include "platform/print/internal/HarfBuzzHandles.h"
#include "platform/print/internal/PrinterFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace {

bool HasTable(hb_face_t* face, const char* tag) {
    // HarfBuzz gives an empty blob for a table the face lacks, so the length tells whether it is
    // there.
    CBlob table(hb_face_reference_table(face, hb_tag_from_string(tag, 4)));
    return hb_blob_get_length(table.get()) > 0;
}

void DropAllBut(hb_face_t* face, hb_tag_t kept, hb_set_t* dropped) {
    hb_tag_t tags[32];
    unsigned offset = 0, count = 0;
    // Tags come in pages of 32: a face with 40 tables gives 32, then 8, and the short page ends
    // the loop. With exactly 32, a second, empty page ends it.
    do {
        count = 32;
        hb_face_get_table_tags(face, offset, &count, tags);
        for (unsigned i = 0; i < count; ++i)
            if (tags[i] != kept)
                hb_set_add(dropped, tags[i]);
        offset += count;
    } while (count == 32);
}

} // namespace

bool HasTrueTypeOutlines(const CFontFace& face) {
    FT_ULong length = 0;
    // With no buffer and a length of 0, FreeType reports only the table's size and loads nothing.
    return FT_Load_Sfnt_Table(face.Handle(), TTAG_glyf, 0, nullptr, &length) == 0 && length > 0;
}

bool MakeFontProgram(const std::string& file, int index, const std::vector<uint32_t>& glyphs,
                     const CSubsetOptions& options, CFontProgram* program) {
    CBlob blob(hb_blob_create_from_file_or_fail(file.c_str()));
    if (!blob)
        return false;
    CHbFace source(hb_face_create(blob.get(), unsigned(index)));
    CSubsetInput input(hb_subset_input_create_or_fail());
    if (!source || !input)
        return false;
    hb_set_t* set = hb_subset_input_glyph_set(input.get());
    hb_set_add(set, 0);
    for (uint32_t glyph : glyphs)
        hb_set_add(set, hb_codepoint_t(glyph));
    unsigned flags = HB_SUBSET_FLAGS_NO_HINTING;
    if (options.keepNumbers)
        flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
    hb_subset_input_set_flags(input.get(), flags);
    // The set belongs to the input, so adding to it changes the request directly and it is not
    // freed here.
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    // A reader needs the outlines and metrics; the names, glyph names, rasterizer hints,
    // layout tables and vertical metrics it does not use.
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "DSIG", "name",
                            "post", "gasp", "hdmx", "LTSH", "VDMX", "PCLT", "vhea", "vmtx", "VORG"})
        hb_set_add(dropped, hb_tag_from_string(tag, 4));
    // Of a bare CFF program nothing else is taken: the other tables are not made at all.
    if (options.bareCff && HasTable(source.get(), "CFF "))
        DropAllBut(source.get(), hb_tag_from_string("CFF ", 4), dropped);
    CSubsetPlan plan(hb_subset_plan_create_or_fail(source.get(), input.get()));
    if (!plan)
        return false;
    CHbFace subset(hb_subset_plan_execute_or_fail(plan.get()));
    if (!subset)
        return false;
    program->trueType = HasTable(subset.get(), "glyf");
    if (!program->trueType && !HasTable(subset.get(), "CFF "))
        return false;
    // Only CFF outlines can be delivered bare; a TrueType subset is the whole font file even when
    // bareCff is set.
    CBlob made(!program->trueType && options.bareCff
                   ? hb_face_reference_table(subset.get(), hb_tag_from_string("CFF ", 4))
                   : hb_face_reference_blob(subset.get()));
    unsigned length = 0;
    const char* data = hb_blob_get_data(made.get(), &length);
    if (!data || length == 0)
        return false;
    program->data.assign(data, length);
    const hb_map_t* numbers = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
    program->glyphs.clear();
    program->glyphs.reserve(glyphs.size() + 1);
    program->glyphs.emplace(0, 0);
    // Without composite parts, glyphs 40 and 900 become 1 and 2, or stay 40 and 900 with
    // keepNumbers. Repeated glyphs leave the first entry as it is, and one the subset lacks gets
    // no entry, so GlyphOf gives 0 for it.
    for (uint32_t glyph : glyphs) {
        const hb_codepoint_t number = hb_map_get(numbers, glyph);
        if (number != HB_MAP_VALUE_INVALID)
            program->glyphs.emplace(glyph, uint32_t(number));
    }
    return true;
}
