// Highlighted listings read back from real PDF files: each character's font and colour
// from mutool's structured text, the text from pdftotext, against the same files printed
// without highlighting.
#include "engine/PrintJob.h"
#include "tests/engine/JobTestSupport.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

using printtest::CStyledChar;
using testsupport::WriteFile;

namespace {

// Prints short source files through a real job and judges the PDF character by character.
// HighlightTest::Print writes the bytes to a temporary folder, runs the job and returns the styled
// characters. LinesOf groups these into printed lines, and FacesOfWord turns a word on those lines
// into the set of faces it was drawn in, while ExpectSamePlaces holds a highlighted printing
// against a plain one. The lines keep pointers into the vector they were built from, so that
// vector must outlive them. The tests share m_setup, which Print passes to a new job on each call,
// so switches have to be set before printing.
enum class Face { Regular, Bold, Italic };

// The match is a case-sensitive substring and bold is asked first, so a name ending in
// "BoldItalic" counts as Bold. A name with none of the three words is Regular.
Face FaceOf(const std::string& font) {
    if (font.find("Bold") != std::string::npos)
        return Face::Bold;
    if (font.find("Italic") != std::string::npos || font.find("Oblique") != std::string::npos)
        return Face::Italic;
    return Face::Regular;
}

const char* FaceName(Face face) {
    return face == Face::Bold ? "bold" : face == Face::Italic ? "italic" : "regular";
}

// The characters of one printed line, left to right.
struct CPrintedLine {
    int page;
    // The y of the line's first character; LinesOf measures later characters against it.
    double y;
    std::string text;
    std::vector<const CStyledChar*> chars; // one per byte of text, the character's first
};

// The characters in reading order: a reader may list a line's runs apart.
std::vector<const CStyledChar*> InReadingOrder(const std::vector<CStyledChar>& chars) {
    std::vector<const CStyledChar*> sorted;
    // The loop variable must stay a reference: the address kept is that of the element in the
    // caller's vector, and a copy's address would dangle.
    for (const CStyledChar& c : chars)
        sorted.push_back(&c);
    // Stable, so characters that compare equal keep the order in which the reader listed them.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CStyledChar* a, const CStyledChar* b) {
        if (a->page != b->page)
            return a->page < b->page;
        // Heights within half a unit count as one row, so at y 100.0 and 100.3 it is x that
        // decides. Without the tolerance a small difference in height would pull a character out
        // of its place in the line.
        if (std::abs(a->y - b->y) > 0.5)
            return a->y < b->y;
        return a->x < b->x;
    });
    return sorted;
}

std::vector<CPrintedLine> LinesOf(const std::vector<CStyledChar>& chars) {
    std::vector<CPrintedLine> lines;
    for (const CStyledChar* pc : InReadingOrder(chars)) {
        const CStyledChar& c = *pc;
        // Relies on the sorted order: a line is complete as soon as the page changes or y moves by
        // more than half a unit, and no later character can belong to it.
        if (lines.empty() || lines.back().page != c.page || std::abs(lines.back().y - c.y) > 0.5)
            lines.push_back({c.page, c.y, {}, {}});
        lines.back().text += c.text;
        // One pointer per byte keeps chars and text the same length. A two-byte "é" adds two
        // entries for the same character, so a byte offset from text.find can index chars
        // directly.
        for (size_t i = 0; i < c.text.size(); ++i)
            lines.back().chars.push_back(&c);
    }
    return lines;
}

// The faces a word is drawn in, everywhere it appears; empty when it is not printed.
std::set<Face> FacesOfWord(const std::vector<CPrintedLine>& lines, const std::string& word) {
    // The search is for a substring within one line: "int" is also found inside "print", and a
    // word broken by a wrap is not found at all. Choose test words with that in mind.
    std::set<Face> faces;
    for (const CPrintedLine& line : lines) {
        for (size_t at = line.text.find(word); at != std::string::npos;
             at = line.text.find(word, at + 1)) {
            for (size_t i = at; i < at + word.size(); ++i)
                faces.insert(FaceOf(line.chars[i]->font));
        }
    }
    return faces;
}

