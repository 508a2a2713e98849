#include "platform/print/internal/PrinterDevice.h"

#include "platform/core/Unicode.h"
#include "platform/print/internal/PdfWriter.h"
#include "platform/print/internal/PrinterFonts.h"
#include "platform/print/internal/PsWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr COLORREF PAPER_WHITE = RGB(255, 255, 255);
// Device units around ink that paper white keeps off.
constexpr double INK_MARGIN = 2.0;

int16_t ToInt16(double value) {
    return int16_t(std::clamp(std::lround(value), -32768l, 32767l));
}

// The Unicode character of each ANSI byte as it is drawn; a control byte and the codes
// 1252 leaves undefined show a space.
const std::array<char32_t, 256>& AnsiCharacters() {
    static const std::array<char32_t, 256> characters = [] {
        std::array<char32_t, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[size_t(c)] = CopiedCharacter(AnsiCharToUnicode(BYTE(c)));
        return table;
    }();
    return characters;
}

// Whether a document writer can embed the face: TrueType or OpenType, as it is.
bool CanEmbed(const CScaledFace& face) {
    if (face.embeddable < 0) {
        const CFontFace* opened = CFontFace::Open(face.match.file, face.match.index);
        face.embeddable = opened && opened->IsSfnt() ? 1 : 0;
    }
    return face.embeddable == 1;
}

// The sheet's index of each face a line draws in: a line draws in a few faces, glyph
// after glyph, so each is looked up in the sheet once.
class CLineFaces {
public:
    explicit CLineFaces(CSheet& sheet) : m_sheet(sheet) {}
    uint32_t IndexOf(const CScaledFace& face) {
        for (size_t k = 0; k < m_count; ++k) {
            if (m_faces[k] == &face)
                return m_indices[k];
        }
        const uint32_t index = m_sheet.FaceIndex(face);
        const size_t slot = m_count < m_faces.size() ? m_count++ : m_faces.size() - 1;
        m_faces[slot] = &face;
        m_indices[slot] = index;
        return index;
    }

private:
    CSheet& m_sheet;
    std::array<const CScaledFace*, 4> m_faces{};
    std::array<uint32_t, 4> m_indices{};
    size_t m_count = 0;
};

// How a plain line is placed.
enum class CPlacing {
    // As ANSI text of a monospaced font is: every character a glyph of the font's own
    // face, whose glyphs all advance alike, on a column of its own.
    Whole,
    // In its stretches (CSheetStretch): every character has a glyph of a face a writer
    // embeds, on cells of its own.
    Stretches,
    // Glyph by glyph (CLineRun), which puts them in stretches where it can.
    Glyphs
};

// How a plain line (CLineShaper::Plain) is placed, from what the shaper found of it.
CPlacing PlainPlacing(const CPrinterFont& font, const CLineShaper& shaper) {
    if (font.HasFixedAdvance() && font.Match().monospace && font.Advance(' ') > 0 &&
        (shaper.CommonTraits() & TRAIT_OWN_CELL))
        return CPlacing::Whole;
    const std::vector<CPlainStretch>& stretches = shaper.Stretches();
    if (stretches.empty())
        return CPlacing::Glyphs;
    const CScaledFace* own = &font.OwnFace();
    for (const CPlainStretch& stretch : stretches) {
        if (stretch.missing || !stretch.face || stretch.advance <= 0 ||
            (stretch.face != own && !CanEmbed(*stretch.face)))
            return CPlacing::Glyphs;
    }
    return CPlacing::Stretches;
}

// The glyphs of a line of Unicode text as the sheet keeps them, added in the order they go
// to a reader. In stretches: each next glyph of a stretch in the face of the one before, as
// wide, and where that one's advance puts it (to a hair: far less than the writers' own
// rounding), as the characters around a shaped cluster are; where that takes too many
// stretches, or a glyph has no width, the line is to be added again glyph by glyph.
class CLineRun {
public:
    CLineRun(CSheet& sheet, CPrinterFont& font, bool inStretches)
        : m_sheet(sheet), m_font(font), m_faces(sheet), m_inStretches(inStretches),
          m_firstCode(sheet.codes.size()), m_firstStretch(sheet.stretches.size()),
          m_firstGlyph(sheet.glyphs.size()) {}

