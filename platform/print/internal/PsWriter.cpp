#include "platform/print/internal/PsWriter.h"

#include "platform/core/Unicode.h"
#include "platform/print/Gdi.h"
#include "platform/print/internal/PdfOutput.h"
#include "platform/print/internal/PrinterFonts.h"
#include "platform/print/internal/PsEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace {

constexpr const char* CREATOR = "Quorvel";
constexpr size_t TITLE_LIMIT = 200;
// Positions in thousandths of a device unit, exact enough for any interpreter.
constexpr int POSITION_DECIMALS = 3;
// A pen that has drifted this far (device units) from where the interpreter puts it is
// moved back before the next glyph.
constexpr double DRIFT_LIMIT = 0.0005;
// FreeType's synthetic bold widens a glyph by a 24th of its em, half on either side; a
// stroke of that width along the outline does the same.
constexpr double EMBOLDEN_PER_EM = 1.0 / 24;
constexpr size_t COPY_CHUNK = 64 * 1024;

// The procedures the pages use, with short names since every line of text uses them.
constexpr const char* PROLOGUE =
    "%%BeginProlog\n"
    "%%BeginResource: procset Quorvel 1 0\n"
    "/m/moveto load def/l/lineto load def/c/curveto load def/h/closepath load def\n"
    "/f/fill load def/S/show load def/G/setgray load def/C/setrgbcolor load def\n"
    "/F/rectfill load def/P/grestore load def/K{gsave rectclip}bind def\n"
    "/M{1 index/QX exch def moveto}bind def/Y{QX exch moveto}bind def\n"
    "/R{0 rmoveto}bind def/U/setfont load def\n"
    "/B{gsave exch setlinewidth dup currentpoint newpath moveto false charpath stroke "
    "grestore show}bind def\n"
    "/QE{userdict/QEnc 256 array put 0 1 255{QEnc exch/.notdef put}for\n"
    " aload length 2 idiv{QEnc 3 1 roll put}repeat QEnc}bind def\n"
    "/QR{exch findfont dup length dict begin{1 index/FID ne{def}{pop pop}ifelse}forall\n"
    " /Encoding exch def/FontName 1 index def currentdict end definefont pop}bind def\n"
    "/QN{QS restore showpage}bind def\n"
    "%%EndResource\n"
    "%%EndProlog\n";

// A comment's value is one line of printable ASCII: nothing in a name may end the line or
// reach the program.
std::string DscText(const std::string& text) {
    std::string plain;
    for (char c : text.substr(0, TITLE_LIMIT))
        plain += (c >= 0x20 && c < 0x7F) ? c : '?';
    return plain;
}

void AppendColour(std::string& out, COLORREF colour) {
    const int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    pdf::AppendReal(out, r / 255.0, 3);
    if (r == g && g == b) {
        out += " G\n";
        return;
    }
    out.push_back(' ');
    pdf::AppendReal(out, g / 255.0, 3);
    out.push_back(' ');
    pdf::AppendReal(out, b / 255.0, 3);
    out += " C\n";
}

int16_t WriteFailure() {
    return errno == ENOSPC || errno == EFBIG || errno == EDQUOT ? SP_OUTOFDISK : SP_ERROR;
}

// The name of the document's medium number index (from 0) in the DSC comments.
std::string MediumName(size_t index) {
    return index == 0 ? "Plain" : "Plain" + std::to_string(index + 1);
}

// "W H": a medium's size in whole points, as the comments give it.
std::string MediumSize(const std::pair<double, double>& medium) {
    std::string size;
    pdf::AppendInt(size, int(std::ceil(medium.first)));
    size += ' ';
    pdf::AppendInt(size, int(std::ceil(medium.second)));
    return size;
}

// Asks for paper of the size where the device can change it, and goes on where it cannot.
void AppendPageSize(std::string& text, const std::pair<double, double>& medium) {
    text += "mark{<</PageSize[";
    pdf::AppendSheetSize(text, medium.first, medium.second);
    text += "]>>setpagedevice}stopped cleartomark\n";
}

} // namespace

CPsWriter::CPsWriter(const CPageGeometry& page, COutputSink* sink)
    : m_page(page), m_top(page.heightPoints * page.resolution / 72.0), m_sink(sink) {}

CPsWriter::~CPsWriter() {
    Drop();
}

void CPsWriter::Begin(const std::string& title) {
    Drop();
    m_title = title;
    m_error = 0;
    m_sheets = std::tmpfile();
    if (!m_sheets)
        m_error = WriteFailure();
}

void CPsWriter::SetPage(const CPageGeometry& page) {
    m_page = page;
    m_top = page.heightPoints * page.resolution / 72.0;
}

