// The line shaper on arbitrary text: any line of a file, in any mix of scripts, directions,
// marks and controls, is laid out within the width its characters take, every glyph on
// it, and copies out as characters of the line.
#include "platform/core/Unicode.h"
#include "platform/print/internal/PrinterFonts.h"
#include "platform/print/internal/TextShaping.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr double CELL = 40;

CPrinterFont* CellFont() {
    static std::unique_ptr<CPrinterFont> font = [] {
        LOGFONT logical{};
        logical.lfHeight = 100;
        logical.lfWidth = int16_t(CELL);
        logical.lfPitchAndFamily = FIXED_PITCH;
        std::strncpy(logical.lfFaceName, "Courier New", LF_FACESIZE - 1);
        return CPrinterFont::Create(logical, 300);
    }();
    return font.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPrinterFont* font = CellFont();
    FUZZ_CHECK(font != nullptr);
    // A line of a UTF-8 file, as the engine hands it over (at most a few hundred
    // characters).
    const std::wstring line = Utf8ToWide(
        std::string_view(reinterpret_cast<const char*>(data), std::min<size_t>(size, 2048)));
    static CLineShaper shaper;
    // A plain line is left for the one who draws it to place: the same width, and the
    // same places as the layout gives its glyphs.
    const double plainWidth = shaper.ShapeUnlessPlain(*font, line.data(), line.size());
    const bool plain = shaper.Plain();
    FUZZ_CHECK(!plain || shaper.Glyphs().empty());
    // What it leaves in stretches: characters that stand alone, each of its stretch's kind,
    // in reading order; on a plain line, every character.
    size_t next = 0, before = 0, alone = 0;
    for (const CPlainStretch& stretch : shaper.Stretches()) {
        FUZZ_CHECK(stretch.first >= next && stretch.count > 0);
        FUZZ_CHECK(stretch.glyphsBefore >= before &&
                   stretch.glyphsBefore <= shaper.Glyphs().size());
        next = size_t(stretch.first) + stretch.count;
        before = stretch.glyphsBefore;
        FUZZ_CHECK(next <= line.size());
        for (size_t i = stretch.first; i < next; ++i) {
            const CGlyphChoice& choice = font->GlyphFor(char32_t(line[i]));
            FUZZ_CHECK((choice.traits & TRAIT_ALONE) && choice.face == stretch.face);
            FUZZ_CHECK(choice.advance == stretch.advance && choice.offset == stretch.offset);
        }
        alone += stretch.count;
    }
    FUZZ_CHECK(!plain || alone == line.size());
    const double width = shaper.Shape(*font, line.data(), line.size());
    FUZZ_CHECK(width == plainWidth && shaper.Plain() == plain);
    if (plain) {
        double pen = 0;
        size_t g = 0;
        for (wchar_t c : line) {
            const CGlyphChoice& choice = font->GlyphFor(char32_t(c));
            if (choice.face) {
                FUZZ_CHECK(g < shaper.Glyphs().size());
                const CShapedGlyph& glyph = shaper.Glyphs()[g++];
                FUZZ_CHECK(glyph.face == choice.face && glyph.glyph == choice.glyph);
                FUZZ_CHECK(glyph.x == pen + choice.offset && glyph.advance == choice.advance);
                FUZZ_CHECK(glyph.textLength == 1 && glyph.missing == choice.missing);
            }
            pen += choice.advance;
        }
        FUZZ_CHECK(g == shaper.Glyphs().size());
    }
    double advances = 0;
    for (wchar_t c : line)
        advances += font->GlyphFor(char32_t(c)).advance;
    FUZZ_CHECK(std::abs(width - advances) <= 1e-6 * (1 + advances));
    const std::u32string& text = shaper.Text();
    FUZZ_CHECK(text.size() <= line.size());
    for (const CShapedGlyph& glyph : shaper.Glyphs()) {
        FUZZ_CHECK(glyph.face != nullptr);
        FUZZ_CHECK(std::isfinite(glyph.x) && std::isfinite(glyph.y));
        // On the line, give or take a mark over the cell before or a cluster wider than
        // its cells.
        FUZZ_CHECK(glyph.x >= -4 * CELL && glyph.x <= width + 4 * CELL);
        FUZZ_CHECK(glyph.textLength <= 1);
        FUZZ_CHECK(size_t(glyph.textStart) + glyph.textLength <= text.size());
    }
    return 0;
}
