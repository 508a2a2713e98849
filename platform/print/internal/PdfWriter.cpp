#include "platform/print/internal/PdfWriter.h"

#include "platform/core/Unicode.h"
#include "platform/print/Gdi.h"
#include "platform/print/internal/PrinterFonts.h"

#include <cstdlib>
#include <ctime>

namespace {

constexpr const char* CREATOR = "Quorvel";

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

// The sheet's top edge in device units from its bottom: the sheet in points need not be
// a whole number of device units high.
double SheetTop(const CPageGeometry& page) {
    return page.heightPoints * page.resolution / 72.0;
}

bool SameSize(const CPageGeometry& a, const CPageGeometry& b) {
    return a.widthPoints == b.widthPoints && a.heightPoints == b.heightPoints;
}

void AppendMediaBox(std::string& text, const CPageGeometry& page) {
    text += "/MediaBox[0 0 ";
    pdf::AppendSheetSize(text, page.widthPoints, page.heightPoints);
    text += ']';
}

} // namespace

CPdfWriter::CPdfWriter(const CPageGeometry& page, COutputSink* sink)
    : m_page(page), m_documentPage(page), m_out(sink), m_sheetContent(SheetTop(page), this),
      m_deflate(std::make_unique<pdf::CDeflateQueue>(0)) {}

void CPdfWriter::Begin(const std::string& title) {
    m_deflate->Clear();
    m_subsets.Forget();
    m_title = title;
    m_out.Reset();
    // Binary bytes in the comment tell transfer programs that the file is not text.
    // 1.6: OpenType fonts with CFF outlines may be embedded as they are.
    m_out.Append("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n");
    m_pagesObject = m_out.Reserve();
    m_prologues.clear();
    m_queuedSheets.clear();
    PrologueFor(m_page.resolution);
    m_documentPage = m_page;
    m_pageObjects.clear();
    m_fonts.clear();
    m_sheetContent.ForgetFonts();
    m_formNames.clear();
    m_formObjects.clear();
}

// What every sheet's content starts with, once for the document (or once for each
// resolution its jobs print at): device units, from the sheet's bottom left, in which a
// reader places everything.
int CPdfWriter::PrologueFor(int16_t resolution) {
    for (const auto& [known, object] : m_prologues)
        if (known == resolution)
            return object;
    const int object = m_out.Reserve();
    const double scale = 72.0 / resolution;
    std::string prologue;
    pdf::AppendReal(prologue, scale, 6);
    prologue += " 0 0 ";
    pdf::AppendReal(prologue, scale, 6);
    prologue += " 0 0 cm\n";
    m_out.WriteStream(object, "", prologue);
    m_prologues.emplace_back(resolution, object);
    return object;
}

void CPdfWriter::SetPage(const CPageGeometry& page) {
    if (SheetTop(page) != SheetTop(m_page))
        m_sheetContent = pdf::CContent(SheetTop(page), this);
    m_page = page;
}

int16_t CPdfWriter::WriteSheet(const CSheet& sheet) {
    // The page tree gives every page the first sheet's size; a page of another size says
    // its own.
    if (m_pageObjects.empty() && m_queuedSheets.empty())
        m_documentPage = m_page;
    const CQueuedSheet queued{m_page, PrologueFor(m_page.resolution)};
    m_sheetContent.Write(sheet, &m_content);
    // A sheet's objects are numbered when it is written, and a form when a sheet first
    // uses it: sheets are written at fixed points (the first as the second comes, then
    // each as the queue fills), never as soon as a worker is done, so that the same
    // document is the same file whatever the timing and the number of cores.
    if (m_queuedSheets.size() + m_pageObjects.size() == 1) {
        while (!m_queuedSheets.empty())
            if (int16_t written = WriteOldest(); written < 0)
                return written;
        if (!m_workersStarted) {
            m_workersStarted = true;
            if (unsigned workers = pdf::CDeflateQueue::WorkersForThisProcess())
                m_deflate = std::make_unique<pdf::CDeflateQueue>(workers);
        }
    }
    while (m_queuedSheets.size() >= pdf::CDeflateQueue::MOST_QUEUED)
        if (int16_t written = WriteOldest(); written < 0)
            return written;
    m_subsets.SheetWritten(m_fonts);
    m_queuedSheets.push_back(queued);
    m_deflate->Push(m_content);
    return m_out.Error() ? m_out.Error() : 1;
}

