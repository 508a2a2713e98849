#include "platform/print/internal/PdfDevice.h"

#include "platform/core/Unicode.h"
#include "platform/print/internal/CairoDevice.h"
#include "platform/print/internal/PrinterContext.h"
#include "platform/print/internal/PrinterFonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* CREATOR = "Quorvel";
constexpr COLORREF PAPER_WHITE = RGB(255, 255, 255);
// Device units around ink that paper white keeps off.
constexpr double INK_MARGIN = 2.0;
// Positions in thousandths of a device unit, exact enough for any reader.
constexpr int POSITION_DECIMALS = 3;
constexpr double MILLI = 1000.0;
// A pen that has drifted this far (device units) from where a reader puts it is brought
// back in the text itself.
constexpr double DRIFT_LIMIT = 0.0005;
// FreeType's synthetic bold widens a glyph by a 24th of its em, half on either side; a
// stroke of that width along the outline does the same.
constexpr double EMBOLDEN_PER_EM = 1.0 / 24;

int16_t ToInt16(double value) {
    return int16_t(std::clamp(std::lround(value), -32768l, 32767l));
}

long long Millis(double value) {
    return std::llround(value * MILLI);
}

// A document's bytes go to the context's own sink while cairo writes it; the document is
// open already.
class CBorrowedSink : public COutputSink {
public:
    explicit CBorrowedSink(COutputSink* sink) : m_sink(sink) {}
    int16_t OpenDocument(const std::string&) override { return 1; }
    int16_t Write(const unsigned char* data, size_t length) override {
        return m_sink->Write(data, length);
    }
    int16_t CloseDocument() override { return m_sink->CloseDocument(); }
    void DiscardDocument() override { m_sink->DiscardDocument(); }

private:
    COutputSink* m_sink;
};

void AppendColour(std::string& out, COLORREF colour, bool stroke) {
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    if (r == g && g == b) {
        pdf::AppendReal(out, r / 255.0, 3);
        out.append(stroke ? " G\n" : " g\n");
        return;
    }
    pdf::AppendReal(out, r / 255.0, 3);
    out.push_back(' ');
    pdf::AppendReal(out, g / 255.0, 3);
    out.push_back(' ');
    pdf::AppendReal(out, b / 255.0, 3);
    out.append(stroke ? " RG\n" : " rg\n");
}

void AppendMillis(std::string& out, long long value) {
    pdf::AppendReal(out, double(value) / MILLI, POSITION_DECIMALS);
}

// "D:YYYYMMDDHHmmSS+HH'mm'" in local time.
std::string PdfDate(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "D:%Y%m%d%H%M%S", &local);
    const long offset = local.tm_gmtoff / 60;
    const long hours = std::labs(offset) / 60, minutes = std::labs(offset) % 60;
    std::string text = date;
    text += offset < 0 ? '-' : '+';
    text += char('0' + hours / 10);
    text += char('0' + hours % 10);
    text += '\'';
    text += char('0' + minutes / 10);
    text += char('0' + minutes % 10);
    text += '\'';
    return text;
}

// The Unicode character of each ANSI byte as the writer draws it; a control byte and the
// codes 1252 leaves undefined show a space.
const std::array<char32_t, 256>& AnsiCharacters() {
    static const std::array<char32_t, 256> characters = [] {
        std::array<char32_t, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[size_t(c)] = CopiedCharacter(AnsiCharToUnicode(BYTE(c)));
        return table;
    }();
    return characters;
}

} // namespace

std::unique_ptr<CDeviceContext> CreateCairoPdfContext(const CPageGeometry& page,
                                                      std::unique_ptr<COutputSink> sink) {
    return std::make_unique<CCairoDevice>(page, CDocumentFormat::Pdf, std::move(sink));
}

CPdfDevice::CPdfDevice(const CPageGeometry& page, std::unique_ptr<COutputSink> sink)
    : m_page(page), m_top(page.heightPoints * page.resolution / 72.0), m_sink(std::move(sink)),
      m_out(m_sink.get()) {
    m_initialFont.logFont = InitialPrinterFont(page.resolution);
}