    // A stretch of characters that stand alone, their codes from codes[stretch.first] on,
    // the line from x on. A fallback face no writer can embed shows the missing glyph,
    // and each character still copies out as itself.
    void AddStretch(const CPlainStretch& stretch, const CSheetCode* codes, double x);
    // A glyph that copies out as the character, as AddStretch places one.
    void Add(const CScaledFace& face, uint32_t glyph, double at, char32_t character, double advance,
             bool missing) {
        const bool embedded = Embedded(face);
        if (missing || !embedded) [[unlikely]]
            AddBox(at);
        Place(m_faces.IndexOf(embedded ? face : m_font.OwnFace()), embedded ? glyph : 0u, at,
              character, advance);
    }
    // The face's space that carries a character of a cluster drawn as outlines.
    void AddTextOnly(const CScaledFace& face, uint32_t glyph, double at, char32_t character,
                     double advance) {
        const bool embedded = Embedded(face);
        Place(m_faces.IndexOf(embedded ? face : m_font.OwnFace()),
              embedded ? glyph : uint32_t(m_font.Glyph(' ')), at, character, advance);
    }
    // A glyph drawn as its outline, with no text.
    void AddOutlined(const CScaledFace& face, uint32_t glyph, double at, double y) {
        const std::vector<COutlineStep>& outline = m_font.OutlineOf(face, glyph);
        if (!outline.empty())
            m_sheet.outlined.push_back({at, y, m_sheet.OutlineIndex(outline)});
    }
    // The missing-glyph box, drawn as its outline.
    void AddBox(double at) { m_sheet.missing.push_back(at); }
    // Where the item finds the glyphs; false when stretches would not do, and the line is to
    // be added again glyph by glyph.
    bool Finish(CSheetItem& item) const;

private:
    bool Embedded(const CScaledFace& face) const {
        return &face == &m_font.OwnFace() || CanEmbed(face);
    }
    // Whether a glyph there goes on in the last stretch of the line.
    bool GoesOn(uint32_t face, double at, double advance) const {
        if (m_sheet.stretches.size() == m_firstStretch)
            return false;
        const CSheetStretch& last = m_sheet.stretches.back();
        return face == last.face && advance == last.advance &&
               std::abs(at - (last.x + double(last.count) * last.advance)) <= HAIR;
    }
    void Place(uint32_t face, uint32_t glyph, double at, char32_t character, double advance) {
        if (!m_inStretches) {
            m_sheet.glyphs.push_back({face, glyph, at, character, advance});
            return;
        }
        if (advance <= 0) [[unlikely]]
            m_noWidth = true;
        if (!GoesOn(face, at, advance))
            m_sheet.stretches.push_back({face, 0, at, advance});
        ++m_sheet.stretches.back().count;
        m_sheet.codes.push_back({glyph, character});
    }

    // The codes after the sheet's, room made for them first as for a line's own.
    void AppendCodes(const CSheetCode* codes, size_t count) {
        const size_t at = m_sheet.codes.size();
        m_sheet.codes.resize(at + count);
        std::copy(codes, codes + count, m_sheet.codes.data() + at);
    }

    static bool AllGoOn(const CSheetStretch& last, double at, double x, double pen,
                        const CPlainStretch& stretch, uint32_t rest);

    static constexpr double HAIR = 1e-9;
    static constexpr size_t FEWEST_A_STRETCH = 4; // on average: fewer stay glyphs

    CSheet& m_sheet;
    CPrinterFont& m_font;
    CLineFaces m_faces;
    const bool m_inStretches;
    const size_t m_firstCode;
    const size_t m_firstStretch;
    const size_t m_firstGlyph;
    bool m_noWidth = false;
};