void CPsWriter::Drop() {
    if (m_sheets)
        std::fclose(m_sheets);
    m_sheets = nullptr;
    m_fonts.clear();
    m_pages = 0;
    m_media.clear();
    m_lastMedium = 0;
    m_body.clear();
    m_outlineGlyphs.clear();
    m_outlineProcedures.clear();
    m_selectors.clear();
    m_selectorDefinitions.clear();
}

ps::CFont* CPsWriter::FontFor(const CSheetFace& face, int* index) {
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i]->Face()->Index() == face.index && m_fonts[i]->Face()->File() == face.file) {
            *index = int(i);
            return m_fonts[i].get();
        }
    }
    CFontFace* opened = CFontFace::Open(face.file, face.index);
    if (!opened || !opened->IsSfnt())
        return nullptr;
    m_fonts.push_back(std::make_unique<ps::CFont>(opened, int(m_fonts.size() + 1)));
    *index = int(m_fonts.size() - 1);
    return m_fonts.back().get();
}

int16_t CPsWriter::WriteSheet(const CSheet& sheet) {
    if (m_error)
        return m_error;
    ++m_pages;
    WritePageSetup();
    m_graphics = CGraphics{};
    m_clipOpen = false;
    m_lineSet = false;
    m_sheetOutlines.assign(sheet.outlines.size(), nullptr);
    for (const CSheetItem& item : sheet.items) {
        switch (item.kind) {
        case CSheetItem::Kind::Clip:
            WriteClip(item);
            break;
        case CSheetItem::Kind::Fill:
            WriteFill(item);
            break;
        case CSheetItem::Kind::Text:
            WriteText(sheet, item);
            break;
        }
    }
    if (m_clipOpen)
        m_body += "P\n";
    m_body += "QN\n%%PageTrailer\n";
    if (std::fwrite(m_body.data(), 1, m_body.size(), m_sheets) != m_body.size())
        m_error = WriteFailure();
    return m_error ? m_error : 1;
}

// The page's comments and its setup: its size, and device units from its bottom left, as
// the PDF writer's pages.
void CPsWriter::WritePageSetup() {
    const std::pair<double, double> size{m_page.widthPoints, m_page.heightPoints};
    size_t medium = 0;
    while (medium < m_media.size() && m_media[medium] != size)
        ++medium;
    if (medium == m_media.size())
        m_media.push_back(size);
    // A sheet of the document's medium after one of another is set up again, so that each
    // page prints alike on its own or after the one before.
    const bool ownMedium = medium != 0 || m_lastMedium != 0;
    m_lastMedium = medium;
    m_body = "%%Page: ";
    pdf::AppendInt(m_body, m_pages);
    m_body += ' ';
    pdf::AppendInt(m_body, m_pages);
    m_body += "\n%%PageBoundingBox: 0 0 " + MediumSize(size);
    // Portrait: the sheet is drawn upright on media of its own shape (landscape media for
    // a landscape sheet), so nothing must turn it to be read; ghostscript's PDF writer,
    // for one, turns a page it is told is landscape.
    m_body += "\n%%PageOrientation: Portrait\n";
    if (ownMedium)
        m_body += "%%PageMedia: " + MediumName(medium) + '\n';
    m_body += "%%BeginPageSetup\n";
    // Before the page's save, so that its restore leaves the paper as the page set it.
    if (ownMedium)
        AppendPageSize(m_body, size);
    m_body += "/QS save def 72 ";
    pdf::AppendInt(m_body, m_page.resolution);
    m_body += " div dup scale\n%%EndPageSetup\n";
}

void CPsWriter::AppendY(double y) {
    pdf::AppendReal(m_body, m_top - y, POSITION_DECIMALS);
}

void CPsWriter::AppendRect(double left, double top, double right, double bottom) {
    pdf::AppendReal(m_body, left, POSITION_DECIMALS);
    m_body += ' ';
    AppendY(bottom);
    m_body += ' ';
    pdf::AppendReal(m_body, right - left, POSITION_DECIMALS);
    m_body += ' ';
    pdf::AppendReal(m_body, bottom - top, POSITION_DECIMALS);
}

void CPsWriter::SetColour(COLORREF colour) {
    if (m_graphics.colour == colour)
        return;
    AppendColour(m_body, colour);
    m_graphics.colour = colour;
}

