// One logical page of a print job: the output lines it holds, read from the job's file.
#pragma once

#include "engine/OwningList.h"
#include "engine/PrintLine.h"
#include "platform/core/WinTypes.h"

#include <cstdint>

class CPrintJob;

class CPrintPage {
public:
    // Results of Fill.
    static constexpr int16_t NoLines = 0;  // end of file: the page received no line
    static constexpr int16_t PageMade = 3; // the page holds at least one line
    // The page is not finished: Fill has read as much of the file as one step may (form
    // feeds at its top, or the lines of a huge page) and the next Fill goes on with it.
    static constexpr int16_t Unfinished = 4;

    // Bytes of the file one Fill reads at most, besides the line it is reading when the
    // amount is reached, so that one step never holds the window for long.
    static constexpr int64_t InputPerFill = 256 * 1024;

    explicit CPrintPage(CPrintJob* job) : m_job(job) {}
    CPrintPage(const CPrintPage&) = delete;
    CPrintPage& operator=(const CPrintPage&) = delete;
    virtual ~CPrintPage() = default;

    // Reads the job's next lines, up to LinesPerPage of them or to a form feed; after
    // Unfinished, goes on with the same page.
    int16_t Fill();
    // Draws the page into the sheet's cell whose first line starts at (x, y): its frame,
    // its heading and its lines, each behind its line-number label.
    void Draw(int16_t x, int16_t y);
    // Hands the lines of a page that is done with to spare, for Fill to read into again.
    void KeepLines(CLineList& spare);

    CPrintJob* m_job;      // not owned
    uint32_t m_number = 0; // page number from 1, set by Fill
    CLineList m_lines;     // at most LinesPerPage lines
    bool m_unfinished = false;
};

class CPageList : public COwningList<CPrintPage> {};
