// One logical page of a print job: the output lines it holds, read from the job's file.
#pragma once

#include "engine/OwningList.h"
#include "engine/PrintLine.h"
#include "platform/core/WinTypes.h"

class CPrintJob;

class CPrintPage {
public:
    // Results of Fill.
    static constexpr int16_t NoLines = 0;  // end of file: the page received no line
    static constexpr int16_t PageMade = 3; // the page holds at least one line

    explicit CPrintPage(CPrintJob* job) : m_job(job) {}
    CPrintPage(const CPrintPage&) = delete;
    CPrintPage& operator=(const CPrintPage&) = delete;
    virtual ~CPrintPage() = default;

    // Reads the job's next lines, up to LinesPerPage of them or to a form feed.
    int16_t Fill();
    // Draws the page into the sheet's cell whose first line starts at (x, y): its frame,
    // its heading and its lines, each behind its line-number label.
    void Draw(int16_t x, int16_t y);

    CPrintJob* m_job;  // not owned
    UINT m_number = 0; // page number from 1, set by Fill
    CLineList m_lines; // at most LinesPerPage lines
};

class CPageList : public COwningList<CPrintPage> {};
