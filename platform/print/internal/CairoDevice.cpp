#include "platform/print/internal/CairoDevice.h"

#include "platform/core/Unicode.h"
#include "platform/print/internal/PrinterFonts.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* INITIAL_FACE = "Courier New";
constexpr int INITIAL_POINTS = 10;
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

CCairoDevice::CCairoDevice(const CPageGeometry& page) : m_page(page) {
    LOGFONT& initial = m_initialFont.logFont;
    initial.lfHeight = int16_t(-MulDiv(INITIAL_POINTS, page.resolution, 72));
    initial.lfWeight = FW_NORMAL;
    initial.lfPitchAndFamily = FIXED_PITCH;
    std::strncpy(initial.lfFaceName, INITIAL_FACE, LF_FACESIZE - 1);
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
    if (m_appliedFace)
        cairo_font_face_destroy(m_appliedFace);
}

int16_t CCairoDevice::GetDeviceCaps(int16_t index) const {
    switch (index) {
    case HORZSIZE:
        return m_page.widthMm;
    case VERTSIZE:
        return m_page.heightMm;
    case HORZRES:
    case PHYSICALWIDTH:
        return m_page.width;
    case VERTRES:
    case PHYSICALHEIGHT:
        return m_page.height;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return m_page.resolution;
    default:
        return 0; // PHYSICALOFFSETX and Y: the printable area is the whole sheet
    }
}

// --- documents and pages -----------------------------------------------------------

int16_t CCairoDevice::StartDoc(const DOCINFO& info) {
    if (!m_sink || m_docOpen)
        return SP_ERROR;
    // The output name of DOCINFO is not used: where documents go is the port's business.
    std::string name = info.lpszDocName ? info.lpszDocName : "";
    int16_t opened = m_sink->OpenDocument(name);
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
    cairo_show_page(m_cr);
    ++m_pages;
    m_error = OutputFailure();
    return m_error ? m_error : 1;
}

int16_t CCairoDevice::EndDoc() {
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
    cairo_destroy(m_cr);
    m_cr = nullptr;
    cairo_surface_finish(m_surface);
    int16_t code = OutputFailure();
    if (code) {
        DropDocument();
        return code;
    }
    DestroySurface();
    m_docOpen = false;
    int16_t closed = m_sink->CloseDocument();
    return closed < 0 ? closed : 1;
}

int16_t CCairoDevice::AbortDoc() {
    if (!m_docOpen)
        return SP_ERROR;
    DropDocument();
    return 1;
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
        m_surface = cairo_pdf_surface_create_for_stream(&WriteToSink, this, m_page.widthPoints,
                                                        m_page.heightPoints);
        if (cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS) {
            cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_TITLE,
                                           NameAsPlainUtf8(title).c_str());
            cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, CREATOR);
        }
    } else {
        m_surface = cairo_ps_surface_create_for_stream(&WriteToSink, this, m_page.widthPoints,
                                                       m_page.heightPoints);
        if (cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS)
            cairo_ps_surface_dsc_comment(m_surface, DscTitle(title).c_str());
    }
    if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS)
        return false;
    m_cr = cairo_create(m_surface);
    if (cairo_status(m_cr) != CAIRO_STATUS_SUCCESS)
        return false;
    // Device units from here on: 1/resolution inch both ways, from the sheet's top left.
    cairo_scale(m_cr, 72.0 / m_page.resolution, 72.0 / m_page.resolution);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(m_cr, options);
    cairo_font_options_destroy(options);
    if (m_appliedFace) {
        cairo_font_face_destroy(m_appliedFace);
        m_appliedFace = nullptr;
    }
    m_clipApplied = false;
    return true;
}

void CCairoDevice::DestroySurface() {
    DropPendingText();
    if (m_cr) {
        cairo_destroy(m_cr);
        m_cr = nullptr;
    }
    if (m_surface) {
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
    }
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
    cairo_status_t status = m_cr ? cairo_status(m_cr) : CAIRO_STATUS_SUCCESS;
    if (status == CAIRO_STATUS_SUCCESS && m_surface)
        status = cairo_surface_status(m_surface);
    if (status == CAIRO_STATUS_SUCCESS)
        return 0;
    return status == CAIRO_STATUS_NO_MEMORY ? SP_OUTOFMEMORY : SP_ERROR;
}

// --- text ----------------------------------------------------------------------------

