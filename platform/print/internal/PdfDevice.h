// The PDF printer context: documents written by our own PDF writer as they are drawn.
// Each sheet's content stream is built while the sheet is drawn and written out,
// compressed, when it ends, so memory stays flat however long the document; the fonts
// (subsets of the faces used), the page tree and the cross-reference table follow at the
// end. A document that needs a face the writer cannot embed (Type 1) on its first sheet
// is written by the cairo context instead.
#pragma once

#include "platform/print/DeviceContext.h"
#include "platform/print/internal/DriverSettings.h"
#include "platform/print/internal/OutputSink.h"
#include "platform/print/internal/PageInk.h"
#include "platform/print/internal/PdfFont.h"
#include "platform/print/internal/PdfOutput.h"
#include "platform/print/internal/PrinterFonts.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CCairoDevice;
class CFontFace;
class CPrinterFont;
struct CGlyphChoice;
struct CScaledFace;

// The cairo context writing PDF, which writes the documents this writer cannot: for
// whoever must compare the two.
std::unique_ptr<CDeviceContext> CreateCairoPdfContext(const CPageGeometry& page,
                                                      std::unique_ptr<COutputSink> sink);

class CPdfDevice : public CDeviceContext {
public:
    CPdfDevice(const CPageGeometry& page, std::unique_ptr<COutputSink> sink);
    ~CPdfDevice() override;
    CPdfDevice(const CPdfDevice&) = delete;
    CPdfDevice& operator=(const CPdfDevice&) = delete;

    int16_t GetDeviceCaps(int16_t index) const override;

    int16_t StartDoc(const DOCINFO& info) override;
    int16_t StartPage() override;
    int16_t EndPage() override;
    int16_t EndDoc() override;
    int16_t AbortDoc() override;
    std::string DocumentFile() const override;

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
    // What the content stream has set, so that nothing is set twice.
    struct CGraphics {
        COLORREF fill = 0;
        COLORREF stroke = 0;
        double lineWidth = 1;
        pdf::CFont* font = nullptr;
        double size = 0;
        double scale = 100; // horizontal scaling, percent
        long long leading = 0; // thousandths of a device unit
        long long rise = 0;    // likewise: the text rise of a face whose baseline is moved
        int render = 0;
    };
    // One drawing call of the first sheet, kept until the document's fonts are known to
    // be ones the writer embeds.
    struct CRecorded {
        enum class Kind { Text, WideText, Fill, Clip, Push, Pop } kind;
        RECT rect{};
        UINT format = 0;
        std::string text;
        std::wstring wideText;
        int font = -1; // in m_recordedFonts; -1: none selected
        int16_t bkMode = OPAQUE;
        COLORREF colour = 0; // of the text, or of the fill
    };

    bool CanDraw() const { return m_docOpen && m_pageOpen && m_error == 0; }
    CPrinterFont* SelectedFont();
    void SwitchToCairo();
    void Record(CRecorded::Kind kind, const RECT& rect, COLORREF colour, UINT format = 0,
                const char* text = "", size_t length = 0);
    void SyncFallback();
    void DropDocument();
    int16_t WriteEnd();
    void ResetPage();

    // A glyph of a run, where it goes on the line.
    struct CPlaced {
        const CScaledFace* face;
        uint32_t glyph;
        double x;
        char32_t character; // what a reader copies
    };
    static bool CanEmbed(const CFontMatch& match);
    pdf::CFont* FontFor(const CFontMatch& match);
    void SetFont(const CScaledFace& face, pdf::CFont* font);
    int16_t DrawPlaced(CPrinterFont& font, const RECT& rect, UINT format, double width,
                       bool inked, const CInkBox& ink, double x, double top, double baseline);
    void DrawMissingGlyphs(CPrinterFont& font, double baseline);
    void BeginText();
    void EndText();
    void SetFill(COLORREF colour);
    void SetStroke(COLORREF colour);
    void ApplyClip();
    void ShowPlaced(double baseline);
    void PaintPaper(double left, double top, double right, double bottom);
    void AppendRect(double left, double top, double right, double bottom);

    CPageGeometry m_page;
    // The sheet's top edge in device units from its bottom: the sheet in points need not
    // be a whole number of device units high.
    double m_top;
    std::unique_ptr<COutputSink> m_sink;
    pdf::COutput m_out;
    bool m_docOpen = false;
    bool m_pageOpen = false;
    int16_t m_error = 0;
    std::string m_title;
    int m_pagesObject = 0;
    int m_prologueObject = 0; // the content every sheet starts with
    std::vector<int> m_pageObjects;
    std::vector<std::unique_ptr<pdf::CFont>> m_fonts;

    CFontObject m_initialFont;

    // The open sheet.
    std::string m_content;
    std::string m_compressed;
    CGraphics m_graphics;
    bool m_inText = false;
    long long m_lineX = 0; // where the text line starts, thousandths of a device unit
    long long m_lineY = 0; // up from the bottom of the sheet
    double m_textShear = 0;
    CPageInk m_ink;
    std::string m_run;             // a run's glyphs, reused
    std::vector<CPlaced> m_placed; // the run being drawn
    // Where the run's missing-glyph boxes stand (pen positions on its baseline): their
    // outlines are drawn as paths, which every reader shows.
    std::vector<double> m_missing;
    std::vector<const CGlyphChoice*> m_choices;

    std::optional<RECT> m_clip;
    std::vector<std::optional<RECT>> m_savedClips;
    bool m_clipApplied = true;
    bool m_clipOpen = false; // the content stream is inside the clip's q ... Q
    CGraphics m_graphicsOutsideClip;

    // Until the first sheet ends: its calls, in case the document must go to cairo.
    bool m_recording = false;
    std::vector<CRecorded> m_record;
    std::vector<std::unique_ptr<CFontObject>> m_recordedFonts;
    std::unique_ptr<CCairoDevice> m_fallback;
};
