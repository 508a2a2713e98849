#include "engine/PrintJob.h"

#include "platform/core/FormatText.h"
#include "platform/print/Gdi.h"
#include "platform/print/PrinterDriver.h"
#include "settings/Profile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string_view>

#include <sys/stat.h>

namespace {

const char kDefaultNumberFormat[] = "%04d";
// A width or precision beyond this could not show in a label anyway, and a huge one
// would make every label slow to format.
constexpr int kMaxFieldWidth = 255;

// Reads the decimal number at text[i], moving i past it; false when it is greater than
// kMaxFieldWidth.
bool ReadFieldWidth(std::string_view text, size_t& i) {
    int value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i] - '0');
        if (value > kMaxFieldWidth)
            return false;
        ++i;
    }
    return true;
}

// True when format holds exactly one conversion, an integer one (d, i, u, x, X or o with
// flags, width and precision, no "*" and no length modifier), besides any "%%".
bool IsNumberFormat(const std::string& format) {
    // The C library stops at a NUL, so must the check.
    std::string_view text(format.c_str());
    int conversions = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        ++i;
        if (i < text.size() && text[i] == '%')
            continue;
        while (i < text.size() && std::strchr("-+ #0", text[i]))
            ++i;
        if (!ReadFieldWidth(text, i))
            return false;
        if (i < text.size() && text[i] == '.') {
            ++i;
            if (!ReadFieldWidth(text, i))
                return false;
        }
        if (i >= text.size() || !std::strchr("diuxXo", text[i]))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

} // namespace

// Every other field starts from the value given where it is declared.
CPrintJob::CPrintJob() : m_time(std::time(nullptr)) {
    SetNextStep(&CPrintJob::OpenStep);
}

CPrintJob::~CPrintJob() {
    m_file.Close();
    m_font.Reset();
    m_boldFont.Reset();
    m_italicFont.Reset();
    // Deleting the context drops a document still open in it, unfinished.
    m_device.Attach(nullptr);
    m_pages.DeleteAll();
}

void CPrintJob::SetFile(const std::string& path) {
    m_path = path;
    // Only "/" separates folders here; a backslash is an ordinary character of a name.
    size_t separator = path.rfind('/');
    m_fileName = separator == std::string::npos ? path : path.substr(separator + 1);
}

void CPrintJob::SetSetup(const CPrintSetup& setup) {
    m_setup = setup;
}

int16_t CPrintJob::Step() {
    try {
        return (this->*m_step)();
    } catch (const std::bad_alloc&) {
        // Memory ran out: the job ends with its error and its document is dropped. What it
        // holds goes first, so that ending it needs little.
        m_pages.DeleteAll();
        m_unfinishedPage.reset();
        m_error = SP_OUTOFMEMORY;
        m_device.AbortDoc();
        m_status = "error: Out of memory";
        m_reason.clear();
        return 0;
    }
}

void CPrintJob::Cancel() {
    m_cancel = 1;
}

int32_t CPrintJob::GetPercent() const {
    if (m_fileLength <= 0)
        return 0;
    // 64-bit: position times 100 passes 32 bits once the reader is past 21 MB.
    int64_t percent = m_file.Position() * 100 / m_fileLength;
    return int32_t(std::clamp<int64_t>(percent, 0, 100));
}

bool CPrintJob::IsDelivering() const {
    return m_deliverAside && m_step == &CPrintJob::FinishStep && !m_cancel && m_error >= 0 &&
           m_device.IsDeliveringAside();
}

void CPrintJob::ReadFileTime() {
    struct stat status;
    if (stat(m_path.c_str(), &status) == 0)
        m_time = status.st_mtime;
}

std::string CPrintJob::ErrorName(int16_t code) {
    switch (code) {
    case SP_ERROR:
        return "General error";
    case SP_APPABORT:
        return "Application abort";
    case SP_USERABORT:
        return "Print Manager abort";
    case SP_OUTOFDISK:
        return "Out of disk space";
    case SP_OUTOFMEMORY:
        return "Out of memory";
    default:
        return "Unknown error";
    }
}

void CPrintJob::Fail(const std::string& status, const std::string& reason) {
    m_status = status;
    m_reason = reason;
    if (m_error >= 0)
        m_error = SP_ERROR;
    m_pages.DeleteAll();
    m_unfinishedPage.reset();
    m_stepCount = 0;
    m_step = &CPrintJob::FinishStep;
}

