// The PDF printer's own writer, read back with qpdf and poppler's tools: a document that
// is valid PDF, whose fonts are embedded subsets a reader can copy text out of, with its
// document information; a family with a Type 1 face drawn in its OpenType twin.
#include "platform/print/DeviceContext.h"
#include "platform/print/Gdi.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace printtest;

namespace {

constexpr UINT LINE = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;

// A document on the PDF driver; Finish ends it and gives its file.
class CDocument {
public:
    explicit CDocument(const char* name = "Quorvel: writer.txt")
        : m_dc(CreateDC("PDF", "PDF", m_home.Path().c_str(), nullptr)) {
        DOCINFO info{sizeof(DOCINFO), name, nullptr};
        EXPECT_GT(StartDoc(m_dc.get(), &info), 0);
    }
    ~CDocument() { SelectObject(m_dc.get(), nullptr); }
    HDC Dc() const { return m_dc.get(); }
    void Draw(const std::string& text, int16_t x, int16_t y, UINT align = 0) {
        RECT rect{x, y, 4000, int16_t(y + 100)};
        DrawText(m_dc.get(), text.c_str(), -1, &rect, LINE | align);
    }
    std::string Finish(const std::string& file = "writer.txt.pdf") {
        EXPECT_GT(EndDoc(m_dc.get()), 0);
        return m_home.File(file);
    }

private:
    testsupport::TempWindowsDir m_home;
    CDc m_dc;
};

std::string InfoField(const std::string& pdf, const std::string& field) {
    std::istringstream lines(testsupport::RunCommand({"pdfinfo", pdf}).out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            size_t value = line.find_first_not_of(' ', field.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    return "";
}

// pdffonts' table rows, without its two heading lines.
std::vector<std::string> FontRows(const std::string& pdf) {
    std::istringstream lines(testsupport::RunCommand({"pdffonts", pdf}).out);
    std::vector<std::string> rows;
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
        if (n++ >= 2 && !line.empty())
            rows.push_back(line);
    }
    return rows;
}

} // namespace

// Two sheets with a bold heading, a frame, text in the regular face with characters of
// the whole ANSI range: qpdf finds nothing wrong, each face is one embedded subset with a
// ToUnicode map, the text copies out as drawn, and the document tells its title, creator
// and creation date.
TEST(PdfWriter, DocumentsAreValidSearchableAndDescribed) {
    CDocument doc;
    CFont regular = MakeFont("Courier New", 100, 50);
    CFont bold = MakeFont("Courier New", 100, 50, FW_BOLD);
    CBrush black(CreateSolidBrush(RGB(0, 0, 0)));
    for (int sheet = 1; sheet <= 2; ++sheet) {
        ASSERT_GT(StartPage(doc.Dc()), 0);
        RECT frame{500, 500, 3500, 1500};
        FrameRect(doc.Dc(), &frame, black.Get());
        SelectObject(doc.Dc(), bold.Get());
        doc.Draw("heading.txt", 600, 600);
        doc.Draw("Page " + std::to_string(sheet), 600, 600, DT_RIGHT);
        SelectObject(doc.Dc(), regular.Get());
        doc.Draw("Gr\xFC\xDF"
                 "e \x80 5 \x93quoted\x94 (paren) back\\slash",
                 600, 800);
        doc.Draw("na\xEFve caf\xE9", 600, 900);
        ASSERT_GT(EndPage(doc.Dc()), 0);
    }
    const std::string pdf = doc.Finish();

    testsupport::CommandResult check = testsupport::RunCommand({"qpdf", "--check", pdf});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos)
        << check.out;

    std::vector<std::string> fonts = FontRows(pdf);
    ASSERT_EQ(fonts.size(), 2u);
    for (const std::string& row : fonts) {
        // NAME  CID TrueType  Identity-H  yes yes yes  OBJ 0
        EXPECT_NE(row.find("CID TrueType"), std::string::npos) << row;
        EXPECT_NE(row.find("Identity-H"), std::string::npos) << row;
        EXPECT_NE(row.find("yes yes yes"), std::string::npos) << row;
        EXPECT_EQ(row.find('+'), 6u) << "a subset's tagged name: " << row;
    }
    EXPECT_NE(fonts[0].find("Bold"), fonts[1].find("Bold"));

