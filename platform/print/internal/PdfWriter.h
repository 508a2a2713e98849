// Our own PDF writer: each sheet's content stream is written, compressed, as the sheet
// ends, so memory stays flat however long the document; the fonts (subsets of the faces
// used), the page tree and the cross-reference stream follow at the end.
#pragma once

#include "platform/print/internal/DocumentWriter.h"
#include "platform/print/internal/DriverSettings.h"
#include "platform/print/internal/OutputSink.h"
#include "platform/print/internal/PdfContent.h"
#include "platform/print/internal/PdfFont.h"
#include "platform/print/internal/PdfOutput.h"

#include <memory>
#include <string>
#include <vector>

class CPdfWriter : public CDocumentWriter, private pdf::CFontSource {
public:
    CPdfWriter(const CPageGeometry& page, COutputSink* sink);

    void Begin(const std::string& title) override;
    int16_t WriteSheet(const CSheet& sheet) override;
    int16_t Finish() override;
    void Drop() override;

private:
    pdf::CFont* FontFor(const CSheetFace& face) override;

    CPageGeometry m_page;
    pdf::COutput m_out;
    pdf::CContent m_sheetContent;
    std::string m_title;
    int m_pagesObject = 0;
    int m_prologueObject = 0; // the content every sheet starts with
    std::vector<int> m_pageObjects;
    std::vector<std::unique_ptr<pdf::CFont>> m_fonts;
    std::string m_content;
    std::string m_compressed;
};
