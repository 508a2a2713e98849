/*
 * Implements the device context functions as a thin layer over CDeviceContext: each call checks
 * its pointers, settles what all backends share and passes the rest to the virtual methods. Font,
 * background mode and text colour live in the context itself, and saving and restoring them moves
 * in step with the backend's own state stack. Contexts, fonts and brushes are heap objects whose
 * raw pointers serve as handles, so the caller must give each back to its delete function. The
 * reason for a print failure is kept apart from this, once for the whole process and behind a
 * mutex.
 */
#include "platform/print/Gdi.h"

#include "platform/core/Unicode.h"
#include "platform/print/DeviceContext.h"
#include "platform/print/PrinterDriver.h"
#include "platform/print/internal/PrinterFonts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>

#include <strings.h>

namespace {

// Guards the reason below, which belongs to no single context: creating any context clears it for
// all.
std::mutex g_failureMutex;
std::string g_failureReason;

HDC CreateContext(const char* driverName, const char* device, const char* port, const DEVMODE* init,
                  CContextKind kind) {
    CPrinterDriver* driver = FindPrinterDriver(driverName);
    if (!driver)
        return nullptr;
    // Cleared before the driver runs, so that a reason noted while the device is being opened
    // survives for the caller. An unknown driver name returns earlier and leaves the old reason in
    // place.
    ClearPrintFailure();
    // Null device and port names reach the driver as empty strings, while a null init is passed on
    // as it is. Ownership leaves the smart pointer here and ends in DeleteDC.
    return driver->CreateContext(device ? device : "", port ? port : "", init, kind).release();
}

size_t TextLength(const char* text, int16_t length) {
    if (!text)
        return 0;
    // A negative length means the text ends at its NUL. Otherwise the length is taken as given and
    // no terminator is looked for.
    return length < 0 ? std::strlen(text) : size_t(length);
}

size_t TextLength(const wchar_t* text, int16_t length) {
    if (!text)
        return 0;
    return length < 0 ? std::wcslen(text) : size_t(length);
}

// Without DT_NOPREFIX an ampersand marks the next character and is not drawn itself; a
// doubled one stands for one ampersand. The mark is not underlined.
template <typename Char> std::basic_string<Char> WithoutPrefixes(const Char* text, size_t length) {
    std::basic_string<Char> plain;
    plain.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        // Skipping the mark and then copying the next character unconditionally is what keeps one
        // of a doubled pair: "&File" gives "File" and "A && B" gives "A & B". A lone ampersand at
        // the very end has nothing to mark and is dropped.
        if (text[i] == '&' && i + 1 < length)
            ++i;
        else if (text[i] == '&')
            continue;
        plain += text[i];
    }
    return plain;
}

} // namespace

void NotePrintFailure(const std::string& reason) {
    std::lock_guard<std::mutex> lock(g_failureMutex);
    // An empty reason leaves the slot open, so a later call can still fill it.
    if (g_failureReason.empty())
        g_failureReason = reason;
}

void ClearPrintFailure() {
    std::lock_guard<std::mutex> lock(g_failureMutex);
    g_failureReason.clear();
}

std::string GetPrintFailureReason() {
    std::lock_guard<std::mutex> lock(g_failureMutex);
    return g_failureReason;
}

HDC CreateDC(const char* driver, const char* device, const char* port, const DEVMODE* init) {
    return CreateContext(driver, device, port, init, CContextKind::Printer);
}

HDC CreateIC(const char* driver, const char* device, const char* port, const DEVMODE* init) {
    return CreateContext(driver, device, port, init, CContextKind::Information);
}

// The selected font is only a borrowed pointer in the shared state, so its owner still has to
// delete it.
BOOL DeleteDC(HDC dc) {
    if (!dc)
        return FALSE;
    // An open document goes with the context: the backend drops it.
    delete dc;
    return TRUE;
}

int16_t GetDeviceCaps(HDC dc, int16_t index) {
    return dc ? dc->GetDeviceCaps(index) : 0;
}

int16_t StartDoc(HDC dc, const DOCINFO* info) {
    if (!dc || !info)
        return SP_ERROR;
    return dc->StartDoc(*info);
}

