// The printer device context of every printer driver: documents and pages, the fonts
// drawn in, runs placed in their rectangles, paper white and clips. Each sheet is
// recorded (PageModel.h) while it is drawn and handed to the document writer of the
// context's format when it ends; the writer's bytes go to the context's output sink, which
// may deliver them in the background (a print server). Without a sink it is an
// information context: it measures, answers metrics and draws nothing.
#pragma once

#include "platform/print/DeviceContext.h"
#include "platform/print/internal/DocumentWriter.h"
#include "platform/print/internal/DriverSettings.h"
#include "platform/print/internal/OutputSink.h"
#include "platform/print/internal/PageInk.h"
#include "platform/print/internal/PageModel.h"
#include "platform/print/internal/PrinterContext.h"
#include "platform/print/internal/TextShaping.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CPrinterFont;
struct CFontMatch;
struct CGlyphChoice;

class CPrinterDevice : public CDeviceContext {
public:
    // An information context.
    explicit CPrinterDevice(const CPageGeometry& page);
    // A printer context: each document is written in the format into the sink.
    CPrinterDevice(const CPageGeometry& page, CDocumentFormat format,
                   std::unique_ptr<COutputSink> sink);
    ~CPrinterDevice() override;
    CPrinterDevice(const CPrinterDevice&) = delete;
    CPrinterDevice& operator=(const CPrinterDevice&) = delete;

    int16_t GetDeviceCaps(int16_t index) const override;
    // The sheet from the next page on, for a document that goes on with the pages of
    // another job (-o); ignored while a page is open.
    void SetPage(const CPageGeometry& page);

    int16_t StartDoc(const DOCINFO& info) override;
    int16_t StartPage() override;
    int16_t EndPage() override;
    int16_t EndDoc() override;
    int16_t AbortDoc() override;
    std::string DocumentFile() const override;
    bool IsBusy() override;
    int16_t EndDocWithoutWaiting() override;
    bool IsDeliveringAside() override;

    int16_t DrawText(const char* text, size_t length, const RECT& rect, UINT format) override;
    POINT TextExtent(const char* text, size_t length) override;
    std::string TextFace() override;
    int16_t DrawTextW(const wchar_t* text, size_t length, const RECT& rect, UINT format) override;
    POINT TextExtentW(const wchar_t* text, size_t length) override;
    void FillRect(const RECT& rect, COLORREF colour) override;
    void IntersectClipRect(const RECT& rect) override;
    void PushState() override;
    void PopState() override;

private:
    bool CanDraw() const { return m_docOpen && m_pageOpen && m_error == 0; }
    CPrinterFont* SelectedFont();
    void DropDocument();
    int16_t PollClosing();
    void ApplyClip();
    void AddPaper(const CInkBox& box);
    int16_t RecordRun(CPrinterFont& font, const RECT& rect, UINT format, double width, bool inked,
                      const CInkBox& ink, const CRunPlace& place);

    CPageGeometry m_page;
    std::unique_ptr<COutputSink> m_sink;
    CDocumentFormat m_format = CDocumentFormat::Pdf;
    std::unique_ptr<CDocumentWriter> m_writer; // made again for a document when let go
    bool m_docOpen = false;
    bool m_closing = false; // the document is ended and the sink still delivers it
    bool m_pageOpen = false;
    int m_pages = 0;
    int16_t m_error = 0; // the document's first printing error

    CFontObject m_initialFont;

    // The open sheet.
    CSheet m_sheet;
    CPageInk m_ink;
    CLineShaper m_shaper;                // lays out the Unicode line being drawn
    std::vector<CSheetCode> m_lineCodes; // its codes, while its run is made glyph by glyph

    std::optional<RECT> m_clip;
    std::vector<std::optional<RECT>> m_savedClips;
    bool m_clipApplied = true;
};