// Whether the glyph placed at at, which goes on in the stretch last, and those after it (rest
// in all), each put by the pen's own sums an advance further on, all go on in it: each sum
// strays from its place in the stretch by no more than the first one does and a few
// roundings of the largest value in them (one more a glyph for the pen), so where that stays
// within a hair, none of them needs looking at.
bool CLineRun::AllGoOn(const CSheetStretch& last, double at, double x, double pen,
                       const CPlainStretch& stretch, uint32_t rest) {
    const double strays = std::abs(at - (last.x + double(last.count) * last.advance));
    const double largest = std::abs(x) + std::abs(last.x) + std::abs(pen) +
                           std::abs(stretch.offset) +
                           double(last.count + rest + 1) * std::abs(stretch.advance);
    const double roundings = 2 * (8 + 2 * double(rest)) * std::numeric_limits<double>::epsilon();
    return strays + roundings * largest <= HAIR;
}

void CLineRun::AddStretch(const CPlainStretch& stretch, const CSheetCode* codes, double x) {
    if (!stretch.face)
        return;
    const CSheetCode* code = codes + stretch.first;
    const uint32_t count = stretch.count;
    double pen = stretch.pen;
    if (!m_inStretches || stretch.missing || stretch.advance <= 0 || !Embedded(*stretch.face))
        [[unlikely]] {
        for (uint32_t i = 0; i < count; ++i, pen += stretch.advance)
            Add(*stretch.face, code[i].glyph, x + (pen + stretch.offset), code[i].character,
                stretch.advance, stretch.missing);
        return;
    }
    // The glyphs are alike: only where one strays from its stretch does another begin.
    const uint32_t face = m_faces.IndexOf(*stretch.face);
    for (uint32_t i = 0; i < count;) {
        double at = x + (pen + stretch.offset);
        if (!GoesOn(face, at, stretch.advance))
            m_sheet.stretches.push_back({face, 0, at, stretch.advance});
        CSheetStretch& last = m_sheet.stretches.back();
        const uint32_t from = i;
        uint32_t placed = last.count;
        if (AllGoOn(last, at, x, pen, stretch, count - i)) {
            last.count = placed + (count - i);
            AppendCodes(code + from, count - from);
            return;
        }
        for (;;) {
            ++i;
            ++placed;
            pen += stretch.advance;
            if (i == count)
                break;
            at = x + (pen + stretch.offset);
            if (std::abs(at - (last.x + double(placed) * last.advance)) > HAIR) [[unlikely]]
                break;
        }
        last.count = placed;
        AppendCodes(code + from, i - from);
    }
}

bool CLineRun::Finish(CSheetItem& item) const {
    if (!m_inStretches) {
        item.firstGlyph = uint32_t(m_firstGlyph);
        return true;
    }
    const size_t count = m_sheet.codes.size() - m_firstCode;
    const size_t stretches = m_sheet.stretches.size() - m_firstStretch;
    if (m_noWidth || stretches == 0 || stretches * FEWEST_A_STRETCH > count)
        return false;
    item.firstGlyph = uint32_t(m_firstCode);
    item.firstStretch = uint32_t(m_firstStretch);
    item.stretchCount = uint32_t(stretches);
    return true;
}

// The shaped line into the run from x on, left to right: its stretches of characters that
// stand alone (their codes from codes on) among the glyphs of its clusters.
void AddShapedLine(CLineRun& run, const CLineShaper& shaper, const CSheetCode* codes, double x) {
    const std::vector<CShapedGlyph>& glyphs = shaper.Glyphs();
    const std::u32string& copied = shaper.Text();
    size_t g = 0;
    auto addGlyphs = [&](size_t end) {
        for (; g < end; ++g) {
            const CShapedGlyph& glyph = glyphs[g];
            const double at = x + glyph.x;
            if (glyph.textOnly)
                run.AddTextOnly(*glyph.face, glyph.glyph, at, copied[glyph.textStart],
                                glyph.advance);
            else if (glyph.textLength > 0)
                run.Add(*glyph.face, glyph.glyph, at, copied[glyph.textStart], glyph.advance,
                        glyph.missing);
            else if (!glyph.missing)
                run.AddOutlined(*glyph.face, glyph.glyph, at, glyph.y);
            else
                run.AddBox(at);
        }
    };
    for (const CPlainStretch& stretch : shaper.Stretches()) {
        addGlyphs(stretch.glyphsBefore);
        run.AddStretch(stretch, codes, x);
    }
    addGlyphs(glyphs.size());
}

