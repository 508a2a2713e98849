// The print job of one queued file with its own copy of the print setup: a small step
// machine that opens the file and the printer, composes a sheet's worth of logical pages,
// draws them into the sheet's cells and ends the document, one bounded step per call.
#pragma once

#include "engine/LineStyler.h"
#include "engine/PageRanges.h"
#include "engine/PrintDevice.h"
#include "engine/PrintPage.h"
#include "platform/core/FileStream.h"
#include "platform/core/WinTypes.h"
#include "settings/PrintSetup.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

class CPrintJob {
public:
    CPrintJob();
    CPrintJob(const CPrintJob&) = delete;
    CPrintJob& operator=(const CPrintJob&) = delete;
    // Closes the file and releases the fonts, the device and the pages; an open document
    // is neither ended nor aborted.
    virtual ~CPrintJob();

    // The path as queued; the file name is what follows its last slash.
    void SetFile(const std::string& path);
    // How the queue lists the job: the path as queued.
    virtual const std::string& DisplayName() const { return m_path; }
    // A copy of the setup, without its device-mode block.
    void SetSetup(const CPrintSetup& setup);
    // Runs the next step: nonzero while there is more to do, 0 when the job has finished
    // and m_status holds its final text.
    int16_t Step();
    // The job goes to its end at its next change of phase and aborts the document.
    void Cancel();
    // How far composition has read the file, 0 to 100.
    int32_t GetPercent() const;
    // With m_deliverAside, the job has ended its document and waits only for its
    // delivery, which goes on without its steps (a file being made durable and named):
    // the next job may run meanwhile. Step gives the result once it is known, and the
    // final status only then.
    bool IsDelivering() const;

    // Sets the cell geometry from the device and the setup; FALSE when the setup gives
    // no usable layout on this device (nothing may then be drawn).
    BOOL ComputeLayout();
    // The text font and the bold heading font for the layout.
    BOOL CreateFonts();
    // m_time = the file's last-write time, when its status can be read.
    void ReadFileTime();
    static std::string ErrorName(int16_t code);

    // Takes the line-number format read from the profile. It is applied with one integer
    // argument, so only a format of exactly one integer conversion is taken; any other is
    // replaced by "%04d". Sets m_numberWidth from the format; FALSE when it was replaced.
    BOOL SetNumberFormat(const std::string& fromProfile);
    // The label in front of a line with this number; spaces for the continuation of the
    // line labelled last, empty when line numbers are off.
    std::string NumberLabel(UINT number);

    using StepOperation = int16_t (CPrintJob::*)();

    std::string m_path;
    std::string m_fileName;
    // The name the printer document is given in place of m_fileName, when not empty.
    std::string m_documentName;
    std::string m_status;
    // Why the job failed, as the system or the print server said it ("No such file or
    // directory"), when it did; shown after the status where a failure is reported.
    std::string m_reason;
    // Once the job has completed on a printer that writes files: the file written.
    std::string m_outputFile;
    // Only the pages so numbered are put on sheets; the others are read and dropped.
    CPageRanges m_pageRanges;
    // Copies the job itself prints, one after the other, each starting on a sheet of its
    // own (for printers that make no copies of their own).
    int m_copies = 1;
    // Set by a runner that lets the next job run while this one's file is made durable
    // and named (IsDelivering); without it the finish step waits for that.
    bool m_deliverAside = false;
    // The pages of one copy that went onto sheets.
    uint32_t m_pagesPrinted = 0;
    StepOperation m_step = nullptr;
    int16_t m_stepCount = 0;
    BOOL m_cancel = 0;
    CPrintSetup m_setup;
    CFileStream m_file;
    // How the file's text is written, decided as composition reads it.
    CTextReader m_reader;
    // 64-bit, so that files of 2 GiB and more keep their length.
    int64_t m_fileLength = 0;
    std::time_t m_time = 0;
    // 32-bit: a job may well have more than 65535 pages.
    uint32_t m_nextPage = 1;
    UINT m_nextLine = 1;
    CPageList m_pages;
    // Lines of pages already drawn, which later pages read into again: a line read then
    // costs no allocation.
    CLineList m_spareLines;
    // A page whose filling goes on in the next compose step (CPrintPage::Unfinished).
    std::unique_ptr<CPrintPage> m_unfinishedPage;
    int16_t m_lastFill = 0;
    CPrintDevice m_device;
    CFont m_font;
    CFont m_boldFont;
    // Comments of a highlighted file; made only when the setup highlights.
    CFont m_italicFont;
    // The width of one column, which every face keeps.
    int16_t m_charWidth = 0;
    // Syntax styles, only when the setup highlights (and never for a dump).
    std::unique_ptr<CLineStyler> m_styler;
    int16_t m_error = 0;
    std::string m_numberFormat;
    UINT m_numberWidth = 0;
    UINT m_lastNumber = 0;
    int16_t m_linesPerCell = 0;
    int16_t m_horzRes = 0;
    int16_t m_vertRes = 0;
    int16_t m_pitchX = 0;
    int16_t m_pitchY = 0;
    int16_t m_textWidth = 0;
    int16_t m_lineHeight = 0;
    int16_t m_cellsPerSheet = 0;
    int16_t m_marginX = 0;
    int16_t m_marginY = 0;
    int16_t m_offsetX = 0;
    int16_t m_offsetY = 0;
    int16_t m_gutterX = 0;
    int16_t m_gutterY = 0;

private:
    // Every change of phase goes through here, so that a cancel takes effect at the next.
    void SetNextStep(StepOperation next);
    // Ends the job with an error status: the document, when started, is aborted.
    void Fail(const std::string& status, const std::string& reason);
    int16_t OpenStep();
    int16_t ComposeStep();
    int16_t RenderStep();
    int16_t FinishStep();
    // Reads the file again from its start for the next copy; FALSE when it cannot.
    BOOL StartNextCopy();

    int m_copiesDone = 0;
};