CPdfDevice::~CPdfDevice() {
    // The fallback drops its document through the borrowed sink before the sink goes.
    m_fallback.reset();
    if (m_docOpen)
        DropDocument();
}

int16_t CPdfDevice::GetDeviceCaps(int16_t index) const {
    return PrinterDeviceCaps(m_page, index);
}

// --- documents and pages -----------------------------------------------------------

int16_t CPdfDevice::StartDoc(const DOCINFO& info) {
    if (!m_sink || m_docOpen)
        return SP_ERROR;
    std::string name;
    int16_t opened = OpenPrinterDocument(*m_sink, info, &name);
    if (opened < 0)
        return opened;
    m_docOpen = true;
    m_pageOpen = false;
    m_error = 0;
    m_title = name;
    m_out.Reset();
    // Binary bytes in the comment tell transfer programs that the file is not text.
    // 1.6: OpenType fonts with CFF outlines may be embedded as they are.
    m_out.Append("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n");
    m_pagesObject = m_out.Reserve();
    // What every sheet's content starts with, once for the document: device units, from
    // the sheet's bottom left, in which a reader places everything.
    m_prologueObject = m_out.Reserve();
    const double scale = 72.0 / m_page.resolution;
    std::string prologue;
    pdf::AppendReal(prologue, scale, 6);
    prologue += " 0 0 ";
    pdf::AppendReal(prologue, scale, 6);
    prologue += " 0 0 cm\n";
    m_out.WriteStream(m_prologueObject, "", prologue);
    m_pageObjects.clear();
    m_fonts.clear();
    m_recording = true;
    m_record.clear();
    m_recordedFonts.clear();
    return 1;
}

void CPdfDevice::ResetPage() {
    m_content.clear();
    m_graphics = CGraphics{};
    m_inText = false;
    m_textShear = 0;
    m_clipOpen = false;
    m_clipApplied = !m_clip;
    m_ink.Clear(m_page.height);
}

int16_t CPdfDevice::StartPage() {
    if (m_fallback) {
        SyncFallback();
        return m_fallback->StartPage();
    }
    if (!m_docOpen || m_pageOpen)
        return SP_ERROR;
    if (m_error)
        return m_error;
    m_pageOpen = true;
    ResetPage();
    return 1;
}

int16_t CPdfDevice::EndPage() {
    if (m_fallback) {
        SyncFallback();
        return m_fallback->EndPage();
    }
    if (!m_docOpen || !m_pageOpen)
        return SP_ERROR;
    m_pageOpen = false;
    if (m_error)
        return m_error;
    EndText();
    if (m_clipOpen)
        m_content += "Q\n";
    if (!m_out.Deflater().Compress(m_content, &m_compressed)) {
        m_error = SP_OUTOFMEMORY;
        return m_error;
    }
    const int contents = m_out.Reserve();
    m_out.WriteStream(contents, "/Filter/FlateDecode", m_compressed);
    const int page = m_out.Reserve();
    std::string object = "<</Type/Page/Parent ";
    pdf::AppendInt(object, m_pagesObject);
    object += " 0 R/Contents[";
    pdf::AppendInt(object, m_prologueObject);
    object += " 0 R ";
    pdf::AppendInt(object, contents);
    object += " 0 R]>>";
    m_out.WriteObject(page, object);
    m_pageObjects.push_back(page);
    // Each sheet is stored as it ends, so that a full disk shows at the sheet that meets it.
    m_out.Flush();
    // The first sheet is out: the document stays with this writer.
    m_recording = false;
    m_record.clear();
    m_recordedFonts.clear();
    m_error = m_out.Error();
    return m_error ? m_error : 1;
}