// Each character of the two printings on the same page and column: within a device unit
// (0.24 point at 300 dpi), where a column is more than four points. Plain text drifts by
// a reader's rounding of glyph widths over a line, and a wide character from a fallback
// face is placed to the unit.
void ExpectSamePlaces(const std::vector<CStyledChar>& styled,
                      const std::vector<CStyledChar>& plain) {
    const std::vector<const CStyledChar*> a = InReadingOrder(styled);
    const std::vector<const CStyledChar*> b = InReadingOrder(plain);
    // Ends this helper only, not the calling test, and keeps the loop below from indexing past the
    // end of b.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->text, b[i]->text) << "character " << i;
        EXPECT_EQ(a[i]->page, b[i]->page) << a[i]->text;
        EXPECT_NEAR(a[i]->x, b[i]->x, 0.3) << a[i]->text;
        EXPECT_NEAR(a[i]->y, b[i]->y, 0.1) << a[i]->text;
    }
}

// A listing and the words expected in each face. Because the check compares whole sets of faces, a
// listed word must be printed at least once and have the same face everywhere it occurs, even
// inside a longer word.
struct CSource {
    const char* name;
    const char* text;
    std::vector<std::string> bold, italic, plain;
};

// The names differ in kind: four have an extension, Makefile has none, and greet has none but
// begins with a "#!" line. The cases that must stay plain are in
// UnknownLanguagesBinaryFilesAndTheDumpPrintPlain.
const CSource kSources[] = {
    {"hello.c",
     "#include <stdio.h>\n/* greeting note */\nint main(void) {\n    return counter; // done\n}\n",
     {"#include", "int", "void", "return"},
     {"greeting note", "done"},
     {"main", "counter"}},
    {"widget.cpp",
     "class Widget {\npublic:\n    virtual ~Widget(); // tail words\n};\n",
     {"class", "public", "virtual"},
     {"tail words"},
     {"Widget"}},
    {"greet.py",
     "def greet(name):\n    # say hello\n    return name.upper()\n",
     {"def", "return"},
     {"say hello"},
     {"greet", "upper"}},
    {"check.sh",
     "if [ -n \"$x\" ]; then\n  echo hi # shell note\nfi\n",
     {"if", "then", "fi"},
     {"shell note"},
     {"echo"}},
    {"Makefile",
     "CFLAGS = -O2\n# build everything\nall: main.o\n\tcc -o app main.o\n",
     {"CFLAGS"},
     {"build everything"},
     {"app"}},
    {"greet",
     "#!/usr/bin/env python3\nimport sys\n# script comment\nprint(sys.argv)\n",
     {"import"},
     {"script comment"},
     {"argv"}},
};

class HighlightTest : public testing::Test {
protected:
    HighlightTest() {
        jobtest::UseLetterSheet(m_setup, m_home.File("out"));
        m_setup.XlateOemToAnsi = 0;
        // With no heading printed, lines[0] is the first line of the file itself; the tests that
        // count or index lines depend on it.
        m_setup.Header = 0;
    }

    // Prints the file and reads the PDF back; the PDF's path in m_pdf.
    std::vector<CStyledChar> Print(const std::string& name, const std::string& bytes) {
        WriteFile(m_home.File(name), bytes);
        CPrintJob job;
        job.SetFile(m_home.File(name));
        job.SetSetup(m_setup);
        jobtest::CRun run = jobtest::RunJob(job);
        // A prefix test: rfind from position 0 gives 0 only when the status begins with
        // "Completed". RunJob records at least one status, so back() is valid. EXPECT is used
        // because a fatal assertion cannot stand in a function that returns a value.
        EXPECT_EQ(run.statuses.back().rfind("Completed", 0), 0u) << run.statuses.back();
        // Replaced by every call, so whatever is wanted from one PDF through m_pdf has to be read
        // before the next Print.
        m_pdf = job.m_outputFile;
        return printtest::PdfStyledChars(m_pdf);
    }

    testsupport::TempWindowsDir m_home;
    CPrintSetup m_setup;
    std::string m_pdf;
};

