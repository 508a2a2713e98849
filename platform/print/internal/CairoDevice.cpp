#include "platform/print/internal/CairoDevice.h"

#include "platform/core/Unicode.h"
#include "platform/print/internal/PrinterContext.h"
#include "platform/print/internal/PrinterDevice.h"
#include "platform/print/internal/PrinterFonts.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* CREATOR = "Quorvel";
constexpr size_t TITLE_LIMIT = 200;
constexpr COLORREF PAPER_WHITE = RGB(255, 255, 255);
// Device units around ink that paper white keeps off.
constexpr double INK_MARGIN = 2.0;
// A sheet's worth of lines at most waits to be shown.
constexpr size_t MAX_PENDING_GLYPHS = 8192;

int16_t ToInt16(double value) {
    return ClampToInt16(std::llround(value));
}

// A DSC comment is one line of printable ASCII; anything else in the name must not end
// the line or reach the PostScript program.
std::string DscTitle(const std::string& name) {
    std::string title = "%%Title: ";
    for (char c : name.substr(0, TITLE_LIMIT))
        title += (c >= 0x20 && c < 0x7F) ? c : '?';
    return title;
}

} // namespace

std::unique_ptr<CDeviceContext> CreateCairoPdfContext(const CPageGeometry& page,
                                                      std::unique_ptr<COutputSink> sink) {
    return std::make_unique<CCairoDevice>(page, CDocumentFormat::Pdf, std::move(sink));
}

CCairoDevice::CCairoDevice(const CPageGeometry& page) : m_page(page) {
    m_initialFont.logFont = InitialPrinterFont(page.resolution);
}

CCairoDevice::CCairoDevice(const CPageGeometry& page, CDocumentFormat format,
                           std::unique_ptr<COutputSink> sink)
    : CCairoDevice(page) {
    m_format = format;
    m_sink = std::move(sink);
}

CCairoDevice::~CCairoDevice() {
    if (m_docOpen)
        DropDocument();
}

int16_t CCairoDevice::GetDeviceCaps(int16_t index) const {
    return PrinterDeviceCaps(m_page, index);
}

// --- documents and pages -----------------------------------------------------------

int16_t CCairoDevice::StartDoc(const DOCINFO& info) {
    if (!m_sink || m_docOpen)
        return SP_ERROR;
    std::string name;
    int16_t opened = OpenPrinterDocument(*m_sink, info, &name);
    if (opened < 0)
        return opened;
    m_docOpen = true;
    m_pageOpen = false;
    m_pages = 0;
    m_error = 0;
    m_writeError = 0;
    if (!CreateSurface(name)) {
        int16_t code = OutputFailure();
        DropDocument();
        return code < 0 ? code : SP_ERROR;
    }
    return 1;
}

int16_t CCairoDevice::StartPage() {
    if (!m_docOpen || m_pageOpen)
        return SP_ERROR;
    if (m_error)
        return m_error;
    m_pageOpen = true;
    m_ink.Clear(m_page.height);
    m_lastRunX = std::nan("");
    m_lastBaseline = std::nan("");
    return 1;
}

int16_t CCairoDevice::EndPage() {
    if (!m_docOpen || !m_pageOpen)
        return SP_ERROR;
    m_pageOpen = false;
    if (m_error) {
        DropPendingText();
        return m_error;
    }
    FlushText();
    cairo_show_page(m_cr.get());
    ++m_pages;
    // What the sheet gave the sink is stored now, so that a full disk shows at its end.
    if (!m_writeError && !m_discarding) {
        int16_t flushed = m_sink->Flush();
        if (flushed < 0)
            m_writeError = flushed;
    }
    m_error = OutputFailure();
    return m_error ? m_error : 1;
}

int16_t CCairoDevice::EndDoc() {
    int16_t ended = 0;
    while ((ended = EndDocWithoutWaiting()) == 0) {
    }
    return ended;
}

bool CCairoDevice::IsBusy() {
    return m_sink && (m_docOpen || m_closing) && m_sink->IsBusy();
}

int16_t CCairoDevice::EndDocWithoutWaiting() {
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
    m_cr.reset();
    cairo_surface_finish(m_surface.get());
    int16_t code = OutputFailure();
    if (code) {
        DropDocument();
        return code;
    }
    DestroySurface();
    m_docOpen = false;
    m_closing = true;
    return PollClosing();
}

// 0 while the sink still delivers the ended document, else EndDoc's result.
int16_t CCairoDevice::PollClosing() {
    int16_t closed = m_sink->PollClose();
    m_closing = closed == 0;
    return closed < 0 ? closed : closed == 0 ? 0 : 1;
}