int16_t CPdfDevice::EndDoc() {
    if (m_fallback) {
        SyncFallback();
        int16_t ended = m_fallback->EndDoc();
        m_fallback.reset();
        m_docOpen = false;
        return ended;
    }
    if (!m_docOpen)
        return SP_ERROR;
    if (m_pageOpen)
        EndPage();
    if (m_error || m_pageObjects.empty()) {
        // A failed document leaves nothing; one without a page has nothing to deliver.
        int16_t code = m_error;
        DropDocument();
        return code ? code : 1;
    }
    int16_t code = WriteEnd();
    if (code < 0) {
        DropDocument();
        return code;
    }
    m_docOpen = false;
    int16_t closed = m_sink->CloseDocument();
    return closed < 0 ? closed : 1;
}

// The fonts, the page tree, the catalog and the document information, then the
// cross-reference table.
int16_t CPdfDevice::WriteEnd() {
    std::string text = "<</Type/Pages/MediaBox[0 0 ";
    pdf::AppendReal(text, m_page.widthPoints, 4);
    text += ' ';
    pdf::AppendReal(text, m_page.heightPoints, 4);
    text += "]/Resources<</Font<<";
    std::vector<int> fontObjects;
    for (const auto& font : m_fonts) {
        fontObjects.push_back(m_out.Reserve());
        text += '/';
        text += font->Name();
        text += ' ';
        pdf::AppendInt(text, fontObjects.back());
        text += " 0 R";
    }
    text += ">>>>/Count ";
    pdf::AppendInt(text, long(m_pageObjects.size()));
    text += "/Kids[";
    for (size_t i = 0; i < m_pageObjects.size(); ++i) {
        pdf::AppendInt(text, m_pageObjects[i]);
        text += i + 1 < m_pageObjects.size() ? " 0 R " : " 0 R";
    }
    text += "]>>";
    m_out.WriteObject(m_pagesObject, text);

    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (!m_fonts[i]->Write(m_out, fontObjects[i]))
            return m_out.Error() ? m_out.Error() : SP_ERROR;
    }

    const int catalog = m_out.Reserve();
    text = "<</Type/Catalog/Pages ";
    pdf::AppendInt(text, m_pagesObject);
    text += " 0 R>>";
    m_out.WriteObject(catalog, text);

    const int info = m_out.Reserve();
    text = "<</Title";
    pdf::AppendTextString(text, NameAsPlainUtf8(m_title));
    text += "/Creator";
    pdf::AppendTextString(text, CREATOR);
    text += "/CreationDate";
    pdf::AppendTextString(text, PdfDate(std::time(nullptr)));
    text += ">>";
    m_out.WriteObject(info, text);

    m_out.Finish(catalog, info);
    return m_out.Error();
}

int16_t CPdfDevice::AbortDoc() {
    if (m_fallback) {
        SyncFallback();
        int16_t aborted = m_fallback->AbortDoc();
        m_fallback.reset();
        m_docOpen = false;
        return aborted;
    }
    if (!m_docOpen)
        return SP_ERROR;
    DropDocument();
    return 1;
}

void CPdfDevice::DropDocument() {
    m_sink->DiscardDocument();
    m_out.Reset();
    m_content.clear();
    m_fonts.clear();
    m_pageObjects.clear();
    m_record.clear();
    m_recordedFonts.clear();
    m_recording = false;
    m_docOpen = false;
    m_pageOpen = false;
}

// --- the cairo path for faces the writer cannot embed -------------------------------

void CPdfDevice::Record(CRecorded::Kind kind, const RECT& rect, COLORREF colour, UINT format,
                        const char* text, size_t length) {
    if (!m_recording)
        return;
    CRecorded call{kind, rect, format, std::string(text, length), {}, -1, m_bkMode, colour};
    if (m_font) {
        const bool same = !m_recordedFonts.empty() &&
                          std::memcmp(&m_recordedFonts.back()->logFont, &m_font->logFont,
                                      sizeof(LOGFONT)) == 0;
        if (!same) {
            m_recordedFonts.push_back(std::make_unique<CFontObject>());
            m_recordedFonts.back()->logFont = m_font->logFont;
        }
        call.font = int(m_recordedFonts.size()) - 1;
    }
    m_record.push_back(std::move(call));
}