int16_t StartPage(HDC dc) {
    return dc ? dc->StartPage() : SP_ERROR;
}
int16_t EndPage(HDC dc) {
    return dc ? dc->EndPage() : SP_ERROR;
}
int16_t EndDoc(HDC dc) {
    return dc ? dc->EndDoc() : SP_ERROR;
}
int16_t AbortDoc(HDC dc) {
    return dc ? dc->AbortDoc() : SP_ERROR;
}
std::string GetDocumentFile(HDC dc) {
    return dc ? dc->DocumentFile() : std::string();
}
BOOL IsPrinterBusy(HDC dc) {
    return dc && dc->IsBusy() ? TRUE : FALSE;
}
int16_t EndDocWithoutWaiting(HDC dc) {
    return dc ? dc->EndDocWithoutWaiting() : SP_ERROR;
}
BOOL IsDeliveringAside(HDC dc) {
    return dc && dc->IsDeliveringAside() ? TRUE : FALSE;
}

void SetFaceName(LOGFONT& font, std::string_view name) {
    // Up to a NUL, as a C string would be read.
    name = name.substr(0, name.find('\0'));
    // At most 31 bytes are taken, so the memset below has at least one byte to clear and the name
    // always ends in a NUL.
    const size_t length = Utf8PrefixLength(name, LF_FACESIZE - 1);
    std::memcpy(font.lfFaceName, name.data(), length);
    std::memset(font.lfFaceName + length, 0, LF_FACESIZE - length);
}

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font)
        return nullptr;
    auto object = std::make_unique<CFontObject>();
    // The whole structure is copied, so the caller's LOGFONT need not outlive this call.
    object->logFont = *font;
    // The face name may fill its field without a terminating NUL.
    object->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    return object.release();
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto brush = std::make_unique<CBrushObject>();
    brush->colour = colour;
    return brush.release();
}

BOOL DeleteObject(HGDIOBJ object) {
    if (!object)
        return FALSE;
    // The virtual destructor lets one delete serve fonts and brushes alike, and a font's
    // realization goes with it. Contexts are not told: a font must first be selected out of them,
    // saved states included, or they keep a dangling pointer.
    delete object;
    return TRUE;
}

BOOL DeleteObject(HFONT font) {
    // The cast to the base handle picks the general overload; without it this function would call
    // itself for ever.
    return DeleteObject(static_cast<HGDIOBJ>(font));
}
BOOL DeleteObject(HBRUSH brush) {
    return DeleteObject(static_cast<HGDIOBJ>(brush));
}
// A literal nullptr would fit every pointer overload equally well and not compile; this exact
// match settles it.
BOOL DeleteObject(std::nullptr_t) {
    return FALSE;
}

int EnumFontFamilies(HDC, const char* family, FONTENUMPROC proc, LPARAM data) {
    if (!proc)
        return 0;
    int result = 1;
    for (const CPrinterFace& face : ListPrinterFaces()) {
        // A null or empty family lets every face through; otherwise the whole name must match,
        // letter case ignored.
        if (family && *family && strcasecmp(face.family.c_str(), family) != 0)
            continue;
        LOGFONT font{};
        font.lfWeight = FW_NORMAL;
        font.lfCharSet = face.coversAnsi ? ANSI_CHARSET : DEFAULT_CHARSET;
        font.lfPitchAndFamily = face.monospace ? FIXED_PITCH : VARIABLE_PITCH;
        // Longer names are cut; such a face is then found by its first 31 bytes.
        SetFaceName(font, face.family);
        // The LOGFONT is a local of this loop pass, so proc must copy what it wants to keep.
        result = proc(&font, TRUETYPE_FONTTYPE, data);
        if (result == 0)
            break;
    }
    return result;
}