int16_t CPdfWriter::WriteOldest() {
    if (!m_deflate->TakeOldest(&m_compressed))
        return SP_OUTOFMEMORY;
    const CQueuedSheet sheet = m_queuedSheets.front();
    m_queuedSheets.pop_front();
    const int contents = m_out.Reserve();
    m_out.WriteStream(contents, "/Filter/FlateDecode", m_compressed);
    const int page = m_out.Reserve();
    std::string object = "<</Type/Page/Parent ";
    pdf::AppendInt(object, m_pagesObject);
    object += " 0 R";
    if (!SameSize(sheet.page, m_documentPage))
        AppendMediaBox(object, sheet.page);
    object += "/Contents[";
    pdf::AppendInt(object, sheet.prologue);
    object += " 0 R ";
    pdf::AppendInt(object, contents);
    object += " 0 R]>>";
    m_out.WriteObject(page, object);
    m_pageObjects.push_back(page);
    // Each sheet is stored as it is written, so that a full disk shows near the sheet that
    // meets it.
    m_out.Flush();
    return m_out.Error() ? m_out.Error() : 1;
}

// The fonts, the page tree, the catalog and the document information, then the
// cross-reference stream.
int16_t CPdfWriter::Finish() {
    while (!m_deflate->Empty())
        if (int16_t written = WriteOldest(); written < 0)
            return written;
    std::string text = "<</Type/Pages";
    AppendMediaBox(text, m_documentPage);
    text += "/Resources<</Font<<";
    std::vector<int> fontObjects;
    for (const auto& font : m_fonts) {
        fontObjects.push_back(m_out.Reserve());
        text += '/';
        text += font->Name();
        text += ' ';
        pdf::AppendInt(text, fontObjects.back());
        text += " 0 R";
    }
    text += '>';
    text += '>';
    if (!m_formObjects.empty()) {
        text += "/XObject<<";
        for (size_t i = 0; i < m_formObjects.size(); ++i) {
            text += "/X";
            pdf::AppendInt(text, long(i + 1));
            text += ' ';
            pdf::AppendInt(text, m_formObjects[i]);
            text += " 0 R";
        }
        text += ">>";
    }
    text += ">>/Count ";
    pdf::AppendInt(text, long(m_pageObjects.size()));
    text += "/Kids[";
    for (size_t i = 0; i < m_pageObjects.size(); ++i) {
        pdf::AppendInt(text, m_pageObjects[i]);
        text += i + 1 < m_pageObjects.size() ? " 0 R " : " 0 R";
    }
    text += "]>>";
    m_out.WriteObject(m_pagesObject, text);

    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (!m_fonts[i]->Write(m_out, fontObjects[i], &m_subsets))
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
    m_subsets.End();
    return m_out.Error() ? m_out.Error() : 1;
}

void CPdfWriter::Drop() {
    m_deflate->Clear();
    m_subsets.Forget();
    m_queuedSheets.clear();
    m_out.Reset();
    m_content.clear();
    m_fonts.clear();
    m_sheetContent.ForgetFonts();
    m_pageObjects.clear();
    m_formNames.clear();
    m_formObjects.clear();
}

// Written as it is first used, in the thread that draws the sheets, like the sheets'
// own streams; named in the resources every page inherits.
std::string CPdfWriter::FormFor(const std::string& path, double left, double bottom, double right,
                                double top) {
    if (auto found = m_formNames.find(path); found != m_formNames.end())
        return found->second;
    std::string entries = "/Type/XObject/Subtype/Form/BBox[";
    pdf::AppendReal(entries, left, 3);
    entries += ' ';
    pdf::AppendReal(entries, bottom, 3);
    entries += ' ';
    pdf::AppendReal(entries, right, 3);
    entries += ' ';
    pdf::AppendReal(entries, top, 3);
    entries += ']';
    const int object = m_out.Reserve();
    if (m_out.Deflater().Compress(path, &m_compressed)) {
        entries += "/Filter/FlateDecode";
        m_out.WriteStream(object, entries, m_compressed);
    } else {
        m_out.WriteStream(object, entries, path);
    }
    m_formObjects.push_back(object);
    std::string name = "X" + std::to_string(m_formObjects.size());
    m_formNames.emplace(path, name);
    return name;
}

pdf::CFont* CPdfWriter::FontFor(const CSheetFace& face) {
    for (const auto& font : m_fonts) {
        if (font->Face()->Index() == face.index && font->Face()->File() == face.file)
            return font.get();
    }
    CFontFace* opened = CFontFace::Open(face.file, face.index);
    if (!opened || !opened->IsSfnt())
        return nullptr;
    m_fonts.push_back(
        std::make_unique<pdf::CFont>(opened, "F" + std::to_string(m_fonts.size() + 1)));
    return m_fonts.back().get();
}
