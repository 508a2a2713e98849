// What lies behind an HDC: one drawing interface, one backend per kind of output (the
// printer drivers' printer context, the window layer's QPainter). The functions of
// platform/print/Gdi.h keep the state every context shares (selected font, background mode,
// text colour, saved states) and call the backend for the rest.
#pragma once

#include "platform/print/Gdi.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct CGdiObject {
    virtual ~CGdiObject() = default;
};

struct CBrushObject : CGdiObject {
    COLORREF colour = 0;
};

// What a backend made of a logical font (a matched face at a size); made on first use.
struct CFontRealization {
    virtual ~CFontRealization() = default;
};

struct CFontObject : CGdiObject {
    LOGFONT logFont{};
    std::unique_ptr<CFontRealization> realization;
};

class CDeviceContext {
public:
    virtual ~CDeviceContext() = default;

    virtual int16_t GetDeviceCaps(int16_t index) const = 0;

    // Documents and pages; a context that cannot print (an information context, the
    // screen) answers SP_ERROR.
    virtual int16_t StartDoc(const DOCINFO& info);
    virtual int16_t StartPage();
    virtual int16_t EndPage();
    virtual int16_t EndDoc();
    virtual int16_t AbortDoc();
    // The file the last ended document was written to, for printers that write files;
    // empty for the others and when no document was delivered.
    virtual std::string DocumentFile() const { return {}; }
    // For a printer that delivers in the background (Gdi.h); others never wait.
    virtual bool IsBusy() { return false; }
    virtual int16_t EndDocWithoutWaiting() { return EndDoc(); }
    virtual bool IsDeliveringAside() { return false; }

    // One line of 8-bit ANSI text in the selected font, aligned in rect as format says.
    // Returns the line's height.
    virtual int16_t DrawText(const char* text, size_t length, const RECT& rect, UINT format) = 0;
    virtual POINT TextExtent(const char* text, size_t length) = 0;
    // Unicode text. A context that draws only ANSI text keeps these, which draw each
    // character outside the ANSI character set as a question mark.
    virtual int16_t DrawTextW(const wchar_t* text, size_t length, const RECT& rect, UINT format);
    virtual POINT TextExtentW(const wchar_t* text, size_t length);
    // The family the selected font is drawn with; empty when the backend cannot tell.
    virtual std::string TextFace() { return {}; }
    // Fills rect, right column and bottom row excluded.
    virtual void FillRect(const RECT& rect, COLORREF colour) = 0;
    // Clipping: the backend keeps its clip and its own saved states.
    virtual void IntersectClipRect(const RECT& rect) = 0;
    virtual void PushState() = 0;
    virtual void PopState() = 0;

    // Shared state, kept by platform/print/Gdi.cpp.
    HFONT m_font = nullptr;
    int16_t m_bkMode = OPAQUE;
    COLORREF m_textColour = 0;
    struct SavedState {
        HFONT font;
        int16_t bkMode;
        COLORREF textColour;
    };
    std::vector<SavedState> m_saved;
};
