#include "engine/PrintPage.h"

#include "engine/PrintDevice.h"
#include "engine/PrintJob.h"
#include "platform/core/FormatText.h"
#include "platform/core/OemToAnsi.h"
#include "platform/core/Unicode.h"
#include "platform/print/Gdi.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <locale.h>
#include <memory>
#include <string>
#include <time.h>

namespace {

constexpr UINT kTextFormat = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
constexpr COLORREF kBlack = 0;

// The heading's time in local time, with English day and month names whatever the
// user's locale: those of the C locale. Every page of a job shows the same time, so the
// text is kept for the time and time zone it was made for: the zone's rules (a file read
// by tzset) are looked at once for them, not once a page.
std::string HeadingTime(std::time_t time) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    struct CMade {
        bool valid = false;
        std::time_t time = 0;
        std::string zone; // TZ as it was
        std::string text;
    };
    thread_local CMade made;
    const char* zoneValue = std::getenv("TZ");
    std::string zone = zoneValue ? std::string(1, '=') + zoneValue : std::string();
    if (made.valid && made.time == time && made.zone == zone)
        return made.text;
    // localtime_r does not look at TZ again by itself.
    tzset();
    struct tm local {};
    if (!localtime_r(&time, &local))
        return {};
    char text[128];
    const char* format = "%I:%M %p, %A, %B %d, %Y";
    size_t length = cLocale ? strftime_l(text, sizeof text, format, &local, cLocale)
                            : strftime(text, sizeof text, format, &local);
    made = CMade{true, time, std::move(zone), std::string(text, length)};
    return made.text;
}

bool IsAscii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Text of a UTF-8 file, or a name made plain UTF-8: drawn as ANSI text while it is ASCII,
// which reads the same either way, else as its Unicode characters.
void DrawUtf8(CPrintDevice& device, const std::string& text, RECT* rect, UINT format) {
    if (IsAscii(text)) {
        device.DrawText(text, rect, format);
        return;
    }
    thread_local std::wstring wide;
    Utf8ToWide(text, wide);
    device.DrawText(wide, rect, format);
}

// A line as read, behind its line-number label when lines are numbered. A UTF-8 line
// with characters beyond ASCII is drawn as the characters it was decoded into when it was
// read; any other as its bytes.
void DrawLine(CPrintJob& job, const CPrintLine& text, RECT* rect) {
    CPrintDevice& device = job.m_device;
    const bool decoded = text.m_utf8 && !text.Wide().empty();
    if (!job.m_setup.LineNumbers) {
        if (decoded)
            device.DrawText(text.Wide(), rect, kTextFormat);
        else
            device.DrawText(text.m_text, rect, kTextFormat);
        return;
    }
    // Kept from line to line, so that a labelled line costs no allocation either.
    thread_local std::string labelled;
    thread_local std::wstring wide;
    labelled = job.NumberLabel(text.m_number);
    if (decoded && IsAscii(labelled)) {
        wide.assign(labelled.begin(), labelled.end());
        wide += text.Wide();
        device.DrawText(wide, rect, kTextFormat);
        return;
    }
    labelled += text.m_text;
    if (text.m_utf8)
        DrawUtf8(device, labelled, rect, kTextFormat);
    else
        device.DrawText(labelled, rect, kTextFormat);
}

void DrawFrame(CPrintDevice& device, const RECT& rect) {
    CBrush brush(CreateSolidBrush(kBlack));
    device.FrameRect(&rect, brush.Get());
}

// Selects fonts and remembers the one selected before the first; a font that could not
// be made is not selected.
class CFontSelection {
public:
    explicit CFontSelection(CPrintDevice& device) : m_device(device) {}
    void Select(const CFont& font) {
        if (!font)
            return;
        HFONT before = m_device.SelectObject(font.Get());
        if (!m_selected)
            m_previous = before;
        m_selected = true;
    }
    void Restore() {
        if (m_selected)
            m_device.SelectObject(m_previous);
        m_selected = false;
    }

private:
    CPrintDevice& m_device;
    HFONT m_previous = nullptr;
    bool m_selected = false;
};

// The face and, in colour, the ink of each syntax style. Bold and italic keep the
// columns: every face of the job has the same character width.
struct CStyleLook {
    enum class Face { Normal, Bold, Italic } face;
    COLORREF colour;
};