// The clip as the page's: one gsave ... grestore around what it holds.
void CPsWriter::WriteClip(const CSheetItem& item) {
    if (m_clipOpen) {
        m_body += "P\n";
        m_graphics = m_graphicsOutsideClip;
        m_clipOpen = false;
    }
    if (item.hasRect) {
        m_graphicsOutsideClip = m_graphics;
        AppendRect(item.rect.left, item.rect.top, item.rect.right, item.rect.bottom);
        m_body += " K\n";
        m_clipOpen = true;
    }
}

void CPsWriter::WriteFill(const CSheetItem& item) {
    SetColour(item.colour);
    AppendRect(item.rect.left, item.rect.top, item.rect.right, item.rect.bottom);
    m_body += " F\n";
}

void CPsWriter::WriteText(const CSheet& sheet, const CSheetItem& item) {
    const CGraphics outside = m_graphics;
    if (item.hasRect) {
        AppendRect(item.rect.left, item.rect.top, item.rect.right, item.rect.bottom);
        m_body += " K\n";
    }
    if (item.paper) {
        SetColour(RGB(255, 255, 255));
        AppendRect(item.paperBox.left, item.paperBox.top, item.paperBox.right,
                   item.paperBox.bottom);
        m_body += " F\n";
    }
    ShowGlyphs(sheet, item);
    DrawMissingGlyphs(sheet, item);
    if (item.hasRect) {
        m_body += "P\n";
        m_graphics = outside;
    }
}

// The font a face draws in: its matrix in device units, up the page. Each instance at each
// matrix is a font made once in the document's setup, so that selecting it again costs a
// short name.
void CPsWriter::SetFont(int font, int instance, const CSheetFace& face) {
    const double matrix[4] = {face.scaleX, 0, -face.shearX, face.scaleY};
    if (m_graphics.font == font && m_graphics.instance == instance &&
        std::equal(matrix, matrix + 4, m_graphics.matrix))
        return;
    std::string made = '/' + m_fonts[size_t(font)]->InstanceName(instance) + " findfont[";
    for (double value : matrix) {
        pdf::AppendReal(made, value, 4);
        made += ' ';
    }
    made += "0 0]makefont def\n";
    auto found = m_selectors.find(made);
    if (found == m_selectors.end()) {
        std::string name = "f";
        pdf::AppendInt(name, long(m_selectors.size() + 1));
        m_selectorDefinitions += '/' + name + made;
        found = m_selectors.emplace(std::move(made), std::move(name)).first;
    }
    m_body += found->second;
    m_body += " U\n";
    m_graphics.font = font;
    m_graphics.instance = instance;
    std::copy(matrix, matrix + 4, m_graphics.matrix);
}

// The run's glyphs as strings of one-byte codes: each piece in one instance of one face,
// moved where the interpreter's pen would otherwise stray from the run's placing.
void CPsWriter::ShowGlyphs(const CSheet& sheet, const CSheetItem& item) {
    if (item.glyphCount == 0)
        return;
    bool positioned = false;
    double pen = 0;  // where the interpreter has the pen, device units across
    double rise = 0; // the baseline shift of the face the pen is on
    int font = -1, instance = -1;
    uint32_t faceIndex = UINT32_MAX;
    const CSheetFace* face = nullptr;
    ps::CFont* psFont = nullptr;
    bool open = false;
    auto finish = [&] {
        if (!open)
            return;
        ps::AppendString(m_body, m_run);
        m_body += face->syntheticBold ? "B\n" : "S\n";
        open = false;
    };
    auto moveTo = [&](double x, double shift) {
        const double y = item.baseline + shift;
        if (m_lineSet && x == m_lineX) {
            AppendY(y);
            m_body += " Y\n";
        } else {
            pdf::AppendReal(m_body, x, POSITION_DECIMALS);
            m_body += ' ';
            AppendY(y);
            m_body += " M\n";
            m_lineX = x;
            m_lineSet = true;
        }
        pen = x;
        rise = shift;
    };
    sheet.ForEachGlyph(item, [&](const CSheetGlyph& glyph) {
        if (glyph.face != faceIndex) {
            int index = -1;
            ps::CFont* next = FontFor(sheet.faces[glyph.face], &index);
            if (!next)
                return; // a face that cannot be embedded: its glyph is left out
            finish();
            faceIndex = glyph.face;
            face = &sheet.faces[glyph.face];
            psFont = next;
            font = index;
            instance = -1;
        }
        const ps::CFont::CCode code = psFont->Use(glyph.glyph, glyph.character);
        if (code.instance != instance) {
            finish();
            instance = code.instance;
            SetColour(item.colour);
            SetFont(font, instance, *face);
        }
        if (!positioned || face->baselineShift != rise) {
            finish();
            moveTo(positioned ? pen : glyph.x, face->baselineShift);
            positioned = true;
        }
        const double drift = glyph.x - pen;
        if (std::abs(drift) > DRIFT_LIMIT) {
            const double adjust = std::round(drift * 1000) / 1000;
            if (adjust != 0) {
                finish();
                pdf::AppendReal(m_body, adjust, POSITION_DECIMALS);
                m_body += " R\n";
                pen += adjust;
            }
        }
        if (!open) {
            if (face->syntheticBold) {
                pdf::AppendReal(m_body, face->scaleY * EMBOLDEN_PER_EM, POSITION_DECIMALS);
                m_body += ' ';
            }
            m_run.clear();
            open = true;
        }
        m_run += char(code.code);
        pen += psFont->Advance(glyph.glyph) * face->scaleX;
    });
    finish();
}