int16_t CCairoDevice::AbortDoc() {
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

std::string CCairoDevice::DocumentFile() const {
    return m_sink ? m_sink->DeliveredFile() : std::string();
}

cairo_status_t CCairoDevice::WriteToSink(void* closure, const unsigned char* data,
                                         unsigned int length) {
    auto* self = static_cast<CCairoDevice*>(closure);
    if (self->m_discarding)
        return CAIRO_STATUS_SUCCESS;
    if (self->m_writeError)
        return CAIRO_STATUS_WRITE_ERROR;
    int16_t written = self->m_sink->Write(data, length);
    if (written < 0) {
        self->m_writeError = written;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

bool CCairoDevice::CreateSurface(const std::string& title) {
    if (m_format == CDocumentFormat::Pdf) {
        m_surface.reset(cairo_pdf_surface_create_for_stream(&WriteToSink, this, m_page.widthPoints,
                                                            m_page.heightPoints));
        if (cairo_surface_status(m_surface.get()) == CAIRO_STATUS_SUCCESS) {
            cairo_pdf_surface_set_metadata(m_surface.get(), CAIRO_PDF_METADATA_TITLE,
                                           NameAsPlainUtf8(title).c_str());
            cairo_pdf_surface_set_metadata(m_surface.get(), CAIRO_PDF_METADATA_CREATOR, CREATOR);
        }
    } else {
        m_surface.reset(cairo_ps_surface_create_for_stream(&WriteToSink, this, m_page.widthPoints,
                                                           m_page.heightPoints));
        if (cairo_surface_status(m_surface.get()) == CAIRO_STATUS_SUCCESS)
            cairo_ps_surface_dsc_comment(m_surface.get(), DscTitle(title).c_str());
    }
    if (cairo_surface_status(m_surface.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    m_cr.reset(cairo_create(m_surface.get()));
    if (cairo_status(m_cr.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    // Device units from here on: 1/resolution inch both ways, from the sheet's top left.
    cairo_scale(m_cr.get(), 72.0 / m_page.resolution, 72.0 / m_page.resolution);
    CCairoFontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(m_cr.get(), options.get());
    m_appliedFace.reset();
    m_clipApplied = false;
    return true;
}

void CCairoDevice::DestroySurface() {
    DropPendingText();
    m_cr.reset();
    m_surface.reset();
}

void CCairoDevice::DropDocument() {
    m_discarding = true;
    DestroySurface();
    m_discarding = false;
    m_sink->DiscardDocument();
    m_docOpen = false;
    m_pageOpen = false;
}

// The printing error of the output so far, 0 when all is well: a failed write of the
// sink first (it knows whether the disk was full), then what cairo reports.
int16_t CCairoDevice::OutputFailure() const {
    if (m_writeError)
        return m_writeError;
    cairo_status_t status = m_cr ? cairo_status(m_cr.get()) : CAIRO_STATUS_SUCCESS;
    if (status == CAIRO_STATUS_SUCCESS && m_surface)
        status = cairo_surface_status(m_surface.get());
    if (status == CAIRO_STATUS_SUCCESS)
        return 0;
    return status == CAIRO_STATUS_NO_MEMORY ? SP_OUTOFMEMORY : SP_ERROR;
}

// --- text ----------------------------------------------------------------------------

std::string CCairoDevice::TextFace() {
    CPrinterFont* font = SelectedFont();
    return font ? font->Match().family : std::string();
}

// The selected font, or the context's initial font when there is none or it cannot be
// made.
CPrinterFont* CCairoDevice::SelectedFont() {
    if (m_font) {
        if (CPrinterFont* font = RealizePrinterFont(m_font, m_page.resolution))
            return font;
    }
    return RealizePrinterFont(&m_initialFont, m_page.resolution);
}

void CCairoDevice::ApplyFont(const CPrinterFont& font) {
    ApplyFace(font.OwnFace());
}

void CCairoDevice::ApplyFace(const CScaledFace& face) {
    if (m_appliedFace.get() == face.face && m_appliedScaleX == face.scaleX &&
        m_appliedScaleY == face.scaleY && m_appliedShearX == face.shearX)
        return;
    FlushText();
    cairo_set_font_face(m_cr.get(), face.face);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, face.scaleX, 0, face.shearX, face.scaleY, 0, 0);
    cairo_set_font_matrix(m_cr.get(), &matrix);
    // Held, so that the comparison above cannot meet a new face at a freed address.
    m_appliedFace.reset(cairo_font_face_reference(face.face));
    m_appliedScaleX = face.scaleX;
    m_appliedScaleY = face.scaleY;
    m_appliedShearX = face.shearX;
}

double CCairoDevice::PenAdvance(const CPrinterFont& font, BYTE c) const {
    if (m_format == CDocumentFormat::Pdf)
        return font.Advance(c) + font.PdfWidthShortfall(c);
    return font.Advance(c);
}

void CCairoDevice::AppendRun(const CPrinterFont& font, const char* text, size_t length, double x,
                             double baseline) {
    double pen = x;
    for (size_t i = 0; i < length; ++i) {
        BYTE c = static_cast<unsigned char>(text[i]);
        m_glyphs.push_back({font.Glyph(c), pen, baseline});
        pen += PenAdvance(font, c);
        const int bytes = font.Utf8Length(c);
        if (bytes == 1)
            m_utf8.push_back(*font.Utf8(c));
        else
            m_utf8.append(font.Utf8(c), size_t(bytes));
        m_clusters.push_back({bytes, 1});
    }
}

// Shows the text waiting in the pending run, in the font, clip and colour it was drawn
// with: anything that would change one of them, or paint over the text, comes here first.
void CCairoDevice::FlushText() {
    if (m_glyphs.empty())
        return;
    SetColour(m_pendingColour);
    cairo_show_text_glyphs(m_cr.get(), m_utf8.data(), int(m_utf8.size()), m_glyphs.data(),
                           int(m_glyphs.size()), m_clusters.data(), int(m_clusters.size()),
                           cairo_text_cluster_flags_t(0));
    DropPendingText();
}

void CCairoDevice::DropPendingText() {
    m_glyphs.clear();
    m_clusters.clear();
    m_utf8.clear();
}

// Paper white: left out where nothing has been drawn yet, since it would change no pixel;
// the margin keeps it from the edges of ink that a reader smooths into neighbouring pixels.
void CCairoDevice::PaintPaper(double left, double top, double right, double bottom, bool always) {
    if (!always && IsLean() &&
        !m_ink.Touches(
            {left - INK_MARGIN, top - INK_MARGIN, right + INK_MARGIN, bottom + INK_MARGIN}))
        return;
    FlushText();
    SetColour(PAPER_WHITE);
    cairo_rectangle(m_cr.get(), left, top, right - left, bottom - top);
    cairo_fill(m_cr.get());
}

int16_t CCairoDevice::DrawText(const char* text, size_t length, const RECT& rect, UINT format) {
    CPrinterFont* font = SelectedFont();
    if (!font)
        return 0;
    const double height = font->Height();
    if (!CanDraw())
        return ToInt16(height);
    const double width = font->TextWidth(text, length);
    const CRunPlace place = PlaceRun(*font, width, rect, format);
    const double x = place.x, y = place.top, baseline = place.baseline;
    CInkBox ink;
    const bool inked = RunInk(*font, text, length, x, baseline,
                              IsLean() ? &font->PdfWidthShortfalls() : nullptr, &ink);
    const bool clipped = !(format & DT_NOCLIP);
    // Runs that follow each other in one font, colour and clip are shown together, which
    // saves the output surface most of its work per line. A run that the surface might
    // treat differently on its own (clipped, partly off the page, without ink) is shown
    // by itself, as it comes.
    const bool joined =
        IsLean() && !clipped && !m_clip && inked && IsOnPage(ink, m_page.width, m_page.height);
    if (!joined || m_pendingColour != m_textColour)
        FlushText();
    ApplyClip();
    ApplyFont(*font);
    OpenRunCell(rect, format, x, y, width, height, baseline, length);
    if (length > 0) {
        m_pendingColour = m_textColour;
        AppendRun(*font, text, length, x, baseline);
        if (!joined || m_glyphs.size() >= MAX_PENDING_GLYPHS)
            FlushText();
    }
    if (inked)
        m_ink.Add(ink);
    if (clipped)
        cairo_restore(m_cr.get());
    return ToInt16(height);
}

// Clips to the run's rectangle unless the format says DT_NOCLIP (the caller restores the
// state when this returns true), and paints the background of the text's own cell in
// opaque mode. Only a run that continues the column of the run before (the same left
// edge, another baseline) may go without it on blank paper: without paint between two
// runs the surface places the second from the first, along a baseline in whole
// thousandths of an em and elsewhere by a rounded oblique move, where a run of its own is
// placed exactly.
bool CCairoDevice::OpenRunCell(const RECT& rect, UINT format, double x, double y, double width,
                               double height, double baseline, size_t length) {
    const bool clipped = !(format & DT_NOCLIP);
    if (clipped) {
        cairo_save(m_cr.get());
        cairo_rectangle(m_cr.get(), rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top);
        cairo_clip(m_cr.get());
    }
    const bool continuesColumn = x == m_lastRunX && baseline != m_lastBaseline;
    if (m_bkMode == OPAQUE && length > 0)
        PaintPaper(x, y, x + width, y + height, !continuesColumn);
    m_lastRunX = x;
    m_lastBaseline = baseline;
    return clipped;
}

POINT CCairoDevice::TextExtent(const char* text, size_t length) {
    CPrinterFont* font = SelectedFont();
    if (!font)
        return {0, 0};
    return {ToInt16(font->TextWidth(text, length)), ToInt16(font->Height())};
}

double CCairoDevice::ChooseGlyphs(CPrinterFont& font, const wchar_t* text, size_t length) {
    m_choices.clear();
    double width = 0;
    for (size_t i = 0; i < length; ++i) {
        const CGlyphChoice& choice = font.GlyphFor(char32_t(text[i]));
        m_choices.push_back(&choice);
        width += choice.advance;
    }
    return width;
}

// Unicode text is shown a face at a time, each character on its columns, and never
// joined with other lines: it is the rare line.
int16_t CCairoDevice::DrawTextW(const wchar_t* text, size_t length, const RECT& rect, UINT format) {
    CPrinterFont* font = SelectedFont();
    if (!font)
        return 0;
    const double height = font->Height();
    if (!CanDraw())
        return ToInt16(height);
    const double width = ChooseGlyphs(*font, text, length);
    const CRunPlace place = PlaceRun(*font, width, rect, format);
    const double x = place.x, y = place.top, baseline = place.baseline;
    const bool pdf = m_format == CDocumentFormat::Pdf;
    CInkBox ink;
    const bool inked = ChoicesInk(m_choices, x, baseline, pdf, &ink);

    FlushText();
    ApplyClip();
    const bool clipped = OpenRunCell(rect, format, x, y, width, height, baseline, length);
    m_pendingColour = m_textColour;
    double pen = x;
    for (size_t i = 0; i < m_choices.size(); ++i) {
        const CGlyphChoice& choice = *m_choices[i];
        if (choice.face) {
            // A change of face shows what the face before drew.
            ApplyFace(*choice.face);
            m_glyphs.push_back(
                {choice.glyph, pen + choice.offset, baseline + choice.face->baselineShift});
            char utf8[4];
            const int bytes = EncodeUtf8(CopiedCharacter(char32_t(text[i])), utf8);
            m_utf8.append(utf8, size_t(bytes));
            m_clusters.push_back({bytes, 1});
        }
        pen += choice.advance + (pdf ? choice.pdfShortfall : 0);
    }
    FlushText();
    // Readers commonly leave the missing glyph out: its outline is filled as well.
    pen = x;
    for (const CGlyphChoice* choice : m_choices) {
        if (choice->missing) {
            ApplyFace(font->OwnFace());
            const cairo_glyph_t box{0, pen + choice->offset, baseline};
            cairo_new_path(m_cr.get());
            cairo_glyph_path(m_cr.get(), &box, 1);
            SetColour(m_textColour);
            cairo_fill(m_cr.get());
        }
        pen += choice->advance + (pdf ? choice->pdfShortfall : 0);
    }
    if (inked)
        m_ink.Add(ink);
    if (clipped)
        cairo_restore(m_cr.get());
    return ToInt16(height);
}

POINT CCairoDevice::TextExtentW(const wchar_t* text, size_t length) {
    CPrinterFont* font = SelectedFont();
    if (!font)
        return {0, 0};
    return {ToInt16(ChooseGlyphs(*font, text, length)), ToInt16(font->Height())};
}

// --- rectangles and clipping ---------------------------------------------------------

void CCairoDevice::SetColour(COLORREF colour) {
    cairo_set_source_rgb(m_cr.get(), GetRValue(colour) / 255.0, GetGValue(colour) / 255.0,
                         GetBValue(colour) / 255.0);
}

void CCairoDevice::FillRect(const RECT& rect, COLORREF colour) {
    if (!CanDraw() || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    ApplyClip();
    // The right column and the bottom row are outside: the area ends where they begin.
    if (colour == PAPER_WHITE) {
        PaintPaper(rect.left, rect.top, rect.right, rect.bottom, false);
        return;
    }
    FlushText();
    SetColour(colour);
    cairo_rectangle(m_cr.get(), rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top);
    cairo_fill(m_cr.get());
    m_ink.Add({double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)});
}

void CCairoDevice::IntersectClipRect(const RECT& rect) {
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

void CCairoDevice::PushState() {
    m_savedClips.push_back(m_clip);
}

void CCairoDevice::PopState() {
    if (m_savedClips.empty())
        return;
    m_clip = m_savedClips.back();
    m_savedClips.pop_back();
    m_clipApplied = false;
}

void CCairoDevice::ApplyClip() {
    if (m_clipApplied)
        return;
    FlushText();
    cairo_reset_clip(m_cr.get());
    if (m_clip) {
        cairo_rectangle(m_cr.get(), m_clip->left, m_clip->top, m_clip->right - m_clip->left,
                        m_clip->bottom - m_clip->top);
        cairo_clip(m_cr.get());
    }
    m_clipApplied = true;
}
