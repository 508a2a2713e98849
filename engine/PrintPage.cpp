#include "engine/PrintPage.h"

#include "engine/PrintJob.h"
#include "platform/OemToAnsi.h"

#include <memory>

int16_t CPrintPage::Fill() {
    CPrintJob& job = *m_job;
    const CPrintSetup& setup = job.m_setup;
    m_number = job.m_nextPage;
    m_lines.DeleteAll();
    int16_t result = CPrintLine::EndOfFile;
    int16_t count = 0;
    while (count < setup.LinesPerPage) {
        auto line = std::make_unique<CPrintLine>();
        if (setup.HexDump)
            result = line->ReadHex(job.m_file, job.m_nextLine);
        else
            result = line->ReadText(job.m_file, job.m_nextLine, setup.CharsPerLine, setup.TabSize);
        if (result == CPrintLine::LineFull || result == CPrintLine::LineEnded) {
            if (result == CPrintLine::LineEnded)
                ++job.m_nextLine;
            // After wrapping, so that columns count the file's bytes.
            if (setup.XlateOemToAnsi)
                OemToAnsiBuff(line->m_text.data(), line->m_text.data(), line->m_text.size());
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