std::vector<std::string> ChoosableFaceNames(HDC dc, bool fixedPitchOnly, bool ansiOnly) {
    struct CFilter {
        bool fixedPitchOnly;
        bool ansiOnly;
        std::vector<std::string> faces;
    } filter{fixedPitchOnly, ansiOnly, {}};
    // A lambda can become a plain FONTENUMPROC only if it captures nothing, so the filter travels
    // through the LPARAM as a pointer. It returns 1 even for a rejected face, since 0 would end
    // the enumeration.
    auto collect = [](const LOGFONT* font, int16_t, LPARAM data) {
        auto* filter = reinterpret_cast<CFilter*>(data);
        // The mask keeps the two low bits, where the pitch values 1 and 2 lie, and ignores
        // anything above them.
        if (filter->fixedPitchOnly && (font->lfPitchAndFamily & 3) != FIXED_PITCH)
            return 1;
        if (filter->ansiOnly && font->lfCharSet != ANSI_CHARSET)
            return 1;
        filter->faces.emplace_back(font->lfFaceName);
        return 1;
    };
    EnumFontFamilies(dc, nullptr, collect, LPARAM(&filter));
    return filter.faces;
}

std::string FindFaceName(const std::vector<std::string>& faces, const std::string& typed) {
    for (const std::string& face : faces) {
        // The list's own spelling is returned, not the typed one: "courier new" finds "Courier
        // New".
        if (strcasecmp(face.c_str(), typed.c_str()) == 0)
            return face;
    }
    return {};
}

int16_t GetTextFace(HDC dc, int16_t size, char* face) {
    if (!dc || !face || size <= 0)
        return 0;
    std::string name = dc->TextFace();
    // One byte is held back for the NUL: with size 8, "Courier New" is cut to "Courier" and 7 is
    // returned. The limit is applied before narrowing, so the length fits an int16_t.
    auto length = int16_t(std::min<size_t>(name.size(), size_t(size - 1)));
    std::memcpy(face, name.data(), size_t(length));
    face[length] = '\0';
    return length;
}

HFONT SelectObject(HDC dc, HFONT font) {
    if (!dc)
        return nullptr;
    HFONT previous = dc->m_font;
    // Only the pointer is stored. The caller goes on owning both fonts, and usually needs the
    // returned one to put the old selection back.
    dc->m_font = font;
    return previous;
}

int16_t DrawText(HDC dc, const char* text, int16_t length, RECT* rect, UINT format) {
    if (!dc || !rect)
        return 0;
    size_t count = TextLength(text, length);
    // The count check keeps a null text away from memchr. The format goes on unchanged, so a
    // backend must not strip prefixes again, or the ampersand left from a doubled one would be
    // lost.
    if (!(format & DT_NOPREFIX) && count > 0 && std::memchr(text, '&', count)) {
        std::string plain = WithoutPrefixes(text, count);
        return dc->DrawText(plain.data(), plain.size(), *rect, format);
    }
    return dc->DrawText(text ? text : "", count, *rect, format);
}

int16_t DrawTextW(HDC dc, const wchar_t* text, int16_t length, RECT* rect, UINT format) {
    if (!dc || !rect)
        return 0;
    size_t count = TextLength(text, length);
    // Same steps as in DrawText, with the length counted in wchar_t units rather than bytes.
    if (!(format & DT_NOPREFIX) && count > 0 && std::wmemchr(text, L'&', count)) {
        std::wstring plain = WithoutPrefixes(text, count);
        return dc->DrawTextW(plain.data(), plain.size(), *rect, format);
    }
    return dc->DrawTextW(text ? text : L"", count, *rect, format);
}

BOOL GetTextExtentPointW(HDC dc, const wchar_t* text, int16_t length, POINT* size) {
    if (!dc || !size)
        return FALSE;
    *size = dc->TextExtentW(text ? text : L"", TextLength(text, length));
    return TRUE;
}

BOOL GetTextExtentPoint(HDC dc, const char* text, int16_t length, POINT* size) {
    // There is no format here, so ampersands are measured as ordinary characters; text to be drawn
    // with prefixes has to be stripped by the caller first.
    if (!dc || !size)
        return FALSE;
    *size = dc->TextExtent(text ? text : "", TextLength(text, length));
    return TRUE;
}

