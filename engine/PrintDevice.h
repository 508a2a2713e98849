// CPrintDevice: the device context on a printer, and the drawing objects the engine uses
// on it. Owns its context and deletes it when destroyed.
#pragma once

#include "platform/print/Gdi.h"

#include <string>
#include <string_view>

class CPrintDevice {
public:
    CPrintDevice() = default;
    CPrintDevice(const CPrintDevice&) = delete;
    CPrintDevice& operator=(const CPrintDevice&) = delete;
    virtual ~CPrintDevice();

    // Takes ownership of a context made by CreateDC or CreateIC; an earlier one is deleted.
    BOOL Attach(HDC dc);
    HDC Handle() const { return m_dc; }
    bool IsOpen() const { return m_dc != nullptr; }

    int16_t GetDeviceCaps(int16_t index) const;
    int16_t StartDoc(const std::string& documentName);
    int16_t StartPage();
    int16_t EndPage();
    int16_t EndDoc();
    int16_t AbortDoc();
    // The file the last ended document went to, for printers that write files; else empty.
    std::string DocumentFile() const;
    // A printer on a print server takes the document in the background; these let a step
    // wait for it without blocking the window (IsPrinterBusy, EndDocWithoutWaiting).
    bool IsBusy() const;
    int16_t EndDocWithoutWaiting();
    // While the ended document is on its way in a delivery that needs no more of the
    // job's steps than asking for the result (IsDeliveringAside).
    bool IsDeliveringAside() const;
    HFONT SelectObject(HFONT font);
    // The family the font is drawn with on this device; empty when the device has no face
    // for it, nor a face of its own to stand in.
    std::string TextFace(HFONT font);
    int16_t DrawText(const std::string& text, RECT* rect, UINT format);
    // Unicode text, one character a wchar_t.
    int16_t DrawText(std::wstring_view text, RECT* rect, UINT format);
    int16_t FrameRect(const RECT* rect, HBRUSH brush);
    // Returns the colour set before.
    COLORREF SetTextColor(COLORREF colour);

private:
    HDC m_dc = nullptr;
};