// The document so far is drawn again by a cairo context, which writes all of it.
std::string CPdfDevice::DocumentFile() const {
    // The cairo fallback writes through the same sink, so it knows either way.
    return m_sink ? m_sink->DeliveredFile() : std::string();
}

void CPdfDevice::SwitchToCairo() {
    m_out.Reset();
    m_content.clear();
    m_fonts.clear();
    m_fallback = std::make_unique<CCairoDevice>(m_page, CDocumentFormat::Pdf,
                                                std::make_unique<CBorrowedSink>(m_sink.get()));
    DOCINFO info{sizeof(DOCINFO), m_title.c_str(), nullptr};
    m_fallback->StartDoc(info);
    if (m_pageOpen)
        m_fallback->StartPage();
    // The state the calls were made in; what the context's own state is now comes back
    // with the next call.
    for (const CRecorded& call : m_record) {
        m_fallback->m_font = call.font < 0 ? nullptr : m_recordedFonts[size_t(call.font)].get();
        m_fallback->m_bkMode = call.bkMode;
        const bool text =
            call.kind == CRecorded::Kind::Text || call.kind == CRecorded::Kind::WideText;
        m_fallback->m_textColour = text ? call.colour : 0;
        switch (call.kind) {
        case CRecorded::Kind::Text:
            m_fallback->DrawText(call.text.data(), call.text.size(), call.rect, call.format);
            break;
        case CRecorded::Kind::WideText:
            m_fallback->DrawTextW(call.wideText.data(), call.wideText.size(), call.rect,
                                  call.format);
            break;
        case CRecorded::Kind::Fill:
            m_fallback->FillRect(call.rect, call.colour);
            break;
        case CRecorded::Kind::Clip:
            m_fallback->IntersectClipRect(call.rect);
            break;
        case CRecorded::Kind::Push:
            m_fallback->PushState();
            break;
        case CRecorded::Kind::Pop:
            m_fallback->PopState();
            break;
        }
    }
    m_fallback->m_font = nullptr;
    m_record.clear();
    m_recordedFonts.clear();
    m_recording = false;
}

void CPdfDevice::SyncFallback() {
    m_fallback->m_font = m_font;
    m_fallback->m_bkMode = m_bkMode;
    m_fallback->m_textColour = m_textColour;
}

// --- text ----------------------------------------------------------------------------

bool CPdfDevice::CanEmbed(const CFontMatch& match) {
    const CFontFace* face = CFontFace::Open(match.file, match.index);
    return face && face->IsSfnt();
}

std::string CPdfDevice::TextFace() {
    CPrinterFont* font = m_font ? RealizePrinterFont(m_font, m_page.resolution) : nullptr;
    if (!font)
        font = RealizePrinterFont(&m_initialFont, m_page.resolution);
    return font ? font->Match().family : std::string();
}

// The selected font, or the context's initial font when there is none or it cannot be
// made. A face the writer cannot embed sends a document to cairo while its first sheet
// is open; later in a document the initial font stands in for it.
CPrinterFont* CPdfDevice::SelectedFont() {
    CPrinterFont* font = m_font ? RealizePrinterFont(m_font, m_page.resolution) : nullptr;
    if (font && m_docOpen && !CanEmbed(font->Match())) {
        if (m_recording) {
            SwitchToCairo();
            return font;
        }
        font = nullptr;
    }
    return font ? font : RealizePrinterFont(&m_initialFont, m_page.resolution);
}

pdf::CFont* CPdfDevice::FontFor(const CFontMatch& match) {
    for (const auto& font : m_fonts) {
        if (font->Face()->Index() == match.index && font->Face()->File() == match.file)
            return font.get();
    }
    CFontFace* face = CFontFace::Open(match.file, match.index);
    if (!face || !face->IsSfnt())
        return nullptr;
    m_fonts.push_back(std::make_unique<pdf::CFont>(face, "F" + std::to_string(m_fonts.size() + 1)));
    return m_fonts.back().get();
}