int16_t FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!dc || !rect || !brush)
        return 0;
    const RECT& r = *rect;
    // An empty or inverted rectangle draws nothing but still counts as success; 0 is kept for
    // missing arguments.
    if (r.right <= r.left || r.bottom <= r.top)
        return 1;
    // One unit wide along the inside: the top and bottom rows, then the columns between.
    dc->FillRect({r.left, r.top, r.right, int16_t(r.top + 1)}, brush->colour);
    if (r.bottom - r.top > 1)
        dc->FillRect({r.left, int16_t(r.bottom - 1), r.right, r.bottom}, brush->colour);
    // The columns leave out the rows already drawn, so no unit is filled twice. For {0, 0, 10, 5}
    // the rows are y 0 and y 4, and the columns at x 0 and x 9 run from y 1 to y 3. A rectangle
    // one unit wide gets a single column.
    if (r.bottom - r.top > 2) {
        dc->FillRect({r.left, int16_t(r.top + 1), int16_t(r.left + 1), int16_t(r.bottom - 1)},
                     brush->colour);
        if (r.right - r.left > 1)
            dc->FillRect({int16_t(r.right - 1), int16_t(r.top + 1), r.right, int16_t(r.bottom - 1)},
                         brush->colour);
    }
    return 1;
}

int16_t FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (!dc || !rect || !brush)
        return 0;
    dc->FillRect(*rect, brush->colour);
    return 1;
}

int16_t SaveDC(HDC dc) {
    if (!dc)
        return 0;
    // Each entry pairs with one PushState, and RestoreDC relies on that. The number returned is
    // the new depth, so the first save is 1.
    dc->m_saved.push_back({dc->m_font, dc->m_bkMode, dc->m_textColour});
    dc->PushState();
    return int16_t(dc->m_saved.size());
}

BOOL RestoreDC(HDC dc, int16_t saved) {
    if (!dc)
        return FALSE;
    // A positive number names the state SaveDC returned, a negative one counts back from
    // the last.
    const int depth = int(dc->m_saved.size());
    // This is the depth left afterwards. With three states saved, -1 keeps 2 and undoes the last
    // save, while 1 keeps 0 and undoes all three. Passing 0, 4 or -4 gives -1, 3 and -1, which are
    // refused before anything changes.
    const int keep = saved < 0 ? depth + saved : saved - 1;
    if (saved == 0 || keep < 0 || keep >= depth)
        return FALSE;
    // Every level is popped in turn so that the backend's stack unwinds equally far. Inner states
    // are set and overwritten; the last one popped, the state asked for, remains.
    while (int(dc->m_saved.size()) > keep) {
        const CDeviceContext::SavedState state = dc->m_saved.back();
        dc->m_saved.pop_back();
        dc->PopState();
        dc->m_font = state.font;
        dc->m_bkMode = state.bkMode;
        dc->m_textColour = state.textColour;
    }
    return TRUE;
}

int16_t IntersectClipRect(HDC dc, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (!dc)
        return 0;
    dc->IntersectClipRect({left, top, right, bottom});
    return right > left && bottom > top ? SIMPLEREGION : NULLREGION;
}

int16_t SetBkMode(HDC dc, int16_t mode) {
    // Neither mode has the value 0, so a return of 0 can only mean a refusal, with the old mode
    // kept.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int16_t previous = dc->m_bkMode;
    dc->m_bkMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    if (!dc)
        return CLR_INVALID;
    COLORREF previous = dc->m_textColour;
    // Only the shared field changes and the backend is not called, so it has to read the colour
    // when it draws.
    dc->m_textColour = colour;
    return previous;
}

void SetRect(RECT* rect, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (rect)
        *rect = {left, top, right, bottom};
}

void InflateRect(RECT* rect, int16_t dx, int16_t dy) {
    if (!rect)
        return;
    // Negative amounts shrink the rectangle and may cross its edges: 10 to 20 shrunk by 6 becomes
    // 16 to 14, which FrameRect treats as empty. The sums are made in int and narrowed back, so
    // coordinates must stay within the int16_t range.
    rect->left = int16_t(rect->left - dx);
    rect->top = int16_t(rect->top - dy);
    rect->right = int16_t(rect->right + dx);
    rect->bottom = int16_t(rect->bottom + dy);
}

void OffsetRect(RECT* rect, int16_t dx, int16_t dy) {
    if (!rect)
        return;
    // Both edges of an axis move by the same amount, so width and height stay as they were.
    rect->left = int16_t(rect->left + dx);
    rect->top = int16_t(rect->top + dy);
    rect->right = int16_t(rect->right + dx);
    rect->bottom = int16_t(rect->bottom + dy);
}
