// The printer device context on cairo: documents and pages on a PDF or PostScript surface
// whose bytes go to an output sink, text in fonts matched by fontconfig. Without a sink
// it is an information context: it measures, answers metrics and draws nothing.
#pragma once

#include "platform/print/DeviceContext.h"
#include "platform/print/internal/CairoHandles.h"
#include "platform/print/internal/DriverSettings.h"
#include "platform/print/internal/OutputSink.h"
#include "platform/print/internal/PageInk.h"

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CPrinterFont;
struct CGlyphChoice;
struct CScaledFace;

#include "platform/print/internal/DocumentWriter.h" // CDocumentFormat

class CCairoDevice : public CDeviceContext {
public:
    // An information context.
    explicit CCairoDevice(const CPageGeometry& page);
    // A printer context: each document is written in the format into the sink.
    CCairoDevice(const CPageGeometry& page, CDocumentFormat format,
                 std::unique_ptr<COutputSink> sink);
    ~CCairoDevice() override;
    CCairoDevice(const CCairoDevice&) = delete;
    CCairoDevice& operator=(const CCairoDevice&) = delete;

    int16_t GetDeviceCaps(int16_t index) const override;

    int16_t StartDoc(const DOCINFO& info) override;
    int16_t StartPage() override;
    int16_t EndPage() override;
    int16_t EndDoc() override;
    int16_t AbortDoc() override;
    std::string DocumentFile() const override;
    bool IsBusy() override;
    int16_t EndDocWithoutWaiting() override;

    int16_t DrawText(const char* text, size_t length, const RECT& rect, UINT format) override;
    POINT TextExtent(const char* text, size_t length) override;
    int16_t DrawTextW(const wchar_t* text, size_t length, const RECT& rect, UINT format) override;
    POINT TextExtentW(const wchar_t* text, size_t length) override;
    std::string TextFace() override;
    void FillRect(const RECT& rect, COLORREF colour) override;
    void IntersectClipRect(const RECT& rect) override;
    void PushState() override;
    void PopState() override;

private:
    int16_t PollClosing();
    static cairo_status_t WriteToSink(void* closure, const unsigned char* data,
                                      unsigned int length);
    bool CreateSurface(const std::string& title);
    void DestroySurface();
    void DropDocument();
    int16_t OutputFailure() const;
    bool CanDraw() const { return m_cr && m_pageOpen && m_error == 0; }
    // PDF documents leave out paint nobody can see and show consecutive lines together.
    // A PostScript interpreter places text that follows other text by relative moves in
    // its own precision, so PostScript documents keep every line on its own.
    bool IsLean() const { return m_format == CDocumentFormat::Pdf; }
    CPrinterFont* SelectedFont();
    void ApplyFont(const CPrinterFont& font);
    void ApplyFace(const CScaledFace& face);
    // The glyph choices of Unicode text into m_choices; returns the text's width.
    double ChooseGlyphs(CPrinterFont& font, const wchar_t* text, size_t length);
    void ApplyClip();
    void SetColour(COLORREF colour);
    double PenAdvance(const CPrinterFont& font, BYTE c) const;
    void AppendRun(const CPrinterFont& font, const char* text, size_t length, double x,
                   double baseline);
    void FlushText();
    void DropPendingText();
    void PaintPaper(double left, double top, double right, double bottom, bool always);
    bool OpenRunCell(const RECT& rect, UINT format, double x, double y, double width, double height,
                     double baseline, size_t length);

    CPageGeometry m_page;
    CDocumentFormat m_format = CDocumentFormat::Pdf;
    std::unique_ptr<COutputSink> m_sink;
    CCairoSurface m_surface;
    CCairoContext m_cr;
    bool m_docOpen = false;
    bool m_closing = false; // the document is ended and the sink still delivers it
    bool m_pageOpen = false;
    bool m_discarding = false; // the document is being dropped: its bytes go nowhere
    int m_pages = 0;
    int16_t m_error = 0;      // the document's first printing error
    int16_t m_writeError = 0; // the sink's, when a write failed

    CFontObject m_initialFont;
    CCairoFontFace m_appliedFace; // referenced while applied
    double m_appliedScaleX = 0;
    double m_appliedScaleY = 0;
    double m_appliedShearX = 0;

    std::optional<RECT> m_clip;
    std::vector<std::optional<RECT>> m_savedClips;
    bool m_clipApplied = false;

    // The text drawn but not yet shown: consecutive lines in one font, colour and clip,
    // shown together (FlushText). Kept between lines, so that drawing a line does not
    // allocate.
    std::vector<cairo_glyph_t> m_glyphs;
    std::vector<cairo_text_cluster_t> m_clusters;
    std::string m_utf8;
    COLORREF m_pendingColour = 0;
    std::vector<const CGlyphChoice*> m_choices; // of the Unicode line being drawn

    // What the open page has ink on, so that paper white where there is none is left out.
    CPageInk m_ink;
    // Where the page's last run of text began; NaN before the first.
    double m_lastRunX = 0;
    double m_lastBaseline = 0;
};