TEST_F(HighlightTest, EachLanguageShowsKeywordsBoldCommentsItalicAndTheRestPlain) {
    for (const CSource& source : kSources) {
        SCOPED_TRACE(source.name);
        m_setup.Highlight = 0;
        const std::vector<CStyledChar> plain = Print(source.name, source.text);
        // Read now, because the highlighted printing below points m_pdf at its own result.
        const std::string plainText = testsupport::PdfText(m_pdf);
        std::set<std::string> plainFonts;
        for (const CStyledChar& c : plain)
            plainFonts.insert(c.font);
        EXPECT_EQ(plainFonts.size(), 1u) << "without highlighting the file is in one face";

        m_setup.Highlight = 1;
        const std::vector<CStyledChar> styled = Print(source.name, source.text);
        const std::vector<CPrintedLine> lines = LinesOf(styled);
        // A word that was not printed gives an empty set and so fails here too, rather than
        // passing unnoticed.
        auto expectFace = [&](const std::vector<std::string>& words, Face face) {
            for (const std::string& word : words)
                EXPECT_EQ(FacesOfWord(lines, word), std::set<Face>{face})
                    << word << " should be " << FaceName(face);
        };
        expectFace(source.bold, Face::Bold);
        expectFace(source.italic, Face::Italic);
        expectFace(source.plain, Face::Regular);
        // Every character where plain printing puts it, and the same text copied out.
        ExpectSamePlaces(styled, plain);
        EXPECT_EQ(testsupport::PdfText(m_pdf), plainText);
        for (const CStyledChar& c : styled)
            EXPECT_EQ(c.colour, "#000000") << c.text << ": monochrome unless asked";
    }
}

TEST_F(HighlightTest, ABlockCommentGoesOnAsACommentOnTheNextPage) {
    m_setup.LinesPerPage = 4;
    m_setup.PagesWide = 1;
    m_setup.Highlight = 1;
    const std::vector<CStyledChar> chars =
        Print("long.c", "int a;\nint b;\n/* first comment line\nsecond comment line\n"
                        "third comment line */\nint after;\n");
    const std::vector<CPrintedLine> lines = LinesOf(chars);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4].page, 2);
    EXPECT_EQ(lines[4].text, "third comment line */");
    EXPECT_EQ(FacesOfWord(lines, "third comment line"), std::set<Face>{Face::Italic});
    EXPECT_EQ(FacesOfWord(lines, "second"), std::set<Face>{Face::Italic});
    EXPECT_EQ(FacesOfWord(lines, "int"), std::set<Face>{Face::Bold});
    EXPECT_EQ(FacesOfWord(lines, "after"), std::set<Face>{Face::Regular});
}

TEST_F(HighlightTest, AWrappedLineKeepsItsStyleAcrossTheWrap) {
    m_setup.CharsPerLine = 20;
    m_setup.Highlight = 1;
    const std::string source = "x = 1; // this comment runs past twenty columns\nint y;\n";
    const std::vector<CStyledChar> styled = Print("wrap.c", source);
    const std::vector<CPrintedLine> lines = LinesOf(styled);
    ASSERT_GE(lines.size(), 3u);
    // The first 20 columns hold "x = 1; // this comme", so the wrap splits "comment" and the
    // second piece is again exactly 20 characters, its trailing space included. The words checked
    // below each lie whole on one piece.
    EXPECT_EQ(lines[1].text, "nt runs past twenty ");
    EXPECT_EQ(lines[2].text, "columns");
    EXPECT_EQ(FacesOfWord(lines, "runs past"), std::set<Face>{Face::Italic});
    EXPECT_EQ(FacesOfWord(lines, "columns"), std::set<Face>{Face::Italic});
    EXPECT_EQ(FacesOfWord(lines, "int"), std::set<Face>{Face::Bold});
    m_setup.Highlight = 0;
    // The vector returned by Print lives until this call ends, so the pointers ExpectSamePlaces
    // takes into it stay valid.
    ExpectSamePlaces(styled, Print("wrap.c", source));
}

