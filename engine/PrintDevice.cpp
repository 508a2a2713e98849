/*
 * Wraps the GDI-style calls around one owned device context, which Attach sets and every call here
 * uses. Results pass through unchanged, so callers judge success by the platform's codes. A
 * document runs from StartDoc through StartPage and EndPage pairs to EndDoc or AbortDoc.
 */
#include "engine/PrintDevice.h"

CPrintDevice::~CPrintDevice() {
    if (m_dc)
        DeleteDC(m_dc);
}

BOOL CPrintDevice::Attach(HDC dc) {
    // Attaching the handle already held must not delete it; attaching null deletes the current
    // context, as the print job's destructor does.
    if (m_dc && m_dc != dc)
        DeleteDC(m_dc);
    m_dc = dc;
    return dc != nullptr;
}

int16_t CPrintDevice::GetDeviceCaps(int16_t index) const {
    return ::GetDeviceCaps(m_dc, index);
}

int16_t CPrintDevice::StartDoc(const std::string& documentName) {
    DOCINFO info{sizeof(DOCINFO), documentName.c_str(), nullptr};
    return ::StartDoc(m_dc, &info);
}

int16_t CPrintDevice::StartPage() {
    return ::StartPage(m_dc);
}
int16_t CPrintDevice::EndPage() {
    return ::EndPage(m_dc);
}
int16_t CPrintDevice::EndDoc() {
    return ::EndDoc(m_dc);
}
int16_t CPrintDevice::AbortDoc() {
    return ::AbortDoc(m_dc);
}
std::string CPrintDevice::DocumentFile() const {
    return ::GetDocumentFile(m_dc);
}
bool CPrintDevice::IsBusy() const {
    return ::IsPrinterBusy(m_dc) != FALSE;
}
// The job's finish step takes 0 as still delivering and asks again, and a negative result as the
// error code.
int16_t CPrintDevice::EndDocWithoutWaiting() {
    return ::EndDocWithoutWaiting(m_dc);
}
bool CPrintDevice::IsDeliveringAside() const {
    return ::IsDeliveringAside(m_dc) != FALSE;
}
HFONT CPrintDevice::SelectObject(HFONT font) {
    return ::SelectObject(m_dc, font);
}

std::string CPrintDevice::TextFace(HFONT font) {
    HFONT previous = ::SelectObject(m_dc, font);
    // Starts empty, so a lookup that writes nothing yields an empty name, which the job's open
    // step refuses.
    char face[LF_FACESIZE] = "";
    ::GetTextFace(m_dc, sizeof face, face);
    ::SelectObject(m_dc, previous);
    return face;
}

int16_t CPrintDevice::DrawText(const std::string& text, RECT* rect, UINT format) {
    // The whole string, NUL bytes included: a NUL in a text file must not hide the rest
    // of its line.
    size_t length = text.size() < 32767 ? text.size() : 32767;
    // The count is 16-bit: without the cap, 40000 bytes would be passed as -25536.
    return ::DrawText(m_dc, text.data(), int16_t(length), rect, format);
}

int16_t CPrintDevice::DrawText(std::wstring_view text, RECT* rect, UINT format) {
    size_t length = text.size() < 32767 ? text.size() : 32767;
    return ::DrawTextW(m_dc, text.data(), int16_t(length), rect, format);
}

int16_t CPrintDevice::FrameRect(const RECT* rect, HBRUSH brush) {
    return ::FrameRect(m_dc, rect, brush);
}

COLORREF CPrintDevice::SetTextColor(COLORREF colour) {
    return ::SetTextColor(m_dc, colour);
}