CPrinterFont* CCairoDevice::Realize(CFontObject* font) {
    auto* realized = dynamic_cast<CPrinterFont*>(font->realization.get());
    if (realized && realized->Serves(m_page.resolution))
        return realized;
    std::unique_ptr<CPrinterFont> made = CPrinterFont::Create(font->logFont, m_page.resolution);
    if (!made)
        return nullptr;
    realized = made.get();
    font->realization = std::move(made);
    return realized;
}

// The selected font, or the context's initial font when there is none or it cannot be
// made.
CPrinterFont* CCairoDevice::SelectedFont() {
    if (m_font) {
        if (CPrinterFont* font = Realize(m_font))
            return font;
    }
    return Realize(&m_initialFont);
}

void CCairoDevice::ApplyFont(const CPrinterFont& font) {
    ApplyFace(font.OwnFace());
}

void CCairoDevice::ApplyFace(const CScaledFace& face) {
    if (m_appliedFace == face.face && m_appliedScaleX == face.scaleX &&
        m_appliedScaleY == face.scaleY && m_appliedShearX == face.shearX)
        return;
    FlushText();
    cairo_set_font_face(m_cr, face.face);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, face.scaleX, 0, face.shearX, face.scaleY, 0, 0);
    cairo_set_font_matrix(m_cr, &matrix);
    // Held, so that the comparison above cannot meet a new face at a freed address.
    cairo_font_face_reference(face.face);
    if (m_appliedFace)
        cairo_font_face_destroy(m_appliedFace);
    m_appliedFace = face.face;
    m_appliedScaleX = face.scaleX;
    m_appliedScaleY = face.scaleY;
    m_appliedShearX = face.shearX;
}

// Where a run of text puts ink: the union of its glyphs' boxes; false when it has none.
bool CCairoDevice::RunInk(const CPrinterFont& font, const char* text, size_t length, double x,
                          double baseline, CInkBox* ink) const {
    bool inked = false;
    double pen = x;
    for (size_t i = 0; i < length; ++i) {
        BYTE c = static_cast<unsigned char>(text[i]);
        const CGlyphInk& glyph = font.Ink(c);
        if (glyph.inked) {
            if (!inked) {
                *ink = {pen + glyph.left, baseline + glyph.top, pen + glyph.right,
                        baseline + glyph.bottom};
            } else {
                ink->left = std::min(ink->left, pen + glyph.left);
                ink->top = std::min(ink->top, baseline + glyph.top);
                ink->right = std::max(ink->right, pen + glyph.right);
                ink->bottom = std::max(ink->bottom, baseline + glyph.bottom);
            }
            inked = true;
        }
        pen += PenAdvance(font, c);
    }
    return inked;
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
    cairo_show_text_glyphs(m_cr, m_utf8.data(), int(m_utf8.size()), m_glyphs.data(),
                           int(m_glyphs.size()), m_clusters.data(), int(m_clusters.size()),
                           cairo_text_cluster_flags_t(0));
    DropPendingText();
}

void CCairoDevice::DropPendingText() {
    m_glyphs.clear();
    m_clusters.clear();
    m_utf8.clear();
}

bool CCairoDevice::IsOnPage(const CInkBox& box) const {
    return box.left >= 0 && box.top >= 0 && box.right <= m_page.width &&
           box.bottom <= m_page.height;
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
    cairo_rectangle(m_cr, left, top, right - left, bottom - top);
    cairo_fill(m_cr);
}