std::unique_ptr<CDocumentWriter> MakeWriter(CDocumentFormat format, const CPageGeometry& page,
                                            COutputSink* sink) {
    if (format == CDocumentFormat::PostScript)
        return std::make_unique<CPsWriter>(page, sink);
    return std::make_unique<CPdfWriter>(page, sink);
}

} // namespace

CPrinterDevice::CPrinterDevice(const CPageGeometry& page) : m_page(page) {
    m_initialFont.logFont = InitialPrinterFont(page.resolution);
}

CPrinterDevice::CPrinterDevice(const CPageGeometry& page, CDocumentFormat format,
                               std::unique_ptr<COutputSink> sink)
    : CPrinterDevice(page) {
    m_sink = std::move(sink);
    m_format = format;
    if (m_sink)
        m_writer = MakeWriter(format, page, m_sink.get());
}

CPrinterDevice::~CPrinterDevice() {
    if (m_docOpen)
        DropDocument();
    else if (m_closing)
        m_sink->DiscardDocument();
}

int16_t CPrinterDevice::GetDeviceCaps(int16_t index) const {
    return PrinterDeviceCaps(m_page, index);
}

void CPrinterDevice::SetPage(const CPageGeometry& page) {
    if (m_pageOpen || page == m_page)
        return;
    if (page.resolution != m_page.resolution) {
        m_initialFont.logFont = InitialPrinterFont(page.resolution);
        m_initialFont.realization.reset();
    }
    m_page = page;
    if (m_writer)
        m_writer->SetPage(page);
}

// --- documents and pages -----------------------------------------------------------

int16_t CPrinterDevice::StartDoc(const DOCINFO& info) {
    if (!m_sink || m_docOpen || m_closing)
        return SP_ERROR;
    std::string name;
    int16_t opened = OpenPrinterDocument(*m_sink, info, &name);
    if (opened < 0)
        return opened;
    m_docOpen = true;
    m_pageOpen = false;
    m_pages = 0;
    m_error = 0;
    if (!m_writer)
        m_writer = MakeWriter(m_format, m_page, m_sink.get());
    m_writer->Begin(name);
    return 1;
}

int16_t CPrinterDevice::StartPage() {
    if (!m_docOpen || m_pageOpen)
        return SP_ERROR;
    if (m_error)
        return m_error;
    m_pageOpen = true;
    m_sheet.Clear();
    m_ink.Clear(m_page.height);
    m_clipApplied = !m_clip;
    return 1;
}

int16_t CPrinterDevice::EndPage() {
    if (!m_docOpen || !m_pageOpen)
        return SP_ERROR;
    m_pageOpen = false;
    if (m_error)
        return m_error;
    const int16_t written = m_writer->WriteSheet(m_sheet);
    m_sheet.Clear();
    if (written < 0) {
        m_error = written;
        return m_error;
    }
    ++m_pages;
    return 1;
}

int16_t CPrinterDevice::EndDoc() {
    const int16_t ended = EndDocWithoutWaiting();
    if (ended != 0 || !m_closing)
        return ended;
    // The sink waits for its delivery itself, without spinning.
    const int16_t closed = m_sink->CloseDocument();
    m_closing = false;
    return closed < 0 ? closed : 1;
}

bool CPrinterDevice::IsBusy() {
    return m_sink && (m_docOpen || m_closing) && m_sink->IsBusy();
}

int16_t CPrinterDevice::EndDocWithoutWaiting() {
    if (m_closing)
        return PollClosing();
    if (!m_docOpen)
        return SP_ERROR;
    if (m_pageOpen)
        EndPage();
    if (m_error || m_pages == 0) {
        // A failed document leaves nothing; one without a page has nothing to deliver.
        int16_t code = m_error;
        DropDocument();
        return code ? code : 1;
    }
    const int16_t finished = m_writer->Finish();
    if (finished < 0) {
        DropDocument();
        return finished;
    }
    m_writer->Drop();
    // A document left to a delivery of its own may wait a while, its job with it: the
    // writer's compressors and buffers go now, for the next document's writer to take.
    if (m_sink->DeliversAside())
        m_writer.reset();
    m_docOpen = false;
    m_closing = true;
    return PollClosing();
}