void CPdfDevice::BeginText() {
    if (m_inText)
        return;
    m_content += "BT\n";
    m_inText = true;
    m_lineX = 0;
    m_lineY = 0;
    m_textShear = 0;
}

void CPdfDevice::EndText() {
    if (!m_inText)
        return;
    m_content += "ET\n";
    m_inText = false;
}

void CPdfDevice::SetFill(COLORREF colour) {
    if (m_graphics.fill == colour)
        return;
    AppendColour(m_content, colour, false);
    m_graphics.fill = colour;
}

void CPdfDevice::SetStroke(COLORREF colour) {
    if (m_graphics.stroke == colour)
        return;
    AppendColour(m_content, colour, true);
    m_graphics.stroke = colour;
}

void CPdfDevice::AppendRect(double left, double top, double right, double bottom) {
    pdf::AppendReal(m_content, left, POSITION_DECIMALS);
    m_content += ' ';
    pdf::AppendReal(m_content, m_top - bottom, POSITION_DECIMALS);
    m_content += ' ';
    pdf::AppendReal(m_content, right - left, POSITION_DECIMALS);
    m_content += ' ';
    pdf::AppendReal(m_content, bottom - top, POSITION_DECIMALS);
    m_content += " re";
}

// The clip of the context as the content stream's: one q ... Q around what it holds.
void CPdfDevice::ApplyClip() {
    if (m_clipApplied)
        return;
    EndText();
    if (m_clipOpen) {
        m_content += "Q\n";
        m_graphics = m_graphicsOutsideClip;
        m_clipOpen = false;
    }
    if (m_clip) {
        m_content += "q ";
        AppendRect(m_clip->left, m_clip->top, m_clip->right, m_clip->bottom);
        m_content += " W n\n";
        m_graphicsOutsideClip = m_graphics;
        m_clipOpen = true;
    }
    m_clipApplied = true;
}

// Paper white: left out where nothing has been drawn yet, since it would change no pixel;
// the margin keeps it from the edges of ink that a reader smooths into neighbouring pixels.
void CPdfDevice::PaintPaper(double left, double top, double right, double bottom) {
    if (!m_ink.Touches(
            {left - INK_MARGIN, top - INK_MARGIN, right + INK_MARGIN, bottom + INK_MARGIN}))
        return;
    EndText();
    SetFill(PAPER_WHITE);
    AppendRect(left, top, right, bottom);
    m_content += " f\n";
}

// The font a face draws in: size and horizontal scaling from its matrix, and a synthetic
// bold as a stroke along the outline.
void CPdfDevice::SetFont(const CScaledFace& face, pdf::CFont* font) {
    SetFill(m_textColour);
    const int render = face.match.syntheticBold ? 2 : 0;
    if (render == 2) {
        SetStroke(m_textColour);
        const double width = face.scaleY * EMBOLDEN_PER_EM;
        if (m_graphics.lineWidth != width) {
            pdf::AppendReal(m_content, width, POSITION_DECIMALS);
            m_content += " w\n";
            m_graphics.lineWidth = width;
        }
    }
    if (m_graphics.render != render) {
        m_content += render == 2 ? "2 Tr\n" : "0 Tr\n";
        m_graphics.render = render;
    }
    const double size = face.scaleY;
    const double scale = size > 0 ? face.scaleX / size * 100 : 100;
    if (std::abs(m_graphics.scale - scale) > 1e-9) {
        pdf::AppendReal(m_content, scale, 4);
        m_content += " Tz\n";
        m_graphics.scale = scale;
    }
    // A fallback face laid lower or higher in the cell than the font's own.
    const long long rise = Millis(-face.baselineShift);
    if (m_graphics.rise != rise) {
        AppendMillis(m_content, rise);
        m_content += " Ts\n";
        m_graphics.rise = rise;
    }
    if (m_graphics.font != font || m_graphics.size != size) {
        m_content += '/';
        m_content += font->Name();
        m_content += ' ';
        pdf::AppendReal(m_content, size, 4);
        m_content += " Tf\n";
        m_graphics.font = font;
        m_graphics.size = size;
    }
}

