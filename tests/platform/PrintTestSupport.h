// Helpers of the printing tests: documents printed through the real drivers into a
// folder, and what poppler's tools read back from them.
#pragma once

#include "platform/print/DevMode.h"
#include "platform/print/DeviceContext.h"
#include "platform/print/Gdi.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace printtest {

// A word as pdftotext -bbox reports it, in points from the page's top left.
struct CWord {
    std::string text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
std::vector<CWord> PdfWords(const std::string& pdf);

// A character as mutool draw -F stext reports it: its page (from 1), font, colour
// ("#rrggbb") and origin in points from the page's top left.
struct CStyledChar {
    int page = 0;
    std::string font;
    std::string colour;
    double x = 0, y = 0;
    // How far the top of the character's box lies right of its bottom: nought for upright
    // text, more for a slanted (italic or synthetically slanted) one.
    double slant = 0;
    std::string text; // the character, UTF-8
};
std::vector<CStyledChar> PdfStyledChars(const std::string& pdf);

// Page sizes in points as pdfinfo reports them.
bool PdfPageSize(const std::string& pdf, double* width, double* height);

// Font names as pdffonts lists them.
std::vector<std::string> PdfFonts(const std::string& pdf);

// A grey image of part of page 1, rendered by pdftoppm at dpi; 0 is black.
struct CGreyImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool IsDark(int x, int y) const { return At(x, y) < 128; }
    // The dark pixels in columns left..right-1 of rows top..bottom-1.
    int DarkPixels(int left, int top, int right, int bottom) const {
        int dark = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                dark += IsDark(x, y);
        return dark;
    }
};
bool RenderPdf(const std::string& pdf, int dpi, int x, int y, int width, int height,
               CGreyImage* image);
// The whole of page n (from 1) of a PDF, rendered by pdftoppm at dpi.
bool RenderPdfPage(const std::string& pdf, int page, int dpi, CGreyImage* image);
// The whole of page n of a PostScript file, rendered by ghostscript at dpi; messages gets
// what ghostscript said (nothing, for a sound file).
bool RenderPostScript(const std::string& ps, int page, int dpi, CGreyImage* image,
                      std::string* messages);
// Two renderings of one sheet compared square by square (two rasterizers shade edges and
// place hairlines each their own way, a pixel apart now and then): the squares with ink
// in either, and how many of them differ in darkness beyond a small tolerance.
std::pair<int, int> CompareRenderings(const CGreyImage& a, const CGreyImage& b);

struct CDcDelete {
    void operator()(CDeviceContext* dc) const { DeleteDC(dc); }
};
using CDc = std::unique_ptr<CDeviceContext, CDcDelete>;

CFont MakeFont(const char* face, int16_t height, int16_t width, int16_t weight = FW_NORMAL,
               BYTE pitch = FIXED_PITCH);

// The driver's device-mode block as GetDeviceMode obtains it: the size query, then DM_COPY.
std::vector<unsigned char> DriverBlock(const char* driver, const char* device);
inline DEVMODE* AsDevMode(std::vector<unsigned char>& block) {
    return reinterpret_cast<DEVMODE*>(block.data());
}
inline const DEVMODE* AsDevMode(const std::vector<unsigned char>& block) {
    return reinterpret_cast<const DEVMODE*>(block.data());
}
// Sets the resolution in a block's private part.
void SetBlockResolution(std::vector<unsigned char>& block, int16_t resolution);

// The system's default paper for the life of the object (PAPERSIZE, as libpaper reads it),
// so that what the drivers take for their default is known whatever the machine says.
class CPaperEnvironment {
public:
    explicit CPaperEnvironment(const char* paper);
    ~CPaperEnvironment();
    CPaperEnvironment(const CPaperEnvironment&) = delete;
    CPaperEnvironment& operator=(const CPaperEnvironment&) = delete;

private:
    std::string m_old;
    bool m_had = false;
};

// Device units to points and back at the context's resolution.
inline double ToUnits(double points, int resolution) {
    return points * resolution / 72.0;
}

} // namespace printtest