bool CPrinterDevice::IsDeliveringAside() {
    return m_closing && m_sink->DeliversAside();
}

// 0 while the sink still delivers the ended document, else EndDoc's result.
int16_t CPrinterDevice::PollClosing() {
    int16_t closed = m_sink->PollClose();
    m_closing = closed == 0;
    return closed < 0 ? closed : closed == 0 ? 0 : 1;
}

int16_t CPrinterDevice::AbortDoc() {
    if (m_closing) {
        m_closing = false;
        m_sink->DiscardDocument();
        return 1;
    }
    if (!m_docOpen)
        return SP_ERROR;
    DropDocument();
    return 1;
}

void CPrinterDevice::DropDocument() {
    m_writer->Drop();
    m_sink->DiscardDocument();
    m_sheet.Clear();
    m_docOpen = false;
    m_pageOpen = false;
}

std::string CPrinterDevice::DocumentFile() const {
    return m_sink ? m_sink->DeliveredFile() : std::string();
}

// --- text ----------------------------------------------------------------------------

std::string CPrinterDevice::TextFace() {
    CPrinterFont* font = m_font ? RealizePrinterFont(m_font, m_page.resolution) : nullptr;
    if (!font)
        font = RealizePrinterFont(&m_initialFont, m_page.resolution);
    return font ? font->Match().family : std::string();
}

// The selected font, or the context's initial font when there is none, it cannot be made,
// or (in a document) its face is one no writer can embed.
CPrinterFont* CPrinterDevice::SelectedFont() {
    CPrinterFont* font = m_font ? RealizePrinterFont(m_font, m_page.resolution) : nullptr;
    if (font && m_docOpen && !CanEmbed(font->OwnFace()))
        font = nullptr;
    return font ? font : RealizePrinterFont(&m_initialFont, m_page.resolution);
}

// The clip of the context as the sheet's, recorded before what is drawn in it.
void CPrinterDevice::ApplyClip() {
    if (m_clipApplied)
        return;
    CSheetItem item;
    item.kind = CSheetItem::Kind::Clip;
    item.hasRect = m_clip.has_value();
    if (m_clip)
        item.rect = *m_clip;
    m_sheet.items.push_back(item);
    m_clipApplied = true;
}

// Records the run whose glyphs were added to the sheet since firstGlyph as DrawText draws
// a line: in the rectangle's clip unless DT_NOCLIP, on its own cell of paper white in the
// opaque mode.
int16_t CPrinterDevice::RecordRun(CPrinterFont& font, const RECT& rect, UINT format, double width,
                                  bool inked, const CInkBox& ink, const CRunPlace& place) {
    CSheetItem& item = m_sheet.items.back();
    item.hasRect = !(format & DT_NOCLIP);
    item.rect = rect;
    item.colour = m_textColour;
    item.baseline = place.baseline;
    item.glyphCount =
        uint32_t(CSheet::PlacesCodes(item) ? m_sheet.codes.size() : m_sheet.glyphs.size()) -
        item.firstGlyph;
    item.missingCount = uint32_t(m_sheet.missing.size()) - item.firstMissing;
    if (item.missingCount) {
        const std::vector<COutlineStep>& outline = font.MissingGlyphOutline();
        if (outline.empty())
            item.missingCount = 0;
        else
            item.outline = m_sheet.OutlineIndex(outline);
    }
    // Paper white is left out where nothing has been drawn yet, since it would change no
    // pixel; the margin keeps it from the edges of ink that a reader smooths into
    // neighbouring pixels.
    const CInkBox paper{place.x, place.top, place.x + width, place.top + font.Height()};
    if (m_bkMode == OPAQUE && item.glyphCount &&
        m_ink.Touches({paper.left - INK_MARGIN, paper.top - INK_MARGIN, paper.right + INK_MARGIN,
                       paper.bottom + INK_MARGIN})) {
        item.paper = true;
        item.paperBox = paper;
    }
    if (inked)
        m_ink.Add(ink);
    return ToInt16(font.Height());
}