// The missing-glyph boxes, and the glyphs of a cluster drawn as outlines. Each outline is
// a glyph of the document's font of outlines, drawn where it occurs: a text where one
// accented letter recurs would otherwise hold its path once per occurrence. As a glyph it
// is filled as the interpreter fills glyphs (a plain fill of a small shape comes out
// bolder on most devices) and cached.
void CPsWriter::DrawMissingGlyphs(const CSheet& sheet, const CSheetItem& item) {
    const bool boxes = item.missingCount > 0 && item.outline >= 0;
    if (!boxes && item.outlinedCount == 0)
        return;
    SetColour(item.colour);
    auto draw = [&](int outline, double x, double y) {
        const std::string& name = OutlineGlyph(sheet, outline);
        if (name.empty())
            return;
        pdf::AppendReal(m_body, x, POSITION_DECIMALS);
        m_body += ' ';
        AppendY(y);
        m_body += '/';
        m_body += name;
        m_body += " O\n";
    };
    sheet.ForEachOutlineDrawn(item, boxes, draw);
}

// The name of the glyph that fills the sheet's outline; empty for an outline with nothing
// to fill. Sheets of one document share the glyphs of their equal outlines.
const std::string& CPsWriter::OutlineGlyph(const CSheet& sheet, int outline) {
    const size_t index = size_t(outline);
    if (m_sheetOutlines.size() < sheet.outlines.size())
        m_sheetOutlines.resize(sheet.outlines.size(), nullptr);
    if (m_sheetOutlines[index])
        return *m_sheetOutlines[index];
    const std::vector<COutlineStep>& steps = sheet.outlines[index];
    static const std::string none;
    if (steps.empty())
        return none;
    m_path.clear();
    // The control points hold the curves, so their extent holds the path; a unit around
    // it keeps rounding inside.
    double left = steps[0].x[0], right = left, bottom = -steps[0].y[0], top = bottom;
    for (const COutlineStep& step : steps) {
        if (step.kind == COutlineStep::Kind::Move && &step != &steps.front())
            m_path += "h ";
        const int points = step.kind == COutlineStep::Kind::Cubic ? 3 : 1;
        for (int i = 0; i < points; ++i) {
            pdf::AppendReal(m_path, step.x[i], POSITION_DECIMALS);
            m_path += ' ';
            pdf::AppendReal(m_path, -step.y[i], POSITION_DECIMALS);
            m_path += ' ';
            left = std::min(left, step.x[i]);
            right = std::max(right, step.x[i]);
            bottom = std::min(bottom, -step.y[i]);
            top = std::max(top, -step.y[i]);
        }
        m_path += step.kind == COutlineStep::Kind::Move   ? "m\n"
                  : step.kind == COutlineStep::Kind::Line ? "l\n"
                                                          : "c\n";
    }
    auto found = m_outlineGlyphs.find(m_path);
    if (found == m_outlineGlyphs.end()) {
        std::string name = "o";
        pdf::AppendInt(name, long(m_outlineGlyphs.size() + 1));
        const long box[4] = {std::lround(std::floor(left)) - 1, std::lround(std::floor(bottom)) - 1,
                             std::lround(std::ceil(right)) + 1, std::lround(std::ceil(top)) + 1};
        if (m_outlineGlyphs.empty())
            std::copy(box, box + 4, m_outlineBox);
        m_outlineBox[0] = std::min(m_outlineBox[0], box[0]);
        m_outlineBox[1] = std::min(m_outlineBox[1], box[1]);
        m_outlineBox[2] = std::max(m_outlineBox[2], box[2]);
        m_outlineBox[3] = std::max(m_outlineBox[3], box[3]);
        m_outlineProcedures += '/' + name + "{0 0";
        for (long v : box) {
            m_outlineProcedures += ' ';
            pdf::AppendInt(m_outlineProcedures, v);
        }
        m_outlineProcedures += " setcachedevice\n" + m_path + "h f}def\n";
        found = m_outlineGlyphs.emplace(m_path, std::move(name)).first;
    }
    m_sheetOutlines[index] = &found->second;
    return found->second;
}

