/*
 * Supplies the behaviour a drawing backend gets when it overrides nothing: wide text is turned
 * into one ANSI byte per character and handed to the backend's own 8-bit drawing and measuring,
 * and document calls answer SP_ERROR. Drawing and measuring convert alike, so an extent fits the
 * string drawn.
 */
#include "platform/print/DeviceContext.h"

#include "platform/core/Unicode.h"

#include <string>

namespace {

std::string AsAnsi(const wchar_t* text, size_t length) {
    std::string ansi;
    ansi.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char byte = '?';
        // Codes are tried from 0 upwards and the first match wins; a character without one keeps
        // the question mark set above.
        for (int c = 0; c < 256; ++c) {
            if (char32_t(AnsiCharToUnicode(BYTE(c))) == char32_t(text[i])) {
                byte = char(c);
                break;
            }
        }
        ansi += byte;
    }
    return ansi;
}

} // namespace

int16_t CDeviceContext::DrawTextW(const wchar_t* text, size_t length, const RECT& rect,
                                  UINT format) {
    const std::string ansi = AsAnsi(text, length);
    return DrawText(ansi.data(), ansi.size(), rect, format);
}

POINT CDeviceContext::TextExtentW(const wchar_t* text, size_t length) {
    const std::string ansi = AsAnsi(text, length);
    return TextExtent(ansi.data(), ansi.size());
}

// A context that cannot print (an information context, the screen) keeps these.
int16_t CDeviceContext::StartDoc(const DOCINFO&) {
    return SP_ERROR;
}
int16_t CDeviceContext::StartPage() {
    return SP_ERROR;
}
int16_t CDeviceContext::EndPage() {
    return SP_ERROR;
}
int16_t CDeviceContext::EndDoc() {
    return SP_ERROR;
}
int16_t CDeviceContext::AbortDoc() {
    return SP_ERROR;
}