int16_t CPrinterDevice::DrawText(const char* text, size_t length, const RECT& rect, UINT format) {
    CPrinterFont* font = SelectedFont();
    if (!font)
        return 0;
    if (!CanDraw())
        return ToInt16(font->Height());
    const double width = font->TextWidth(text, length);
    const CRunPlace place = PlaceRun(*font, width, rect, format);
    CInkBox ink;
    const bool inked = RunInk(*font, text, length, place.x, place.baseline, &ink);
    ApplyClip();
    CSheetItem item;
    item.kind = CSheetItem::Kind::Text;
    item.firstMissing = uint32_t(m_sheet.missing.size());
    // ANSI text is drawn in the font's own face, byte by byte.
    const std::array<char32_t, 256>& characters = AnsiCharacters();
    const uint32_t face = m_sheet.FaceIndex(font->OwnFace());
    if (font->HasFixedAdvance() && font->Advance(' ') > 0) {
        // Every glyph a column on from the one before: the run is placed once, and its
        // glyphs are only their codes.
        item.advance = font->Advance(' ');
        item.x = place.x;
        item.face = face;
        item.firstGlyph = uint32_t(m_sheet.codes.size());
        m_sheet.items.push_back(item);
        m_sheet.codes.resize(item.firstGlyph + length);
        CSheetCode* code = m_sheet.codes.data() + item.firstGlyph;
        for (size_t i = 0; i < length; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            code[i] = {uint32_t(font->Glyph(c)), characters[c]};
        }
        return RecordRun(*font, rect, format, width, inked, ink, place);
    }
    item.firstGlyph = uint32_t(m_sheet.glyphs.size());
    m_sheet.items.push_back(item);
    // The run's glyphs in one block: the line is mostly its glyphs.
    m_sheet.glyphs.resize(item.firstGlyph + length);
    CSheetGlyph* glyph = m_sheet.glyphs.data() + item.firstGlyph;
    double pen = place.x;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        glyph[i] = {face, uint32_t(font->Glyph(c)), pen, characters[c]};
        pen += font->Advance(c);
    }
    return RecordRun(*font, rect, format, width, inked, ink, place);
}

POINT CPrinterDevice::TextExtent(const char* text, size_t length) {
    CPrinterFont* font = SelectedFont();
    if (!font)
        return {0, 0};
    return {ToInt16(font->TextWidth(text, length)), ToInt16(font->Height())};
}