// The run in m_placed, in the text object with the lines around it: a line that
// continues the column of the one before (the same left edge, the same step down) is one
// operator and its glyphs. Where a reader would put a glyph elsewhere than the run says
// (its advance is not its width, or it sits over the glyph before), the difference is set
// right before it.
void CPdfDevice::ShowPlaced(double baseline) {
    if (m_placed.empty())
        return;
    BeginText();
    const long long py = Millis(m_top - baseline);
    bool nextLine = false;
    bool positioned = false; // the line's start has been set
    double pen = 0;          // where a reader has the pen, device units
    const CScaledFace* face = nullptr;
    pdf::CFont* font = nullptr;
    double toDevice = 0; // a thousandth of the em in device units, across
    bool array = false;
    bool open = false;
    auto finishSegment = [&] {
        if (!open)
            return;
        m_run += ')';
        if (array) {
            m_content += nextLine ? "T*[" : "[";
            m_content += m_run;
            m_content += "]TJ\n";
        } else {
            m_content += m_run;
            m_content += nextLine ? "'\n" : "Tj\n";
        }
        nextLine = false;
        array = false;
        open = false;
    };
    auto startLine = [&](double x, double shear) {
        const long long px = Millis(x);
        if (shear != 0 || m_textShear != 0) {
            m_content += "1 0 ";
            pdf::AppendReal(m_content, shear, 6);
            m_content += " 1 ";
            AppendMillis(m_content, px);
            m_content += ' ';
            AppendMillis(m_content, py);
            m_content += " Tm\n";
            m_textShear = shear;
        } else {
            const long long dx = px - m_lineX, dy = py - m_lineY;
            if (dx == 0 && dy != 0 && -dy == m_graphics.leading) {
                nextLine = true;
            } else if (dx == 0 && dy != 0) {
                m_content += "0 ";
                AppendMillis(m_content, dy);
                m_content += " TD\n";
                m_graphics.leading = -dy;
            } else {
                AppendMillis(m_content, dx);
                m_content += ' ';
                AppendMillis(m_content, dy);
                m_content += " Td\n";
            }
        }
        m_lineX = px;
        m_lineY = py;
        pen = double(px) / MILLI;
    };
    for (const CPlaced& glyph : m_placed) {
        if (glyph.face != face) {
            pdf::CFont* next = FontFor(glyph.face->match);
            if (!next)
                continue; // a fallback face that cannot be embedded: its glyph is left out
            finishSegment();
            face = glyph.face;
            font = next;
            SetFont(*face, font);
            toDevice = face->scaleX / MILLI;
            const double shear = face->scaleY > 0 ? -face->shearX / face->scaleY : 0;
            if (!positioned || shear != m_textShear) {
                startLine(positioned ? pen : glyph.x, shear);
                positioned = true;
            }
        }
        if (!open) {
            m_run = "(";
            open = true;
        }
        const double drift = glyph.x - pen;
        if (std::abs(drift) > DRIFT_LIMIT && toDevice > 0) {
            const double adjust = std::round(-drift / toDevice * MILLI) / MILLI;
            if (adjust != 0) {
                m_run += ')';
                pdf::AppendReal(m_run, adjust, POSITION_DECIMALS);
                m_run += '(';
                pen -= adjust * toDevice;
                array = true;
            }
        }
        pen += font->Use(glyph.glyph, glyph.character) * toDevice;
        const char bytes[2] = {char(glyph.glyph >> 8), char(glyph.glyph & 0xFF)};
        for (char byte : bytes) {
            if (byte == '(' || byte == ')' || byte == '\\')
                m_run += '\\';
            if (byte == '\r')
                m_run += "\\r";
            else
                m_run += byte;
        }
    }
    finishSegment();
}

