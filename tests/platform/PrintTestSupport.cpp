/*
 * Reads printed PDF and PostScript files back for the tests by running command-line tools and
 * parsing what they print or the PGM pictures they write. The text readers turn tool output into
 * words, styled characters, page sizes and font names; the renderers yield grey images that
 * CompareRenderings then weighs square by square. PGM files are written beside the document under
 * names derived from its path, so renderings of one document must not run at the same time. The
 * rest prepares what goes into printing: fonts, driver settings blocks, and a paper setting that
 * lasts as long as an object.
 */
#include "tests/platform/PrintTestSupport.h"

#include "platform/core/Unicode.h"
#include "platform/print/Module.h"
#include "platform/print/internal/DriverSettings.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace printtest {

namespace {

std::string Unescape(std::string text) {
    // The ampersand comes last, so that an escaped entity is undone once and no further:
    // "&amp;lt;" has no "&lt;" in it when that pair is tried, and then becomes the text "&lt;".
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities) {
        // Going on from at + 1 steps over the character just put in, so the "&" made from "&amp;"
        // cannot start another match.
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::strlen(entity), plain);
    }
    return text;
}

// A binary PGM file (comment lines, as ghostscript writes one, are skipped).
bool ReadPgm(const std::string& path, CGreyImage* image) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> fields;
    // The header is four words: magic, width, height and largest grey. An empty word means the end
    // of the input, which also ends the loop through the stream's state.
    while (fields.size() < 4 && in) {
        std::string word;
        in >> word;
        if (!word.empty() && word[0] == '#') {
            std::string rest;
            std::getline(in, rest);
            continue;
        }
        if (!word.empty())
            fields.push_back(word);
    }
    // One whitespace byte separates the header from the pixels. Skipping more would swallow pixels
    // whose values happen to be those of blanks.
    in.get();
    if (fields.size() != 4 || fields[0] != "P5" || fields[3] != "255")
        return false;
    image->width = std::stoi(fields[1]);
    image->height = std::stoi(fields[2]);
    if (image->width <= 0 || image->height <= 0)
        return false;
    image->pixels.resize(size_t(image->width) * size_t(image->height));
    // A file shorter than its header promises sets the stream's fail bit, which is kept in read
    // before the picture is deleted.
    in.read(reinterpret_cast<char*>(image->pixels.data()), std::streamsize(image->pixels.size()));
    const bool read = bool(in);
    std::remove(path.c_str());
    return read;
}

// Squares of BLOCK pixels: two rasterizers shade the edges of glyphs and place hairlines
// each their own way, a pixel apart now and then, so the pictures are compared square by
// square, by how dark each is, against b's square where it comes closest within a pixel.
constexpr int BLOCK = 4;
constexpr int BLOCK_TOLERANCE = 40; // of 255, the mean grey of a square

// The square must lie wholly inside the image, since At checks no bounds. The mean is rounded
// down: fifteen white pixels and a black one give 3825 / 16 = 239.
int MeanGrey(const CGreyImage& image, int left, int top) {
    int sum = 0;
    for (int y = top; y < top + BLOCK; ++y) {
        for (int x = left; x < left + BLOCK; ++x)
            sum += image.At(x, y);
    }
    return sum / (BLOCK * BLOCK);
}

} // namespace

// The number after name=" in text, from position at.
double Attribute(const std::string& text, size_t at, const std::string& name) {
    // The two characters added to the name's length are the equals sign and the opening quote.
    // atof stops at the closing quote, and a missing attribute counts as 0.
    size_t found = text.find(name + "=\"", at);
    return found == std::string::npos ? 0 : std::atof(text.c_str() + found + name.size() + 2);
}