// Unicode text: each character in the face and glyph the font's one lookup chooses, on
// its own columns (a wide character on two, a combining mark over the one before).
int16_t CPrinterDevice::DrawTextW(const wchar_t* text, size_t length, const RECT& rect,
                                  UINT format) {
    CPrinterFont* font = SelectedFont();
    if (!font)
        return 0;
    if (!CanDraw())
        return ToInt16(font->Height());
    // The shaper writes the line's codes where a plain line keeps them.
    const size_t firstCode = m_sheet.codes.size();
    m_sheet.codes.resize(firstCode + length);
    const double width =
        m_shaper.ShapeUnlessPlain(*font, text, length, m_sheet.codes.data() + firstCode);
    const CRunPlace place = PlaceRun(*font, width, rect, format);
    CInkBox ink;
    const bool inked = m_shaper.Ink(place.x, place.baseline, &ink);
    ApplyClip();
    CSheetItem item;
    item.kind = CSheetItem::Kind::Text;
    item.firstMissing = uint32_t(m_sheet.missing.size());
    item.firstOutlined = uint32_t(m_sheet.outlined.size());
    const CPlacing placing = m_shaper.Plain() ? PlainPlacing(*font, m_shaper) : CPlacing::Glyphs;
    if (placing == CPlacing::Whole) {
        // As ANSI text of the font: placed once, its glyphs only their codes.
        item.firstGlyph = uint32_t(firstCode);
        item.advance = font->Advance(' ');
        item.x = place.x;
        item.face = m_sheet.FaceIndex(font->OwnFace());
        m_sheet.items.push_back(item);
        return RecordRun(*font, rect, format, width, inked, ink, place);
    }
    if (placing == CPlacing::Stretches) {
        item.firstGlyph = uint32_t(firstCode);
        item.firstStretch = uint32_t(m_sheet.stretches.size());
        CLineFaces faces(m_sheet);
        for (const CPlainStretch& stretch : m_shaper.Stretches())
            m_sheet.stretches.push_back({faces.IndexOf(*stretch.face), stretch.count,
                                         place.x + (stretch.pen + stretch.offset),
                                         stretch.advance});
        item.stretchCount = uint32_t(m_sheet.stretches.size()) - item.firstStretch;
        m_sheet.items.push_back(item);
        return RecordRun(*font, rect, format, width, inked, ink, place);
    }
    // The codes the stretches take theirs from, out of the way of the run's own.
    const CSheetCode* codes = nullptr;
    if (!m_shaper.Stretches().empty()) {
        m_lineCodes.assign(m_sheet.codes.begin() + long(firstCode), m_sheet.codes.end());
        codes = m_lineCodes.data();
    }
    m_sheet.codes.resize(firstCode);
    const size_t firstStretch = m_sheet.stretches.size();
    CLineRun inStretches(m_sheet, *font, true);
    AddShapedLine(inStretches, m_shaper, codes, place.x);
    if (!inStretches.Finish(item)) {
        // Glyph by glyph after all: what the stretches added goes.
        m_sheet.codes.resize(firstCode);
        m_sheet.stretches.resize(firstStretch);
        m_sheet.missing.resize(item.firstMissing);
        m_sheet.outlined.resize(item.firstOutlined);
        CLineRun glyphs(m_sheet, *font, false);
        AddShapedLine(glyphs, m_shaper, codes, place.x);
        glyphs.Finish(item);
    }
    item.outlinedCount = uint32_t(m_sheet.outlined.size()) - item.firstOutlined;
    m_sheet.items.push_back(item);
    return RecordRun(*font, rect, format, width, inked, ink, place);
}

POINT CPrinterDevice::TextExtentW(const wchar_t* text, size_t length) {
    CPrinterFont* font = SelectedFont();
    if (!font)
        return {0, 0};
    double width = 0;
    for (size_t i = 0; i < length; ++i)
        width += font->GlyphFor(char32_t(text[i])).advance;
    return {ToInt16(width), ToInt16(font->Height())};
}

// --- rectangles and clipping ---------------------------------------------------------

void CPrinterDevice::FillRect(const RECT& rect, COLORREF colour) {
    if (!CanDraw() || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    ApplyClip();
    const CInkBox box{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
    if (colour == PAPER_WHITE) {
        AddPaper(box);
        return;
    }
    CSheetItem item;
    item.kind = CSheetItem::Kind::Fill;
    item.rect = rect;
    item.colour = colour;
    m_sheet.items.push_back(item);
    m_ink.Add(box);
}

// Paper white, only where it meets ink.
void CPrinterDevice::AddPaper(const CInkBox& box) {
    if (!m_ink.Touches({box.left - INK_MARGIN, box.top - INK_MARGIN, box.right + INK_MARGIN,
                        box.bottom + INK_MARGIN}))
        return;
    CSheetItem item;
    item.kind = CSheetItem::Kind::Fill;
    item.rect = {int16_t(box.left), int16_t(box.top), int16_t(box.right), int16_t(box.bottom)};
    item.colour = PAPER_WHITE;
    m_sheet.items.push_back(item);
}

void CPrinterDevice::IntersectClipRect(const RECT& rect) {
    RECT clip = rect;
    if (m_clip) {
        clip.left = std::max(clip.left, m_clip->left);
        clip.top = std::max(clip.top, m_clip->top);
        clip.right = std::min(clip.right, m_clip->right);
        clip.bottom = std::min(clip.bottom, m_clip->bottom);
    }
    clip.right = std::max(clip.right, clip.left);
    clip.bottom = std::max(clip.bottom, clip.top);
    m_clip = clip;
    m_clipApplied = false;
}

void CPrinterDevice::PushState() {
    m_savedClips.push_back(m_clip);
}

void CPrinterDevice::PopState() {
    if (m_savedClips.empty())
        return;
    m_clip = m_savedClips.back();
    m_savedClips.pop_back();
    m_clipApplied = false;
}