void CPdfDevice::DrawMissingGlyphs(CPrinterFont& font, double baseline) {
    if (m_missing.empty())
        return;
    const std::vector<COutlineStep>& outline = font.MissingGlyphOutline();
    if (outline.empty())
        return;
    EndText();
    SetFill(m_textColour);
    auto point = [&](double x, double y) {
        pdf::AppendReal(m_content, x, POSITION_DECIMALS);
        m_content += ' ';
        pdf::AppendReal(m_content, m_top - y, POSITION_DECIMALS);
        m_content += ' ';
    };
    for (double x : m_missing) {
        for (const COutlineStep& step : outline) {
            if (step.kind == COutlineStep::Kind::Move && &step != &outline.front())
                m_content += "h ";
            const int points = step.kind == COutlineStep::Kind::Cubic ? 3 : 1;
            for (int i = 0; i < points; ++i)
                point(x + step.x[i], baseline + step.y[i]);
            m_content += step.kind == COutlineStep::Kind::Move   ? "m\n"
                         : step.kind == COutlineStep::Kind::Line ? "l\n"
                                                                 : "c\n";
        }
        m_content += "h f\n";
    }
}

// Draws the run in m_placed as DrawText draws a line: in the rectangle's clip unless
// DT_NOCLIP, on its own cell of paper white in the opaque mode.
int16_t CPdfDevice::DrawPlaced(CPrinterFont& font, const RECT& rect, UINT format, double width,
                               bool inked, const CInkBox& ink, double x, double top,
                               double baseline) {
    ApplyClip();
    const bool clipped = !(format & DT_NOCLIP);
    if (clipped) {
        EndText();
        m_content += "q ";
        AppendRect(rect.left, rect.top, rect.right, rect.bottom);
        m_content += " W n\n";
    }
    const CGraphics outside = m_graphics;
    if (m_bkMode == OPAQUE && !m_placed.empty())
        PaintPaper(x, top, x + width, top + font.Height());
    ShowPlaced(baseline);
    DrawMissingGlyphs(font, baseline);
    if (inked)
        m_ink.Add(ink);
    if (clipped) {
        EndText();
        m_content += "Q\n";
        m_graphics = outside;
    }
    return ToInt16(font.Height());
}

int16_t CPdfDevice::DrawText(const char* text, size_t length, const RECT& rect, UINT format) {
    CPrinterFont* font = m_fallback ? nullptr : SelectedFont();
    if (m_fallback) {
        SyncFallback();
        return m_fallback->DrawText(text, length, rect, format);
    }
    if (!font)
        return 0;
    if (!CanDraw())
        return ToInt16(font->Height());
    Record(CRecorded::Kind::Text, rect, m_textColour, format, text, length);
    const double width = font->TextWidth(text, length);
    const CRunPlace place = PlaceRun(*font, width, rect, format);
    CInkBox ink;
    const bool inked = RunInk(*font, text, length, place.x, place.baseline, nullptr, &ink);
    // ANSI text is drawn in the font's own face, byte by byte.
    const std::array<char32_t, 256>& characters = AnsiCharacters();
    const CScaledFace* face = &font->OwnFace();
    m_placed.clear();
    m_missing.clear();
    double pen = place.x;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        m_placed.push_back({face, uint32_t(font->Glyph(c)), pen, characters[c]});
        pen += font->Advance(c);
    }
    return DrawPlaced(*font, rect, format, width, inked, ink, place.x, place.top, place.baseline);
}

POINT CPdfDevice::TextExtent(const char* text, size_t length) {
    CPrinterFont* font = m_fallback ? nullptr : SelectedFont();
    if (m_fallback) {
        SyncFallback();
        return m_fallback->TextExtent(text, length);
    }
    if (!font)
        return {0, 0};
    return {ToInt16(font->TextWidth(text, length)), ToInt16(font->Height())};
}