// The font of the outlines drawn, in device units, and O, which draws one of its glyphs
// at a point: x y /name O.
std::string CPsWriter::OutlineFont() const {
    if (m_outlineGlyphs.empty())
        return {};
    std::string text = "8 dict begin\n/FontName/QO def\n/FontType 3 "
                       "def\n/FontMatrix[1 0 0 1 0 0]def\n/FontBBox[";
    for (long v : m_outlineBox) {
        pdf::AppendInt(text, v);
        text += ' ';
    }
    text += "]def\n/Encoding 256 array def 0 1 255{Encoding exch/.notdef put}for\n/CharProcs ";
    pdf::AppendInt(text, long(m_outlineGlyphs.size()) + 1);
    text += " dict dup begin\n/.notdef{0 0 setcharwidth}def\n";
    text += m_outlineProcedures;
    text += "end def\n"
            "/BuildGlyph{exch/CharProcs get exch 2 copy known not{pop/.notdef}if get exec}bind "
            "def\n/BuildChar{1 index/Encoding get exch get 1 index/BuildGlyph get exec}bind "
            "def\nFontName currentdict end definefont pop\n";
    std::string font = "%%BeginResource: font QO\n";
    ps::AppendCompressed(font, text);
    font += "%%EndResource\n/QO findfont 1 scalefont/QOF exch def\n"
            "/O{gsave QOF setfont 3 1 roll moveto glyphshow grestore}bind def\n";
    return font;
}

std::string CPsWriter::Header() const {
    std::vector<std::pair<double, double>> media = m_media;
    if (media.empty())
        media.emplace_back(m_page.widthPoints, m_page.heightPoints);
    std::pair<double, double> bounds = media.front();
    for (const auto& [width, height] : media)
        bounds = {std::max(bounds.first, width), std::max(bounds.second, height)};
    char date[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", &local);
    std::string text = "%!PS-Adobe-3.0\n%%Creator: ";
    text += CREATOR;
    text += "\n%%Title: " + DscText(NameAsPlainUtf8(m_title));
    text += "\n%%CreationDate: ";
    text += date;
    text += "\n%%Pages: ";
    pdf::AppendInt(text, m_pages);
    text += "\n%%BoundingBox: 0 0 " + MediumSize(bounds);
    for (size_t i = 0; i < media.size(); ++i) {
        text += i == 0 ? "\n%%DocumentMedia: " : "\n%%+ ";
        text += MediumName(i) + ' ' + MediumSize(media[i]) + " 0 () ()";
    }
    text += "\n%%Orientation: Portrait";
    text += "\n%%LanguageLevel: 2\n%%DocumentData: Clean7Bit\n%%EndComments\n";
    if (media.size() > 1)
        text += "%%BeginDefaults\n%%PageMedia: " + MediumName(0) + "\n%%EndDefaults\n";
    text += PROLOGUE;
    text += "%%BeginSetup\n";
    AppendPageSize(text, media.front());
    return text;
}

int16_t CPsWriter::Pass(const std::string& bytes) {
    int16_t written =
        m_sink->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return written < 0 ? written : 1;
}

// The header, the prologue and the fonts, then the sheets kept so far and the trailer.
int16_t CPsWriter::Finish() {
    if (m_error)
        return m_error;
    std::string text = Header();
    for (const auto& font : m_fonts) {
        if (!font->Write(&text))
            return SP_ERROR;
    }
    text += m_selectorDefinitions;
    text += OutlineFont();
    text += "%%EndSetup\n";
    int16_t passed = Pass(text);
    if (passed < 0)
        return passed;
    if (std::fflush(m_sheets) != 0 || std::fseek(m_sheets, 0, SEEK_SET) != 0)
        return WriteFailure();
    std::string chunk(COPY_CHUNK, '\0');
    for (;;) {
        const size_t got = std::fread(chunk.data(), 1, chunk.size(), m_sheets);
        if (got > 0) {
            passed = m_sink->Write(reinterpret_cast<const unsigned char*>(chunk.data()), got);
            if (passed < 0)
                return passed;
        }
        if (got < chunk.size()) {
            if (std::ferror(m_sheets))
                return SP_ERROR;
            break;
        }
    }
    passed = Pass("%%Trailer\n%%EOF\n");
    if (passed < 0)
        return passed;
    const int16_t flushed = m_sink->Flush();
    return flushed < 0 ? flushed : 1;
}