void CPrintJob::SetNextStep(StepOperation next) {
    m_stepCount = 0;
    if (m_cancel) {
        m_step = &CPrintJob::FinishStep;
        m_status = "Canceled";
        return;
    }
    m_step = next;
}

int16_t CPrintJob::OpenStep() {
    // A printer on a print server is asked for its defaults in the background first; the
    // job waits for the answer a step at a time, so that the window keeps answering.
    CPrinterInfo& printer = m_setup.Printer;
    if (!printer.DevMode && !IsPrinterReady(printer.Driver.c_str(), printer.Name.c_str())) {
        if (!m_cancel)
            return 1;
        m_status = "Canceled";
        return 0;
    }
    // The stream takes regular files only, so a FIFO or a device cannot block the program.
    auto mode = m_setup.HexDump ? CFileStream::Mode::Binary : CFileStream::Mode::Text;
    if (!m_file.Open(m_path, mode)) {
        m_status = "File open failed";
        m_reason = m_file.FailureReason();
        return 0;
    }
    m_fileLength = m_file.Length();
    if (m_setup.UseFileTime)
        ReadFileTime();
    if (!printer.DevMode && printer.GetDeviceMode() != 1) {
        m_status = "Printer open failed";
        m_reason = GetPrintFailureReason();
        return 0;
    }
    if (!printer.CreatePrinterDC(m_device)) {
        m_status = "Get printer DC failed";
        m_reason = GetPrintFailureReason();
        return 0;
    }
    if (m_setup.LineNumbers)
        SetNumberFormat(g_appProfile.GetString("Quorvel", "LineNumberFmt", kDefaultNumberFormat));
    else
        m_numberWidth = 0;
    // Before the document starts, so that a setup that cannot be laid out sends nothing.
    if (!ComputeLayout()) {
        m_status = "Page layout does not fit";
        return 0;
    }
    CreateFonts();
    // Without a face every page would come out blank, and be reported printed.
    if (m_device.TextFace(m_font.Get()).empty()) {
        m_status = "No font to print with";
        return 0;
    }
    // The highlighting library is not even looked at for a setup without highlighting.
    if (m_setup.Highlight && !m_setup.HexDump)
        m_styler = std::make_unique<CLineStyler>(m_fileName, m_setup.HighlightLanguage);
    m_device.StartDoc("Quorvel: " + (m_documentName.empty() ? m_fileName : m_documentName));
    m_status = "Starting print job";
    SetNextStep(&CPrintJob::ComposeStep);
    return 1;
}

int16_t CPrintJob::ComposeStep() {
    if (m_stepCount == 0)
        m_pages.DeleteAll();
    std::unique_ptr<CPrintPage> page =
        m_unfinishedPage ? std::move(m_unfinishedPage) : std::make_unique<CPrintPage>(this);
    int16_t fill = page->Fill();
    // A file that cannot be read on is not printed short as if it had ended there.
    if (m_file.Failed()) {
        Fail("error: File read failed", m_file.FailureReason());
        return 1;
    }
    if (fill == CPrintPage::Unfinished) {
        // A cancelled job's pages are never printed: it need not read on to find the end
        // of this one.
        if (!m_cancel) {
            m_unfinishedPage = std::move(page);
            return 1;
        }
        fill = page->m_lines.IsEmpty() ? CPrintPage::NoLines : CPrintPage::PageMade;
    }
    bool endOfCopy = fill == CPrintPage::NoLines;
    if (fill != CPrintPage::NoLines) {
        const uint32_t number = m_nextPage++;
        if (m_pageRanges.Contains(number)) {
            m_pages.AddTail(std::move(page));
            ++m_stepCount;
            if (m_copiesDone == 0)
                ++m_pagesPrinted;
        }
        // Nothing after the last page asked for is printed: no need to read on.
        endOfCopy = m_pageRanges.IsPastEnd(number);
    }
    m_status = FormatText("Printed pages 1 - %u", unsigned(m_nextPage - 1));
    // The next copy starts on a sheet of its own.
    const bool nextCopy = endOfCopy && !m_cancel && m_copiesDone + 1 < m_copies && StartNextCopy();
    m_lastFill = endOfCopy && !nextCopy ? CPrintPage::NoLines : CPrintPage::PageMade;
    if (m_stepCount < m_cellsPerSheet && m_lastFill != CPrintPage::NoLines && !nextCopy)
        return 1;
    if (!m_pages.IsEmpty())
        SetNextStep(&CPrintJob::RenderStep);
    else
        SetNextStep(m_lastFill == CPrintPage::NoLines ? &CPrintJob::FinishStep
                                                      : &CPrintJob::ComposeStep);
    return 1;
}