// Unicode text: each character in the face and glyph the font's one lookup chooses, on
// its own columns (a wide character on two, a combining mark over the one before).
int16_t CPdfDevice::DrawTextW(const wchar_t* text, size_t length, const RECT& rect,
                              UINT format) {
    CPrinterFont* font = m_fallback ? nullptr : SelectedFont();
    if (m_fallback) {
        SyncFallback();
        return m_fallback->DrawTextW(text, length, rect, format);
    }
    if (!font)
        return 0;
    if (!CanDraw())
        return ToInt16(font->Height());
    m_choices.clear();
    double width = 0;
    for (size_t i = 0; i < length; ++i) {
        const CGlyphChoice& choice = font->GlyphFor(char32_t(text[i]));
        if (choice.face && !CanEmbed(choice.face->match) && m_recording) {
            // A fallback face the writer cannot embed, met on the first sheet.
            SwitchToCairo();
            SyncFallback();
            return m_fallback->DrawTextW(text, length, rect, format);
        }
        m_choices.push_back(&choice);
        width += choice.advance;
    }
    if (m_recording) {
        Record(CRecorded::Kind::WideText, rect, m_textColour, format);
        m_record.back().wideText.assign(text, length);
    }
    const CRunPlace place = PlaceRun(*font, width, rect, format);
    CInkBox ink;
    const bool inked = ChoicesInk(m_choices, place.x, place.baseline, false, &ink);
    m_placed.clear();
    m_missing.clear();
    double pen = place.x;
    for (size_t i = 0; i < m_choices.size(); ++i) {
        const CGlyphChoice& choice = *m_choices[i];
        const double at = pen + choice.offset;
        // A fallback face the writer cannot embed, met after the first sheet: the
        // character is shown as the missing glyph, and still copies out as itself.
        const bool embedded = !choice.face || choice.face == &font->OwnFace() ||
                              CanEmbed(choice.face->match);
        if (choice.missing || !embedded)
            m_missing.push_back(at);
        if (choice.face) {
            m_placed.push_back({embedded ? choice.face : &font->OwnFace(),
                                embedded ? uint32_t(choice.glyph) : 0u, at,
                                CopiedCharacter(char32_t(text[i]))});
        }
        pen += choice.advance;
    }
    return DrawPlaced(*font, rect, format, width, inked, ink, place.x, place.top, place.baseline);
}

POINT CPdfDevice::TextExtentW(const wchar_t* text, size_t length) {
    CPrinterFont* font = m_fallback ? nullptr : SelectedFont();
    if (m_fallback) {
        SyncFallback();
        return m_fallback->TextExtentW(text, length);
    }
    if (!font)
        return {0, 0};
    double width = 0;
    for (size_t i = 0; i < length; ++i)
        width += font->GlyphFor(char32_t(text[i])).advance;
    return {ToInt16(width), ToInt16(font->Height())};
}

// --- rectangles and clipping ---------------------------------------------------------

void CPdfDevice::FillRect(const RECT& rect, COLORREF colour) {
    if (m_fallback) {
        SyncFallback();
        m_fallback->FillRect(rect, colour);
        return;
    }
    if (!CanDraw() || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    Record(CRecorded::Kind::Fill, rect, colour);
    ApplyClip();
    // The right column and the bottom row are outside: the area ends where they begin.
    if (colour == PAPER_WHITE) {
        PaintPaper(rect.left, rect.top, rect.right, rect.bottom);
        return;
    }
    EndText();
    SetFill(colour);
    AppendRect(rect.left, rect.top, rect.right, rect.bottom);
    m_content += " f\n";
    m_ink.Add({double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)});
}

void CPdfDevice::IntersectClipRect(const RECT& rect) {
    if (m_fallback) {
        m_fallback->IntersectClipRect(rect);
        return;
    }
    Record(CRecorded::Kind::Clip, rect, 0);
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

void CPdfDevice::PushState() {
    if (m_fallback) {
        m_fallback->PushState();
        return;
    }
    Record(CRecorded::Kind::Push, RECT{}, 0);
    m_savedClips.push_back(m_clip);
}

void CPdfDevice::PopState() {
    if (m_fallback) {
        m_fallback->PopState();
        return;
    }
    if (m_savedClips.empty())
        return;
    Record(CRecorded::Kind::Pop, RECT{}, 0);
    m_clip = m_savedClips.back();
    m_savedClips.pop_back();
    m_clipApplied = false;
}