std::vector<CWord> PdfWords(const std::string& pdf) {
    std::vector<CWord> words;
    std::string out = testsupport::RunCommand({"pdftotext", "-q", "-bbox", pdf, "-"}).out;
    // Each word's box stands in its opening tag and its text between that tag and the closing one.
    // Output that breaks off in the middle of a word ends the list with the words before it.
    for (size_t at = out.find("<word "); at != std::string::npos; at = out.find("<word ", at + 1)) {
        size_t open = out.find('>', at);
        size_t close = out.find("</word>", at);
        if (open == std::string::npos || close == std::string::npos)
            break;
        words.push_back({Unescape(out.substr(open + 1, close - open - 1)),
                         Attribute(out, at, "xMin"), Attribute(out, at, "yMin"),
                         Attribute(out, at, "xMax"), Attribute(out, at, "yMax")});
    }
    return words;
}

bool PdfPageSize(const std::string& pdf, double* width, double* height) {
    std::istringstream lines(testsupport::RunCommand({"pdfinfo", pdf}).out);
    std::string line;
    while (std::getline(lines, line)) {
        // The label is ten characters long, so the fields begin at 10. From "Page size: 595 x 842
        // pts" the stream takes 595, "x" and 842 and leaves the rest; the first such line decides
        // the result.
        if (line.rfind("Page size:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(10));
        std::string times;
        return bool(fields >> *width >> times >> *height) && times == "x";
    }
    return false;
}

// An attribute's value in an XML element.
static std::string XmlAttribute(const std::string& element, const std::string& name) {
    // The blank in front keeps a short name from matching the end of a longer one: x would
    // otherwise be found inside bbox.
    const std::string key = " " + name + "=\"";
    size_t start = element.find(key);
    if (start == std::string::npos)
        return {};
    start += key.size();
    std::string value = Unescape(element.substr(start, element.find('"', start) - start));
    // Characters beyond ASCII come as "&#x...;".
    for (size_t at = value.find("&#x"); at != std::string::npos; at = value.find("&#x", at + 1)) {
        const size_t end = value.find(';', at);
        if (end == std::string::npos)
            break;
        char bytes[4];
        const auto code =
            char32_t(std::strtoul(value.substr(at + 3, end - at - 3).c_str(), nullptr, 16));
        // For "&#xe9;" the digits "e9" give the code 0xE9, and all six characters are replaced by
        // its two UTF-8 bytes.
        value.replace(at, end - at + 1, std::string(bytes, size_t(EncodeUtf8(code, bytes))));
    }
    return value;
}

std::vector<CStyledChar> PdfStyledChars(const std::string& pdf) {
    std::vector<CStyledChar> chars;
    const std::string xml =
        testsupport::RunCommand({"mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf}).out;
    int page = 0;
    std::string font;
    // Walks the tags in order and carries the page number and the font along, because a
    // character's own tag names neither. Tags of other kinds are passed over.
    for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        const size_t end = xml.find('>', at);
        if (end == std::string::npos)
            break;
        const std::string element = xml.substr(at, end - at + 1);
        if (element.compare(0, 6, "<page ") == 0) {
            ++page;
        } else if (element.compare(0, 6, "<font ") == 0) {
            font = XmlAttribute(element, "name");
        } else if (element.compare(0, 6, "<char ") == 0) {
            CStyledChar c;
            c.page = page;
            c.font = font;
            c.colour = XmlAttribute(element, "color");
            c.x = std::stod(XmlAttribute(element, "x"));
            c.y = std::stod(XmlAttribute(element, "y"));
            c.text = XmlAttribute(element, "c");
            // The quad: upper left, upper right, lower left, lower right.
            std::istringstream quad(XmlAttribute(element, "quad"));
            // Equal left ends, as in 100 and 100, give a slant of 0; a top left at 103 over a
            // bottom left at 100 gives 3. A quad that cannot be read leaves the slant at 0.
            double ulx = 0, uly = 0, urx = 0, ury = 0, llx = 0;
            if (quad >> ulx >> uly >> urx >> ury >> llx)
                c.slant = ulx - llx;
            chars.push_back(c);
        }
        // The loop's step then searches from the character after this tag's end.
        at = end;
    }
    return chars;
}

std::vector<std::string> PdfFonts(const std::string& pdf) {
    std::vector<std::string> fonts;
    std::istringstream lines(testsupport::RunCommand({"pdffonts", pdf}).out);
    std::string line;
    for (int number = 0; std::getline(lines, line); ++number) {
        // The first two lines are the table's heading and the rule under it.
        if (number < 2 || line.empty())
            continue;
        std::string name = line.substr(0, line.find(' '));
        // A subset's name starts with six letters and a plus sign.
        if (name.size() > 7 && name[6] == '+')
            name.erase(0, 7);
        fonts.push_back(name);
    }
    return fonts;
}

bool RenderPdf(const std::string& pdf, int dpi, int x, int y, int width, int height,
               CGreyImage* image) {
    // With -singlefile pdftoppm adds just ".pgm" to this prefix and no page number, so the file's
    // name is known beforehand. The offsets and the size given to it are pixels at the chosen dpi.
    const std::string prefix = pdf + ".render";
    testsupport::CommandResult r = testsupport::RunCommand(
        {"pdftoppm", "-q", "-gray", "-singlefile", "-r", std::to_string(dpi), "-x",
         std::to_string(x), "-y", std::to_string(y), "-W", std::to_string(width), "-H",
         std::to_string(height), pdf, prefix});
    if (r.status != 0)
        return false;
    std::ifstream in(prefix + ".pgm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image->width >> image->height >> maxValue;
    // Steps over the single whitespace byte after the largest grey; the pixels start right behind
    // it.
    in.get();
    if (magic != "P5" || maxValue != 255 || image->width <= 0 || image->height <= 0)
        return false;
    image->pixels.resize(size_t(image->width) * size_t(image->height));
    in.read(reinterpret_cast<char*>(image->pixels.data()), std::streamsize(image->pixels.size()));
    std::remove((prefix + ".pgm").c_str());
    return bool(in);
}

CFont MakeFont(const char* face, int16_t height, int16_t width, int16_t weight, BYTE pitch) {
    LOGFONT font{};
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfWeight = weight;
    font.lfPitchAndFamily = pitch;
    // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so a longer
    // face name is cut and still ends in a NUL.
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CFont(CreateFontIndirect(&font));
}

std::vector<unsigned char> DriverBlock(const char* driver, const char* device) {
    const std::string moduleName = std::string(driver) + ".drv";
    HINSTANCE module = LoadLibrary(moduleName.c_str());
    // LoadLibrary returns values up to 32 as error codes, not as module handles.
    if (module <= 32)
        return {};
    auto extDeviceMode = reinterpret_cast<LPFNDEVMODE>(GetProcAddress(module, "ExtDeviceMode"));
    std::vector<unsigned char> block;
    if (extDeviceMode) {
        // With no output block and mode 0 the driver just answers how many bytes its block takes,
        // which may be more than a DEVMODE because its private part follows.
        int16_t size = extDeviceMode(nullptr, module, nullptr, device, "", nullptr, nullptr, 0);
        if (size > 0) {
            block.resize(size_t(size));
            // A refused copy empties the block, so callers see either a filled block or an empty
            // one. The module is released in both cases.
            if (extDeviceMode(nullptr, module, AsDevMode(block), device, "", nullptr, nullptr,
                              DM_COPY) != 1)
                block.clear();
        }
    }
    FreeLibrary(module);
    return block;
}

void SetBlockResolution(std::vector<unsigned char>& block, int16_t resolution) {
    // The private part starts right after the DEVMODE. It is copied out, changed and copied back,
    // so its other fields survive and no alignment is asked of the bytes. The block must hold both
    // parts, so an empty result of DriverBlock must not be passed in.
    CDriverExtra extra;
    std::memcpy(&extra, block.data() + sizeof(DEVMODE), sizeof extra);
    extra.resolution = resolution;
    std::memcpy(block.data() + sizeof(DEVMODE), &extra, sizeof extra);
}

CPaperEnvironment::CPaperEnvironment(const char* paper) {
    // The old value is copied before setenv, which may invalidate the pointer getenv gave. m_had
    // tells a variable that was unset from one that was set but empty, so the destructor can
    // restore either state. Nested objects have to end in reverse order.
    if (const char* old = std::getenv("PAPERSIZE"))
        m_old = old, m_had = true;
    setenv("PAPERSIZE", paper, 1);
}

CPaperEnvironment::~CPaperEnvironment() {
    if (m_had)
        setenv("PAPERSIZE", m_old.c_str(), 1);
    else
        unsetenv("PAPERSIZE");
}

// A grey image of one page of the PostScript file, rendered by ghostscript.
bool RenderPostScript(const std::string& ps, int page, int dpi, CGreyImage* image,
                      std::string* messages) {
    // The picture's name is the document's with ".pgm" added. ReadPgm deletes it once the pixels
    // are read.
    const std::string pgm = ps + ".pgm";
    std::string err;
    testsupport::CommandResult r = testsupport::RunShell(
        "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pgmraw -r" + std::to_string(dpi) +
            " -dTextAlphaBits=4 -dGraphicsAlphaBits=1 -dFirstPage=" + std::to_string(page) +
            " -dLastPage=" + std::to_string(page) +
            " -sOutputFile=" + testsupport::ShellQuoted(pgm) + " " + testsupport::ShellQuoted(ps),
        &err);
    *messages = r.out + err;
    // The status is added so that a failure leaves something in messages even if ghostscript
    // itself printed nothing.
    if (r.status != 0)
        *messages += "exit status " + std::to_string(r.status);
    return r.status == 0 && ReadPgm(pgm, image);
}

// Page n of the PDF as a grey image.
bool RenderPdfPage(const std::string& pdf, int page, int dpi, CGreyImage* image) {
    const std::string prefix = pdf + ".page";
    testsupport::CommandResult r = testsupport::RunCommand(
        {"pdftoppm", "-q", "-gray", "-singlefile", "-r", std::to_string(dpi), "-f",
         std::to_string(page), "-l", std::to_string(page), pdf, prefix});
    // The picture is looked for only after a successful run, so one left by an earlier run is not
    // taken for this page.
    return r.status == 0 && ReadPgm(prefix + ".pgm", image);
}

// The inked squares of a, and how many of them b shows differently.
std::pair<int, int> CompareRenderings(const CGreyImage& a, const CGreyImage& b) {
    int inked = 0, differ = 0;
    // A margin of one pixel is left on every side, so that b's square can move by one without
    // leaving the image. In pictures 10 wide, squares start at columns 1 and 5, and the second one
    // moved right ends at column 9, the last.
    const int width = std::min(a.width, b.width) - 1, height = std::min(a.height, b.height) - 1;
    for (int top = 1; top + BLOCK <= height; top += BLOCK) {
        for (int left = 1; left + BLOCK <= width; left += BLOCK) {
            const int meanA = MeanGrey(a, left, top);
            // 255 is the largest difference two greys can have, so the first of the nine positions
            // tried already replaces it or equals it.
            int closest = 255;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx)
                    closest = std::min(closest, std::abs(meanA - MeanGrey(b, left + dx, top + dy)));
            }
            // Greys from 250 up count as blank paper. One black pixel brings a white square down
            // to 239 and makes it inked.
            if (meanA < 250 || MeanGrey(b, left, top) < 250)
                ++inked;
            // A difference of 40 still passes and 41 counts. Where both squares are blank they are
            // at most 5 apart at the unmoved position, so the squares that differ are always among
            // the inked ones.
            differ += closest > BLOCK_TOLERANCE;
        }
    }
    return {inked, differ};
}

} // namespace printtest