int16_t CPrintJob::RenderStep() {
    if (m_stepCount == 0) {
        // A printer that has not taken the last sheets yet is waited for step by step.
        if (m_device.IsBusy()) {
            if (m_cancel)
                SetNextStep(&CPrintJob::FinishStep);
            return 1;
        }
        m_device.StartPage();
    }
    const int16_t k = m_stepCount;
    const int16_t pagesWide = m_setup.PagesWide;
    const int16_t x = int16_t(k % pagesWide * m_pitchX + m_marginX + m_offsetX);
    const int16_t y = int16_t(k / pagesWide * m_pitchY + m_marginY + m_offsetY);
    if (std::unique_ptr<CPrintPage> page = m_pages.RemoveHead()) {
        // A source line that goes on beyond this sheet is styled as far as it is read.
        if (m_styler)
            m_styler->Flush();
        page->Draw(x, y);
        page->KeepLines(m_spareLines);
    }
    ++m_stepCount;
    if (!m_pages.IsEmpty())
        return 1;
    int16_t ended = m_device.EndPage();
    m_error = ended < 0 ? ended : 0;
    StepOperation next =
        m_lastFill != CPrintPage::NoLines ? &CPrintJob::ComposeStep : &CPrintJob::FinishStep;
    if (m_error < 0) {
        m_status = "error: " + ErrorName(m_error);
        m_reason = GetPrintFailureReason();
        next = &CPrintJob::FinishStep;
    }
    SetNextStep(next);
    return 1;
}

int16_t CPrintJob::FinishStep() {
    if (m_cancel)
        m_error = SP_USERABORT;
    if (m_error < 0) {
        m_device.AbortDoc();
        return 0;
    }
    // The printer may still be delivering the document: come back for the result.
    int16_t ended = m_device.EndDocWithoutWaiting();
    if (ended == 0 && !m_deliverAside && m_device.IsDeliveringAside())
        ended = m_device.EndDoc();
    if (ended == 0) {
        // Read to its end: nothing of the file is needed while the job waits.
        m_file.Close();
        return 1;
    }
    m_error = ended < 0 ? ended : 0;
    if (m_error < 0) {
        m_status = "error: " + ErrorName(m_error);
        m_reason = GetPrintFailureReason();
        // Delivered aside, the document may fail while the next job runs: its reason is
        // this job's, not the next one's.
        ClearPrintFailure();
        return 0;
    }
    // With pages chosen, the count is of those printed; else of the file's pages.
    const uint32_t pages = m_pageRanges.IsEmpty() ? m_nextPage - 1 : m_pagesPrinted;
    m_status = FormatText("Completed (%u pages)", unsigned(pages));
    m_outputFile = m_device.DocumentFile();
    return 0;
}

BOOL CPrintJob::StartNextCopy() {
    if (!m_file.Seek(0))
        return FALSE;
    ++m_copiesDone;
    m_reader = CTextReader();
    m_nextPage = 1;
    m_nextLine = 1;
    m_lastNumber = 0;
    return TRUE;
}

BOOL CPrintJob::SetNumberFormat(const std::string& fromProfile) {
    BOOL accepted = IsNumberFormat(fromProfile) ? TRUE : FALSE;
    m_numberFormat = accepted ? fromProfile : kDefaultNumberFormat;
    size_t width = FormatText(m_numberFormat.c_str(), 9999).size() + 2;
    m_numberWidth = UINT(width < FormatTextLimit ? width : FormatTextLimit);
    return accepted;
}

std::string CPrintJob::NumberLabel(UINT number) {
    if (!m_setup.LineNumbers)
        return {};
    if (number == m_lastNumber)
        return std::string(m_numberWidth < FormatTextLimit ? m_numberWidth : FormatTextLimit, ' ');
    // The format may have been set without SetNumberFormat; it is checked where it is used.
    const char* format =
        IsNumberFormat(m_numberFormat) ? m_numberFormat.c_str() : kDefaultNumberFormat;
    std::string label = FormatText(format, int(number % 10000));
    int wanted = int(m_numberWidth) - 2;
    if (int(label.size()) < wanted)
        label.insert(0, size_t(wanted) - label.size(), ' ');
    label += ": ";
    if (label.size() > FormatTextLimit)
        label.resize(FormatTextLimit);
    m_lastNumber = number;
    return label;
}