int16_t CCairoDevice::DrawText(const char* text, size_t length, const RECT& rect, UINT format) {
    CPrinterFont* font = SelectedFont();
    if (!font)
        return 0;
    const double height = font->Height();
    if (!CanDraw())
        return ToInt16(height);
    const double width = font->TextWidth(text, length);
    double x = rect.left;
    if (format & DT_CENTER)
        x = rect.left + (rect.right - rect.left - width) / 2;
    else if (format & DT_RIGHT)
        x = rect.right - width;
    double y = rect.top;
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        y = rect.top + (rect.bottom - rect.top - height) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        y = rect.bottom - height;

    const double baseline = y + font->Ascent();
    CInkBox ink;
    const bool inked = RunInk(*font, text, length, x, baseline, &ink);
    const bool clipped = !(format & DT_NOCLIP);
    // Runs that follow each other in one font, colour and clip are shown together, which
    // saves the output surface most of its work per line. A run that the surface might
    // treat differently on its own (clipped, partly off the page, without ink) is shown
    // by itself, as it comes.
    const bool joined = IsLean() && !clipped && !m_clip && inked && IsOnPage(ink);
    if (!joined || m_pendingColour != m_textColour)
        FlushText();
    ApplyClip();
    ApplyFont(*font);
    if (clipped) {
        cairo_save(m_cr);
        cairo_rectangle(m_cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        cairo_clip(m_cr);
    }
    // The background of the text's own cell. Only a run that continues the column of the
    // run before (the same left edge, another baseline) may go without it on blank paper:
    // without paint between two runs the surface places the second from the first, along
    // a baseline in whole thousandths of an em and elsewhere by a rounded oblique move,
    // where a run of its own is placed exactly.
    const bool continuesColumn = x == m_lastRunX && baseline != m_lastBaseline;
    if (m_bkMode == OPAQUE && length > 0)
        PaintPaper(x, y, x + width, y + height, !continuesColumn);
    m_lastRunX = x;
    m_lastBaseline = baseline;
    if (length > 0) {
        m_pendingColour = m_textColour;
        AppendRun(*font, text, length, x, baseline);
        if (!joined || m_glyphs.size() >= MAX_PENDING_GLYPHS)
            FlushText();
    }
    if (inked)
        m_ink.Add(ink);
    if (clipped)
        cairo_restore(m_cr);
    return ToInt16(height);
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
int16_t CCairoDevice::DrawTextW(const wchar_t* text, size_t length, const RECT& rect,
                                UINT format) {
    CPrinterFont* font = SelectedFont();
    if (!font)
        return 0;
    const double height = font->Height();
    if (!CanDraw())
        return ToInt16(height);
    const double width = ChooseGlyphs(*font, text, length);
    double x = rect.left;
    if (format & DT_CENTER)
        x = rect.left + (rect.right - rect.left - width) / 2;
    else if (format & DT_RIGHT)
        x = rect.right - width;
    double y = rect.top;
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        y = rect.top + (rect.bottom - rect.top - height) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        y = rect.bottom - height;
    const double baseline = y + font->Ascent();
    const bool pdf = m_format == CDocumentFormat::Pdf;

    CInkBox ink;
    bool inked = false;
    double pen = x;
    for (const CGlyphChoice* choice : m_choices) {
        const CGlyphInk& glyph = choice->ink;
        if (choice->face && glyph.inked) {
            const double at = pen + choice->offset;
            const CInkBox box{at + glyph.left, baseline + glyph.top, at + glyph.right,
                              baseline + glyph.bottom};
            if (!inked) {
                ink = box;
            } else {
                ink.left = std::min(ink.left, box.left);
                ink.top = std::min(ink.top, box.top);
                ink.right = std::max(ink.right, box.right);
                ink.bottom = std::max(ink.bottom, box.bottom);
            }
            inked = true;
        }
        pen += choice->advance + (pdf ? choice->pdfShortfall : 0);
    }

    FlushText();
    ApplyClip();
    const bool clipped = !(format & DT_NOCLIP);
    if (clipped) {
        cairo_save(m_cr);
        cairo_rectangle(m_cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        cairo_clip(m_cr);
    }
    const bool continuesColumn = x == m_lastRunX && baseline != m_lastBaseline;
    if (m_bkMode == OPAQUE && length > 0)
        PaintPaper(x, y, x + width, y + height, !continuesColumn);
    m_lastRunX = x;
    m_lastBaseline = baseline;
    m_pendingColour = m_textColour;
    pen = x;
    for (size_t i = 0; i < m_choices.size(); ++i) {
        const CGlyphChoice& choice = *m_choices[i];
        if (choice.face) {
            // A change of face shows what the face before drew.
            ApplyFace(*choice.face);
            m_glyphs.push_back({choice.glyph, pen + choice.offset, baseline});
            const char32_t c = char32_t(text[i]);
            char utf8[4];
            // Control characters copy out as the spaces they are drawn as.
            const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF ||
                                 (c >= 0xD800 && c < 0xE000);
            const int bytes = control ? 1 : EncodeUtf8(c, utf8);
            if (control)
                utf8[0] = ' ';
            m_utf8.append(utf8, size_t(bytes));
            m_clusters.push_back({bytes, 1});
        }
        pen += choice.advance + (pdf ? choice.pdfShortfall : 0);
    }
    FlushText();
    if (inked)
        m_ink.Add(ink);
    if (clipped)
        cairo_restore(m_cr);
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
    cairo_set_source_rgb(m_cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0,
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
    cairo_rectangle(m_cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(m_cr);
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
    cairo_reset_clip(m_cr);
    if (m_clip) {
        cairo_rectangle(m_cr, m_clip->left, m_clip->top, m_clip->right - m_clip->left,
                        m_clip->bottom - m_clip->top);
        cairo_clip(m_cr);
    }
    m_clipApplied = true;
}