TEST_F(HighlightTest, AWrappedLineGoingOnOnTheNextSheetKeepsItsStyle) {
    // One page a sheet of two lines: the comment's first part is drawn before the rest is
    // read.
    m_setup.PagesWide = 1;
    m_setup.LinesPerPage = 2;
    m_setup.CharsPerLine = 20;
    m_setup.Highlight = 1;
    const std::vector<CStyledChar> chars =
        Print("sheets.c", "int a;\n// this comment goes on past the sheet\nint b;\n");
    const std::vector<CPrintedLine> lines = LinesOf(chars);
    ASSERT_EQ(lines.size(), 4u);
    // These are exactly 20 characters and fill the second and last line of sheet 1, so the rest of
    // the comment opens sheet 2.
    EXPECT_EQ(lines[1].text, "// this comment goes");
    EXPECT_EQ(lines[2].page, 2);
    EXPECT_EQ(FacesOfWord(lines, "on past the"), std::set<Face>{Face::Italic});
    EXPECT_EQ(FacesOfWord(lines, "sheet"), std::set<Face>{Face::Italic});
    EXPECT_EQ(FacesOfWord(lines, "int"), std::set<Face>{Face::Bold});
}

TEST_F(HighlightTest, UnknownLanguagesBinaryFilesAndTheDumpPrintPlain) {
    struct CCase {
        const char* name;
        // A std::string built with a length can carry the zero byte in blob.c; a plain C string
        // would end after "int x;".
        std::string bytes;
        BOOL hexDump;
    };
    // The texts hold C keywords or comments throughout, so styling would show if it were applied.
    // The last two even have a .c name: blob.c differs by its control bytes, dump.c by the dump
    // switch.
    const CCase cases[] = {
        {"notes.xyz", "int main(void) { return 0; } /* not C here */\n", 0},
        {"README", "int main(void) { return 0; }\n", 0},
        {"blob.c", std::string("int x;\0\x01\x02 /* c */ return\n", 23), 0},
        {"dump.c", "int main(void) { return 0; } /* c */\n", 1},
    };
    m_setup.Highlight = 1;
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, since m_setup carries over from one printing to the next.
        m_setup.HexDump = c.hexDump;
        const std::vector<CStyledChar> chars = Print(c.name, c.bytes);
        ASSERT_FALSE(chars.empty());
        std::set<Face> faces;
        for (const CStyledChar& ch : chars)
            faces.insert(FaceOf(ch.font));
        EXPECT_EQ(faces, std::set<Face>{Face::Regular});
    }
}

TEST_F(HighlightTest, TheColourSetInksEachStyleAndKeepsItsFace) {
    m_setup.Highlight = 1;
    m_setup.HighlightColour = 1;
    const std::vector<CStyledChar> chars =
        Print("colour.c", "int n = 7; /* note */\nchar *s = \"text\";\n");
    const std::vector<CPrintedLine> lines = LinesOf(chars);
    // Looks at the first occurrence on each line only, unlike FacesOfWord, and gives an empty set
    // for a word that is not printed.
    auto coloursOf = [&](const std::string& word) {
        std::set<std::string> colours;
        for (const CPrintedLine& line : lines) {
            size_t at = line.text.find(word);
            if (at == std::string::npos)
                continue;
            for (size_t i = at; i < at + word.size(); ++i)
                colours.insert(line.chars[i]->colour);
        }
        return colours;
    };
    const std::set<std::string> comment = coloursOf("note");
    const std::set<std::string> string = coloursOf("text");
    const std::set<std::string> type = coloursOf("int");
    // A bare "n" would first be found inside "int"; with the " =" it is the variable.
    const std::set<std::string> plain = coloursOf("n =");
    EXPECT_EQ(plain, std::set<std::string>{"#000000"});
    for (const auto& colours : {comment, string, type}) {
        // Fatal, because begin() of an empty set must not be dereferenced on the next line.
        ASSERT_EQ(colours.size(), 1u);
        EXPECT_NE(*colours.begin(), "#000000");
    }
    EXPECT_NE(comment, string);
    EXPECT_EQ(FacesOfWord(lines, "note"), std::set<Face>{Face::Italic});
    EXPECT_EQ(FacesOfWord(lines, "int"), std::set<Face>{Face::Bold});
}

