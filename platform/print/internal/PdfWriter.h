// Our own PDF writer: each sheet's content stream is written, compressed, a few sheets
// after it ends, so memory stays flat however long the document; the fonts (subsets of the faces
// used), the page tree and the cross-reference stream follow at the end. From a
// document's second sheet on, where there is a core to spare, sheets are compressed on
// worker threads while the next ones are drawn, and written in their order; the fonts'
// subsets are made on a thread of their own once their glyphs stop growing.
#pragma once

#include "platform/print/internal/DeflateQueue.h"
#include "platform/print/internal/DocumentWriter.h"
#include "platform/print/internal/DriverSettings.h"
#include "platform/print/internal/OutputSink.h"
#include "platform/print/internal/PdfContent.h"
#include "platform/print/internal/PdfFont.h"
#include "platform/print/internal/PdfOutput.h"
#include "platform/print/internal/PdfSubsetsAside.h"

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CPdfWriter : public CDocumentWriter, private pdf::CFontSource {
public:
    CPdfWriter(const CPageGeometry& page, COutputSink* sink);

    void Begin(const std::string& title) override;
    void SetPage(const CPageGeometry& page) override;
    int16_t WriteSheet(const CSheet& sheet) override;
    int16_t Finish() override;
    void Drop() override;

private:
    pdf::CFont* FontFor(const CSheetFace& face) override;
    std::string FormFor(const std::string& path, double left, double bottom, double right,
                        double top) override;
    // Writes the oldest sheet of the queue once it is compressed: its content stream and
    // its page object. 1, or a printing error code.
    int16_t WriteOldest();
    // The content every sheet of that resolution starts with, written on first use.
    int PrologueFor(int16_t resolution);

    // A sheet on its way to its page object: its size and its prologue.
    struct CQueuedSheet {
        CPageGeometry page;
        int prologue = 0;
    };

    CPageGeometry m_page;         // of the sheets from now on
    CPageGeometry m_documentPage; // the page tree's: the first sheet's
    pdf::COutput m_out;
    pdf::CContent m_sheetContent;
    std::string m_title;
    int m_pagesObject = 0;
    std::vector<std::pair<int16_t, int>> m_prologues; // by resolution
    std::deque<CQueuedSheet> m_queuedSheets;
    std::vector<int> m_pageObjects;
    std::vector<std::unique_ptr<pdf::CFont>> m_fonts;
    // The document's forms, one per distinct outline path: their names by path, and
    // their objects in the order of their names (X1, X2, ...).
    std::unordered_map<std::string, std::string> m_formNames;
    std::vector<int> m_formObjects;
    std::string m_content;
    std::string m_compressed;
    // Sheets on their way to being compressed; in this thread until a document has a
    // second sheet, since a single sheet has nothing to be drawn beside.
    std::unique_ptr<pdf::CDeflateQueue> m_deflate;
    bool m_workersStarted = false;

    // nothing it makes refers to the writer.
    pdf::CSubsetsAside m_subsets;
};