CStyleLook LookOf(SyntaxStyle style) {
    switch (style) {
    case SyntaxStyle::Keyword:
        return {CStyleLook::Face::Bold, RGB(0, 0, 139)};
    case SyntaxStyle::Type:
        return {CStyleLook::Face::Bold, RGB(0, 92, 92)};
    case SyntaxStyle::Preprocessor:
        return {CStyleLook::Face::Bold, RGB(128, 0, 128)};
    case SyntaxStyle::Comment:
        return {CStyleLook::Face::Italic, RGB(0, 120, 0)};
    case SyntaxStyle::String:
        return {CStyleLook::Face::Normal, RGB(139, 0, 0)};
    case SyntaxStyle::Number:
    case SyntaxStyle::Plain:
        break;
    }
    return {CStyleLook::Face::Normal, kBlack};
}

// Columns the text takes: one a byte for ANSI text, each character's own for UTF-8.
int ColumnsOf(const std::string& text, size_t from, size_t to, bool utf8) {
    if (!utf8)
        return int(to - from);
    int columns = 0;
    size_t i = from;
    while (i < to) {
        const auto lead = BYTE(text[i]);
        BYTE low = 0;
        BYTE high = 0;
        int length = lead < 0x80 ? 1 : Utf8SequenceLength(lead, &low, &high);
        if (length < 1 || i + size_t(length) > to)
            length = 1;
        columns += lead < 0x80 ? 1
                               : CharColumns(DecodeUtf8Sequence(
                                     reinterpret_cast<const BYTE*>(text.data() + i), length));
        i += size_t(length);
    }
    return columns;
}

// A run's edge inside a character of UTF-8 text moves on to the character's end.
size_t CharBoundary(const std::string& text, size_t at, bool utf8) {
    while (utf8 && at < text.size() && (BYTE(text[at]) & 0xC0) == 0x80)
        ++at;
    return std::min(at, text.size());
}

// Whether a UTF-8 line holds a right-to-left character (Hebrew, Arabic and the other
// scripts written so, or a control that starts right-to-left text). Such a line is put in
// display order as a whole, so it cannot be drawn stretch by stretch.
bool HasRightToLeft(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto lead = BYTE(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        BYTE low = 0;
        BYTE high = 0;
        int length = Utf8SequenceLength(lead, &low, &high);
        if (length < 1 || i + size_t(length) > text.size()) {
            ++i;
            continue;
        }
        const char32_t c =
            DecodeUtf8Sequence(reinterpret_cast<const BYTE*>(text.data() + i), length);
        if ((c >= 0x0590 && c <= 0x08FF) || c == 0x200F || c == 0x202B || c == 0x202E ||
            c == 0x2067 || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
            (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF))
            return true;
        i += size_t(length);
    }
    return false;
}

// A line with syntax styles: its label plain, then each stretch in its style's face.
void DrawStyled(CPrintJob& job, const CPrintLine& text, const RECT& line, CFontSelection& fonts) {
    CPrintDevice& device = job.m_device;
    const bool colour = job.m_setup.HighlightColour;
    const std::string label = job.NumberLabel(text.m_number);
    RECT rect = line;
    if (!label.empty())
        device.DrawText(label, &rect, kTextFormat);
    int column = int(label.size());

    // Plain stretches between the runs, and the runs, each on its own columns.
    auto drawPart = [&](size_t from, size_t to, SyntaxStyle style) {
        if (to <= from)
            return;
        const CStyleLook look = LookOf(style);
        fonts.Select(look.face == CStyleLook::Face::Bold     ? job.m_boldFont
                     : look.face == CStyleLook::Face::Italic ? job.m_italicFont
                                                             : job.m_font);
        if (colour)
            device.SetTextColor(look.colour);
        rect.left = int16_t(line.left + column * job.m_charWidth);
        const std::string part = text.m_text.substr(from, to - from);
        if (text.m_utf8)
            DrawUtf8(device, part, &rect, kTextFormat);
        else
            device.DrawText(part, &rect, kTextFormat);
        column += ColumnsOf(text.m_text, from, to, text.m_utf8);
    };
    size_t at = 0;
    for (const CStyleRun& run : text.m_runs) {
        const size_t start =
            CharBoundary(text.m_text, std::max<size_t>(run.start, at), text.m_utf8);
        const size_t end = CharBoundary(text.m_text, size_t(run.start) + run.length, text.m_utf8);
        drawPart(at, start, SyntaxStyle::Plain);
        drawPart(start, end, run.style);
        at = std::max(at, end);
    }
    drawPart(at, text.m_text.size(), SyntaxStyle::Plain);
    fonts.Select(job.m_font);
    if (colour)
        device.SetTextColor(kBlack);
}

} // namespace