    const std::string text = testsupport::PdfText(pdf);
    EXPECT_NE(text.find("heading.txt"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Gr\u00fc\u00dfe \u20ac 5 \u201cquoted\u201d (paren) back\\slash"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("na\u00efve caf\u00e9"), std::string::npos) << text;

    EXPECT_EQ(InfoField(pdf, "Title"), "Quorvel: writer.txt");
    EXPECT_EQ(InfoField(pdf, "Creator"), "Quorvel");
    EXPECT_FALSE(InfoField(pdf, "CreationDate").empty());
    EXPECT_EQ(InfoField(pdf, "Pages"), "2");
    const std::string version = InfoField(pdf, "PDF version");
    EXPECT_GE(version, "1.4") << version;
}

// A title beyond plain ASCII is kept as its characters.
TEST(PdfWriter, TheTitleKeepsItsCharacters) {
    CDocument doc("Quorvel: r\xC3\xA9sum\xC3\xA9.txt"); // UTF-8, as file names are
    ASSERT_GT(StartPage(doc.Dc()), 0);
    doc.Draw("x", 600, 600);
    ASSERT_GT(EndPage(doc.Dc()), 0);
    const std::string pdf = doc.Finish("r\xC3\xA9sum\xC3\xA9.txt.pdf");
    EXPECT_EQ(InfoField(pdf, "Title"), "Quorvel: r\u00e9sum\u00e9.txt");
}

// A family installed both as Type 1 and as OpenType is drawn in its OpenType face, which
// the writer embeds: a Type 1 face is never matched, so every document stays with the
// writer.
TEST(PdfWriter, AFamilyWithATypeOneFaceIsDrawnInItsOpenTypeTwin) {
    const std::string format =
        testsupport::RunCommand({"fc-match", "-f", "%{fontformat}", "Nimbus Sans Narrow"}).out;
    ASSERT_EQ(format, "Type 1") << "fonts-urw-base35 gives this Type 1 face";
    CDocument doc;
    ASSERT_GT(StartPage(doc.Dc()), 0);
    CBrush black(CreateSolidBrush(RGB(0, 0, 0)));
    RECT frame{500, 500, 3500, 1500};
    FrameRect(doc.Dc(), &frame, black.Get());
    CFont narrow = MakeFont("Nimbus Sans Narrow", 100, 0, FW_NORMAL, VARIABLE_PITCH);
    SelectObject(doc.Dc(), narrow.Get());
    char face[LF_FACESIZE] = {};
    GetTextFace(doc.Dc(), LF_FACESIZE, face);
    EXPECT_STREQ(face, "Nimbus Sans Narrow");
    doc.Draw("narrow words", 600, 600);
    ASSERT_GT(EndPage(doc.Dc()), 0);
    ASSERT_GT(StartPage(doc.Dc()), 0);
    doc.Draw("second sheet", 600, 600);
    ASSERT_GT(EndPage(doc.Dc()), 0);
    const std::string pdf = doc.Finish();

    EXPECT_EQ(InfoField(pdf, "Producer"), "");
    EXPECT_EQ(InfoField(pdf, "Pages"), "2");
    bool narrowEmbedded = false;
    for (const std::string& row : FontRows(pdf)) {
        if (row.find("NimbusSansNarrow") != std::string::npos)
            narrowEmbedded = row.find("CID Type 0C") != std::string::npos;
    }
    EXPECT_TRUE(narrowEmbedded);
    const std::string text = testsupport::PdfText(pdf);
    EXPECT_NE(text.find("narrow words"), std::string::npos) << text;
    EXPECT_NE(text.find("second sheet"), std::string::npos) << text;
    CGreyImage image;
    ASSERT_TRUE(RenderPdf(pdf, 600, 400, 400, 200, 200, &image));
    EXPECT_TRUE(image.IsDark(100, 100)) << "the frame's corner at (500, 500)";
    EXPECT_EQ(testsupport::RunCommand({"qpdf", "--check", pdf}).status, 0);
}

// A document aborted, or whose context is deleted in the middle of a sheet, leaves
// nothing behind.
TEST(PdfWriter, ADocumentThatDoesNotCompleteLeavesNothing) {
    testsupport::TempWindowsDir home;
    CFont narrow = MakeFont("Nimbus Sans Narrow", 100, 0, FW_NORMAL, VARIABLE_PITCH);
    for (bool abort : {true, false}) {
        CDc dc(CreateDC("PDF", "PDF", home.Path().c_str(), nullptr));
        DOCINFO info{sizeof(DOCINFO), "Quorvel: unfinished.txt", nullptr};
        ASSERT_GT(StartDoc(dc.get(), &info), 0);
        ASSERT_GT(StartPage(dc.get()), 0);
        SelectObject(dc.get(), narrow.Get());
        RECT rect{600, 600, 4000, 700};
        DrawText(dc.get(), "narrow", -1, &rect, LINE);
        ASSERT_GT(EndPage(dc.get()), 0);
        ASSERT_GT(StartPage(dc.get()), 0);
        DrawText(dc.get(), "more", -1, &rect, LINE);
        if (abort) {
            EXPECT_GT(AbortDoc(dc.get()), 0);
        }
        SelectObject(dc.get(), nullptr);
    }
    for (const std::string& name : testsupport::ListDir(home.Path())) {
        EXPECT_EQ(name.find(".pdf"), std::string::npos) << name;
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    }
}