TEST_F(HighlightTest, AFamilyWithoutItalicSlantsItsCommentsAndKeepsTheColumns) {
    // Noto Sans Mono CJK has a bold face but no italic.
    m_setup.Family = "Noto Sans Mono CJK JP";
    m_setup.Highlight = 1;
    const std::string source = "int n = 7; /* slanted note */\n";
    const std::vector<CStyledChar> styled = Print("slant.c", source);
    // The reader puts spaces of its own between this face's narrow glyphs: the printed
    // characters are compared without spaces.
    std::string printed;
    // Runs parallel to printed: the expected text is ASCII, one byte a character, so the same
    // index serves both.
    std::vector<const CStyledChar*> chars;
    for (const CStyledChar* c : InReadingOrder(styled)) {
        if (c->text != " ") {
            printed += c->text;
            chars.push_back(c);
        }
    }
    ASSERT_EQ(printed, "intn=7;/*slantednote*/");
    for (size_t i = 0; i < chars.size(); ++i) {
        const CStyledChar& c = *chars[i];
        EXPECT_NE(c.font.find("NotoSansMonoCJK"), std::string::npos) << c.font;
        // Indices 0 to 2 are "int", the only keyword. Comparing the two conditions fails both for
        // a keyword that is not bold and for bold anywhere else.
        EXPECT_EQ(FaceOf(c.font) == Face::Bold, i < 3) << c.text << " " << c.font;
        // "intn=7;" takes indices 0 to 6, so the comment starts at 7: characters from there on
        // must slant and those before must stand upright.
        EXPECT_EQ(c.slant > 0.5, i >= printed.find("/*")) << c.text << " slant " << c.slant;
    }
    m_setup.Highlight = 0;
    ExpectSamePlaces(styled, Print("slant.c", source));
}

TEST_F(HighlightTest, UnicodeAndAnsiTextKeepTheirColumns) {
    m_setup.Highlight = 1;
    struct CCase {
        const char* name;
        std::string bytes;
    };
    // The literals are broken before an "e" because it is a hex digit and would otherwise be taken
    // into the escape in front of it.
    const CCase cases[] = {
        {"utf8.c", "/* gr\xc3\xbc\xc3\x9f"
                   "e \xe6\x97\xa5\xe6\x9c\xac */ int wide; // \xc3\xa9t\xc3\xa9\n"},
        {"ansi.c", "/* gr\xfc\xdf"
                   "e */ int narrow; // \xe9t\xe9\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left highlighting off for its plain printing.
        m_setup.Highlight = 1;
        const std::vector<CStyledChar> styled = Print(c.name, c.bytes);
        const std::vector<CPrintedLine> lines = LinesOf(styled);
        EXPECT_EQ(FacesOfWord(lines, "int"), std::set<Face>{Face::Bold});
        EXPECT_EQ(FacesOfWord(lines, "gr"), std::set<Face>{Face::Italic});
        // Searched as UTF-8 for both files: the single byte E9 in ansi.c has to come back from the
        // PDF as C3 A9 for the word to be found.
        EXPECT_EQ(FacesOfWord(lines, "t\xc3\xa9"), std::set<Face>{Face::Italic});
        m_setup.Highlight = 0;
        ExpectSamePlaces(styled, Print(c.name, c.bytes));
    }
}

// A line with right-to-left text is put in display order as a whole, as without
// highlighting: a string and a comment in Arabic or Hebrew keep the places the plain
// listing gives their characters, and the lines around it keep their styles.
TEST_F(HighlightTest, RightToLeftLinesKeepThePlacesOfThePlainListing) {
    const std::string source = "def greet():\n"
                               "    s = \"\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 123\"  "
                               "# \xd8\xaa\xd8\xb9\xd9\x84\xd9\x8a\xd9\x82\n"
                               "    x = 1  # \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d "
                               "\"\xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d\"\n"
                               "    return s  # plain note\n";
    m_setup.Highlight = 1;
    const std::vector<CStyledChar> styled = Print("rtl.py", source);
    const std::vector<CPrintedLine> lines = LinesOf(styled);
    // Faces are asked only of words on lines without right-to-left text; the two mixed lines are
    // held to the plain listing's places by the comparison at the end.
    EXPECT_EQ(FacesOfWord(lines, "def"), std::set<Face>{Face::Bold});
    EXPECT_EQ(FacesOfWord(lines, "return"), std::set<Face>{Face::Bold});
    EXPECT_EQ(FacesOfWord(lines, "plain note"), std::set<Face>{Face::Italic});
    m_setup.Highlight = 0;
    ExpectSamePlaces(styled, Print("rtl.py", source));
}

} // namespace