int16_t CPrintPage::Fill() {
    CPrintJob& job = *m_job;
    const CPrintSetup& setup = job.m_setup;
    if (!m_unfinished) {
        m_number = job.m_nextPage;
        m_lines.DeleteAll();
    }
    m_unfinished = false;
    const int64_t limit = job.m_file.Position() + InputPerFill;
    int16_t result = CPrintLine::EndOfFile;
    auto count = int16_t(m_lines.GetCount());
    while (count < setup.LinesPerPage) {
        if (job.m_file.Position() >= limit) {
            m_unfinished = true;
            return Unfinished;
        }
        std::unique_ptr<CPrintLine> line = job.m_spareLines.RemoveTail();
        if (!line)
            line = std::make_unique<CPrintLine>();
        if (setup.HexDump)
            result = line->ReadHex(job.m_file, job.m_nextLine);
        else
            result = line->ReadText(job.m_file, job.m_reader, job.m_nextLine, setup.CharsPerLine,
                                    setup.TabSize);
        if (result == CPrintLine::LineFull || result == CPrintLine::LineEnded) {
            if (result == CPrintLine::LineEnded)
                ++job.m_nextLine;
            // After wrapping, so that columns count the file's bytes. The characters of a
            // UTF-8 file are known: they are never translated.
            if (setup.XlateOemToAnsi && !line->m_utf8)
                OemToAnsiBuff(line->m_text.data(), line->m_text.data(), line->m_text.size());
            if (job.m_styler)
                job.m_styler->AddLine(*line, result == CPrintLine::LineEnded);
            m_lines.AddTail(std::move(line));
            ++count;
            continue;
        }
        // Form feeds at the top of a page never make an empty page.
        if (result == CPrintLine::FormFeed && count == 0)
            continue;
        break;
    }
    return count > 0 ? PageMade : result;
}

void CPrintPage::KeepLines(CLineList& spare) {
    // A line that once held a huge source line would keep its room for good.
    constexpr size_t kMostKept = 4096;
    while (std::unique_ptr<CPrintLine> line = m_lines.RemoveHead()) {
        if (line->m_text.capacity() <= kMostKept && line->m_wideRoom.capacity() <= kMostKept)
            spare.AddTail(std::move(line));
    }
}

void CPrintPage::Draw(int16_t x, int16_t y) {
    CPrintJob& job = *m_job;
    const CPrintSetup& setup = job.m_setup;
    CPrintDevice& device = job.m_device;

    RECT line;
    SetRect(&line, x, y, int16_t(x + job.m_textWidth), int16_t(y + job.m_lineHeight));

    if (setup.FramePage) {
        // The whole cell, heading included, whatever number of lines this page holds.
        RECT frame;
        SetRect(&frame, x, y, int16_t(x + job.m_textWidth),
                int16_t(y + job.m_linesPerCell * job.m_lineHeight));
        InflateRect(&frame, int16_t(job.m_gutterX / 4), int16_t(job.m_gutterY / 4));
        DrawFrame(device, frame);
    }

    CFontSelection fonts(device);
    if (setup.Header) {
        fonts.Select(job.m_boldFont);
        DrawUtf8(device, NameAsPlainUtf8(job.m_fileName), &line, kTextFormat);
        device.DrawText(HeadingTime(job.m_time), &line, kTextFormat | DT_CENTER);
        device.DrawText(FormatText("Page %u", unsigned(m_number)), &line, kTextFormat | DT_RIGHT);
        if (setup.FrameHeader) {
            RECT frame = line;
            InflateRect(&frame, 2, 2);
            DrawFrame(device, frame);
        }
        OffsetRect(&line, 0, int16_t(2 * job.m_lineHeight));
    }
    fonts.Select(job.m_font);

    for (const auto& text : m_lines) {
        // A right-to-left line is reordered as a whole: drawn in stretches, each would be
        // reordered on its own and its characters would leave their plain places.
        if (!text->m_runs.empty() && !(text->m_utf8 && HasRightToLeft(text->m_text)))
            DrawStyled(job, *text, line, fonts);
        else
            DrawLine(job, *text, &line);
        OffsetRect(&line, 0, job.m_lineHeight);
    }
    fonts.Restore();
}
