// Device contexts and drawing objects: printer and information contexts made by the
// printer drivers (our own document writers), and the screen context the window layer hands to
// painting code. All coordinates are device units; on a printer one unit is 1/LOGPIXELSX inch
// across and 1/LOGPIXELSY inch down.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/print/DevMode.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CDeviceContext; // platform/print/DeviceContext.h
struct CGdiObject;

using HDC = CDeviceContext*;
using HGDIOBJ = CGdiObject*;
struct CFontObject;
struct CBrushObject;
using HFONT = CFontObject*;
using HBRUSH = CBrushObject*;

struct RECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

struct POINT {
    int16_t x;
    int16_t y;
};

constexpr int LF_FACESIZE = 32;

struct LOGFONT {
    int16_t lfHeight;
    int16_t lfWidth;
    int16_t lfEscapement;
    int16_t lfOrientation;
    int16_t lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

constexpr int16_t FW_NORMAL = 400;
constexpr int16_t FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;

struct DOCINFO {
    int16_t cbSize;
    const char* lpszDocName;
    const char* lpszOutput;
};

// GetDeviceCaps indexes
constexpr int16_t HORZSIZE = 4;
constexpr int16_t VERTSIZE = 6;
constexpr int16_t HORZRES = 8;
constexpr int16_t VERTRES = 10;
constexpr int16_t LOGPIXELSX = 88;
constexpr int16_t LOGPIXELSY = 90;
constexpr int16_t PHYSICALWIDTH = 110;
constexpr int16_t PHYSICALHEIGHT = 111;
constexpr int16_t PHYSICALOFFSETX = 112;
constexpr int16_t PHYSICALOFFSETY = 113;

// Printing error codes
constexpr int16_t SP_ERROR = -1;
constexpr int16_t SP_APPABORT = -2;
constexpr int16_t SP_USERABORT = -3;
constexpr int16_t SP_OUTOFDISK = -4;
constexpr int16_t SP_OUTOFMEMORY = -5;

// DrawText formats
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_NOPREFIX = 0x0800;

// What IntersectClipRect reports the clip has become (0 for an error)
constexpr int16_t NULLREGION = 1;
constexpr int16_t SIMPLEREGION = 2;
constexpr int16_t COMPLEXREGION = 3;

// SetTextColor's answer when there is no context
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Background modes
constexpr int16_t TRANSPARENT = 1;
constexpr int16_t OPAQUE = 2;

// Font types an enumeration reports
constexpr int16_t RASTER_FONTTYPE = 0x0001;
constexpr int16_t DEVICE_FONTTYPE = 0x0002;
constexpr int16_t TRUETYPE_FONTTYPE = 0x0004;

// Called once per font family (family null) or once per face of the family named; a
// return of 0 stops the enumeration. font carries the face name, FIXED_PITCH or
// VARIABLE_PITCH, and ANSI_CHARSET when the face has the ANSI characters (else
// DEFAULT_CHARSET).
using FONTENUMPROC = int (*)(const LOGFONT* font, int16_t fontType, LPARAM data);
constexpr BYTE DEFAULT_CHARSET = 1;

// Printer and information contexts. The driver is looked up in the driver registry
// (platform/print/PrinterDriver.h); init may be null, then the driver's defaults apply.
// Null when the driver is unknown or the device cannot be opened.
HDC CreateDC(const char* driver, const char* device, const char* port, const DEVMODE* init);
HDC CreateIC(const char* driver, const char* device, const char* port, const DEVMODE* init);
BOOL DeleteDC(HDC dc);

int16_t GetDeviceCaps(HDC dc, int16_t index);

int16_t StartDoc(HDC dc, const DOCINFO* info);
int16_t StartPage(HDC dc);
int16_t EndPage(HDC dc);
int16_t EndDoc(HDC dc);
int16_t AbortDoc(HDC dc);
// Where the last document EndDoc delivered was written, for printers that write files
// (PDF, PostScript): the file's full path. Empty otherwise.
std::string GetDocumentFile(HDC dc);
// Not of the original platform: for a printer that delivers in the background (a print
// server), so that the window's thread need not wait on it. IsPrinterBusy is TRUE while
// the printer holds as much of the document as it takes for now (it waits a few
// milliseconds for that to change first). EndDocWithoutWaiting is EndDoc, except that it
// returns 0 while the document is still on its way: call it again for the result.
BOOL IsPrinterBusy(HDC dc);
int16_t EndDocWithoutWaiting(HDC dc);
// Not of the original platform: TRUE while the document EndDocWithoutWaiting ended is on
// its way in a delivery that needs nothing more of the caller (a file being made durable
// and named), so that the next document may be made on another context meanwhile. The
// result is still had by calling EndDocWithoutWaiting again.
BOOL IsDeliveringAside(HDC dc);
// Not of the original platform: why printing failed since the last CreateDC or CreateIC,
// as the system or the print server said it ("No space left on device", "/srv/out:
// Permission denied", the server's status message); empty when nothing said why. The
// first reason given stands: what fails after it fails because of it.
std::string GetPrintFailureReason();
// For the drivers and their sinks: gives the reason, unless one was given already.
void NotePrintFailure(const std::string& reason);
void ClearPrintFailure();

HFONT CreateFontIndirect(const LOGFONT* font);
// Puts name into the font's face name, cut to LF_FACESIZE - 1 bytes on a character
// boundary: a long family never ends in part of a character.
void SetFaceName(LOGFONT& font, std::string_view name);
// The scalable fonts the context draws with (fontconfig's, for a printer and for the
// screen alike); returns the last value proc returned, 1 when it was never called.
int EnumFontFamilies(HDC dc, const char* family, FONTENUMPROC proc, LPARAM data);
// Not of the original platform: the families a font dialog offers for the context, as
// EnumFontFamilies names them, only the fixed-pitch ones with fixedPitchOnly and only
// those with the ANSI characters with ansiOnly; and the one of them a typed name stands
// for, as the dialog takes a typed name: the whole name, letter case ignored (empty when
// none is). The font dialog and the command line's font option both match with these.
std::vector<std::string> ChoosableFaceNames(HDC dc, bool fixedPitchOnly, bool ansiOnly);
std::string FindFaceName(const std::vector<std::string>& faces, const std::string& typed);
// The face the selected font is drawn with (the face a name such as "Courier New" is
// matched to), cut to size - 1 bytes; returns the bytes copied, 0 without a context.
int16_t GetTextFace(HDC dc, int16_t size, char* face);
HBRUSH CreateSolidBrush(COLORREF colour);
BOOL DeleteObject(HGDIOBJ object);
// The same for callers that see fonts and brushes only by their handles.
BOOL DeleteObject(HFONT font);
BOOL DeleteObject(HBRUSH brush);
BOOL DeleteObject(std::nullptr_t);
// Selects a font into the context; returns the font selected before (null for the
// context's own initial font, which SelectObject(dc, nullptr) selects again).
HFONT SelectObject(HDC dc, HFONT font);

// Draws text up to length bytes (-1: up to the terminating NUL), 8-bit characters of the
// ANSI character set (Windows-1252). Returns the height of the text drawn.
int16_t DrawText(HDC dc, const char* text, int16_t length, RECT* rect, UINT format);
// The same for Unicode text, one character a wchar_t (-1: up to the terminating NUL). On
// a printer every character sits on its column: a wide one takes two, a combining mark
// none, and a character the selected face lacks is drawn in a fallback face scaled to
// the same cell.
int16_t DrawTextW(HDC dc, const wchar_t* text, int16_t length, RECT* rect, UINT format);
// Width and height of a single line of text in the selected font, in device units.
BOOL GetTextExtentPoint(HDC dc, const char* text, int16_t length, POINT* size);
BOOL GetTextExtentPointW(HDC dc, const wchar_t* text, int16_t length, POINT* size);

int16_t FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
int16_t FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int16_t SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int16_t saved);
int16_t IntersectClipRect(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom);
int16_t SetBkMode(HDC dc, int16_t mode);
COLORREF SetTextColor(HDC dc, COLORREF colour);

void SetRect(RECT* rect, int16_t left, int16_t top, int16_t right, int16_t bottom);
void InflateRect(RECT* rect, int16_t dx, int16_t dy);
void OffsetRect(RECT* rect, int16_t dx, int16_t dy);

// A drawing object owned by whoever holds it; deleted with it.
template <typename Handle> class CGdiHandle {
public:
    CGdiHandle() = default;
    explicit CGdiHandle(Handle handle) : m_handle(handle) {}
    CGdiHandle(const CGdiHandle&) = delete;
    CGdiHandle& operator=(const CGdiHandle&) = delete;
    CGdiHandle(CGdiHandle&& other) noexcept : m_handle(other.Release()) {}
    CGdiHandle& operator=(CGdiHandle&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    ~CGdiHandle() { Reset(); }

    void Reset(Handle handle = nullptr) {
        if (m_handle)
            DeleteObject(m_handle);
        m_handle = handle;
    }
    Handle Get() const { return m_handle; }
    Handle Release() {
        Handle handle = m_handle;
        m_handle = nullptr;
        return handle;
    }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    Handle m_handle = nullptr;
};

using CFont = CGdiHandle<HFONT>;
using CBrush = CGdiHandle<HBRUSH>;
