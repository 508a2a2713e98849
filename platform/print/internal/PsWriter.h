// Our own PostScript writer (language level 2, with the comments of the Document
// Structuring Conventions a spooler relies on). A PostScript document must define its
// fonts before the pages that use them, and which glyphs those are is known only at its
// end: each sheet is written as it ends into a temporary file, so memory stays flat
// however long the document, and the end of the document writes the header, the
// prologue and the fonts to the sink, then the sheets after them.
#pragma once

#include "platform/print/internal/DocumentWriter.h"
#include "platform/print/internal/DriverSettings.h"
#include "platform/print/internal/OutputSink.h"
#include "platform/print/internal/PageModel.h"
#include "platform/print/internal/PsFont.h"

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CPsWriter : public CDocumentWriter {
public:
    CPsWriter(const CPageGeometry& page, COutputSink* sink);
    ~CPsWriter() override;
    CPsWriter(const CPsWriter&) = delete;
    CPsWriter& operator=(const CPsWriter&) = delete;

    void Begin(const std::string& title) override;
    void SetPage(const CPageGeometry& page) override;
    int16_t WriteSheet(const CSheet& sheet) override;
    int16_t Finish() override;
    void Drop() override;

private:
    // What the page has set, so that nothing is set twice.
    struct CGraphics {
        COLORREF colour = 0;
        int font = -1; // in m_fonts
        int instance = -1;
        double matrix[4] = {0, 0, 0, 0};
    };

    ps::CFont* FontFor(const CSheetFace& face, int* index);
    void WriteClip(const CSheetItem& item);
    void WriteFill(const CSheetItem& item);
    void WriteText(const CSheet& sheet, const CSheetItem& item);
    void ShowGlyphs(const CSheet& sheet, const CSheetItem& item);
    void DrawMissingGlyphs(const CSheet& sheet, const CSheetItem& item);
    const std::string& OutlineGlyph(const CSheet& sheet, int outline);
    std::string OutlineFont() const;
    void SetColour(COLORREF colour);
    void SetFont(int font, int instance, const CSheetFace& face);
    void AppendRect(double left, double top, double right, double bottom);
    void AppendY(double y);
    int16_t Pass(const std::string& bytes);
    std::string Header() const;
    void WritePageSetup();

    CPageGeometry m_page; // of the sheets from now on
    double m_top;         // the sheet's top edge in device units from its bottom
    // The sizes of the document's sheets in points, in the order of first use: the first
    // sheet's is the document's, set up once for all; a sheet of another size sets up its
    // own, and so does the next one after it.
    std::vector<std::pair<double, double>> m_media;
    size_t m_lastMedium = 0;
    COutputSink* m_sink;
    std::string m_title;
    std::FILE* m_sheets = nullptr; // the sheets written so far
    int16_t m_error = 0;
    int m_pages = 0;
    std::vector<std::unique_ptr<ps::CFont>> m_fonts;
    // The outlines drawn so far as glyphs of a font of the document's: by path, the glyph's
    // name; their procedures; the box that holds them all.
    std::unordered_map<std::string, std::string> m_outlineGlyphs;
    std::string m_outlineProcedures;
    long m_outlineBox[4] = {0, 0, 0, 0};
    // The fonts selected so far, each instance at each matrix made once in the setup: by
    // what makes it, its name.
    std::unordered_map<std::string, std::string> m_selectors;
    std::string m_selectorDefinitions;

    // The sheet being written.
    std::string m_body;
    CGraphics m_graphics;
    bool m_clipOpen = false; // the page is inside the clip's gsave ... grestore
    CGraphics m_graphicsOutsideClip;
    double m_lineX = -1; // where the last line of text started (QX in the document)
    bool m_lineSet = false;
    std::string m_run;                               // a string's codes
    std::vector<const std::string*> m_sheetOutlines; // by outline of the sheet; null: unknown
    std::string m_path;                              // an outline's path, reused
};
