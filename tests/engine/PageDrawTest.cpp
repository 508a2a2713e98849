// What a drawn page looks like on the sheet: jobs printed to real PDF files, the words
// read back with their boxes by pdftotext and the frames from pixels rendered by pdftoppm.
#include "engine/PrintJob.h"
#include "tests/engine/JobTestSupport.h"
#include "tests/platform/PrintTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using printtest::CWord;
using testsupport::WriteFile;

namespace {

const CWord* FindWord(const std::vector<CWord>& words, const std::string& text) {
    for (const CWord& word : words) {
        if (word.text == text)
            return &word;
    }
    return nullptr;
}

// The words whose vertical middle lies in the band and that start between left and right
// (a little slack on the left for the rounding of positions), left to right.
std::vector<CWord> WordsInBand(const std::vector<CWord>& words, double top, double bottom,
                               double left, double right) {
    std::vector<CWord> band;
    for (const CWord& word : words) {
        double middle = (word.yMin + word.yMax) / 2;
        if (middle >= top && middle < bottom && word.xMin >= left - 0.1 && word.xMin < right)
            band.push_back(word);
    }
    std::sort(band.begin(), band.end(),
              [](const CWord& a, const CWord& b) { return a.xMin < b.xMin; });
    return band;
}

std::string Joined(const std::vector<CWord>& words) {
    std::string text;
    for (const CWord& word : words)
        text += (text.empty() ? "" : " ") + word.text;
    return text;
}

class PageDrawTest : public testing::Test {
protected:
    PageDrawTest() {
        m_setup.XlateOemToAnsi = 0;
        for (const char* name : {"TZ", "LOCPATH"}) {
            const char* value = std::getenv(name);
            m_savedEnv.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~PageDrawTest() override {
        std::setlocale(LC_ALL, "C");
        for (const auto& [name, value] : m_savedEnv) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        tzset();
    }

    std::string Port() const { return m_home.File("out"); }

    // Prints the file through a job on the setup; the job stays for its layout.
    std::string Print(const std::string& name, const std::string& bytes) {
        WriteFile(m_home.File(name), bytes);
        return PrintWritten(name);
    }
    std::string PrintWritten(const std::string& name) {
        m_job = std::make_unique<CPrintJob>();
        m_job->SetFile(m_home.File(name));
        m_job->SetSetup(m_setup);
        jobtest::CRun run = jobtest::RunJob(*m_job);
        EXPECT_EQ(run.statuses.back().rfind("Completed", 0), 0u) << run.statuses.back();
        return jobtest::PdfOf(Port(), name);
    }

    // The cell origin of cell k on a sheet, in device units.
    int CellX(int k) const {
        return k % m_setup.PagesWide * m_job->m_pitchX + m_job->m_marginX + m_job->m_offsetX;
    }
    int CellY(int k) const {
        return k / m_setup.PagesWide * m_job->m_pitchY + m_job->m_marginY + m_job->m_offsetY;
    }

    testsupport::TempWindowsDir m_home;
    CPrintSetup m_setup;
    std::unique_ptr<CPrintJob> m_job;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_savedEnv;
};

// The default label of a line number.
std::string FormatLabel(size_t number) {
    char label[32];
    std::snprintf(label, sizeof label, "%04zu:", number);
    return label;
}

// A locale of another language for this test only, made from the system's locale sources;
// false when they are not installed.
bool UseGermanLocale(const std::string& folder) {
    testsupport::CommandResult made = testsupport::RunCommand(
        {"localedef", "-i", "de_DE", "-f", "UTF-8", folder + "/de_DE.UTF-8"});
    if (made.status != 0)
        return false;
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

} // namespace

TEST_F(PageDrawTest, LinesHeadingAndDateLieWhereTheLayoutPutsThem) {
    const int dpi = 300;
    jobtest::UseLetterSheet(m_setup, Port());
    // Local time five and a half hours ahead of UTC, and German names in the user's
    // locale: the heading must show local time with English names all the same.
    setenv("TZ", "QRV-05:30", 1);
    bool german = UseGermanLocale(m_home.Path());
    if (german) {
        char name[64];
        struct tm sunday {};
        sunday.tm_wday = 0;
        std::strftime(name, sizeof name, "%A", &sunday);
        EXPECT_STREQ(name, "Sonntag");
    } else {
        std::cout << "note: no German locale could be made; the names are checked in C\n";
    }

    std::string text = std::string(80, 'X') + "\n";
    for (int i = 2; i <= 66 + 10; ++i)
        text += "w" + std::to_string(i) + " tail\n";
    const std::string path = m_home.File("notes.txt");
    WriteFile(path, text);
    const std::time_t fileTime = 1615129445; // 15:04:05 UTC on Sunday, 7 March 2021
    struct timespec times[2] = {{fileTime, 0}, {fileTime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    m_setup.UseFileTime = 1;
    std::string pdf = PrintWritten("notes.txt");
    ASSERT_EQ(testsupport::PdfPageCount(pdf), 1);
    // Back to the C locale, in which the tools' numbers are read.
    std::setlocale(LC_ALL, "C");

    std::vector<CWord> words = printtest::PdfWords(pdf);
    ASSERT_FALSE(words.empty());
    const CPrintJob& job = *m_job;
    auto points = [&](double units) { return units * 72.0 / dpi; };
    const double unit = points(1);

    for (int cell = 0; cell < 2; ++cell) {
        SCOPED_TRACE(cell);
        const double left = points(CellX(cell)), top = points(CellY(cell));
        const double right = points(CellX(cell) + job.m_textWidth);
        const double line = points(job.m_lineHeight);

        // The heading: file name left, date and time centred, page number right.
        std::vector<CWord> heading = WordsInBand(words, top, top + line, left, right);
        ASSERT_GE(heading.size(), 3u);
        EXPECT_EQ(heading.front().text, "notes.txt");
        EXPECT_NEAR(heading.front().xMin, left, unit);
        EXPECT_EQ(heading[heading.size() - 2].text, "Page");
        EXPECT_EQ(heading.back().text, std::to_string(cell + 1));
        EXPECT_NEAR(heading.back().xMax, right, unit);
        std::vector<CWord> date(heading.begin() + 1, heading.end() - 2);
        ASSERT_FALSE(date.empty());
        EXPECT_EQ(Joined(date), "08:34 PM, Sunday, March 07, 2021");
        EXPECT_NEAR((date.front().xMin + date.back().xMax) / 2, (left + right) / 2, unit);

        // The second line of the cell stays empty; the text lines follow, each inside
        // its line of the text area.
        EXPECT_TRUE(WordsInBand(words, top + line, top + 2 * line, left, right).empty());
        for (int i = 0; i < 66; ++i) {
            const double lineTop = top + (2 + i) * line;
            std::vector<CWord> found = WordsInBand(words, lineTop, lineTop + line, left, right);
            if (cell == 1 && i >= 10) {
                EXPECT_TRUE(found.empty()) << i;
                continue;
            }
            ASSERT_FALSE(found.empty()) << "line " << i;
            EXPECT_GE(found.front().xMin, left - unit);
            EXPECT_LE(found.back().xMax, right + unit);
            EXPECT_GE(found.front().yMin, lineTop - unit);
            EXPECT_LE(found.front().yMax, lineTop + line + unit);
            int number = cell * 66 + i + 1;
            if (number == 1) {
                // A line of CharsPerLine characters fills the text width.
                EXPECT_EQ(found.front().text, std::string(80, 'X'));
                EXPECT_NEAR(found.front().xMin, left, unit);
                EXPECT_NEAR(found.front().xMax, right, unit);
            } else {
                EXPECT_EQ(Joined(found), "w" + std::to_string(number) + " tail");
            }
        }
    }
}

// With line numbers the label and CharsPerLine characters share the text width; here the
// width is a multiple of both, so they fill it exactly.
TEST_F(PageDrawTest, LabelAndLineFillTheTextWidthAndContinuationsGetABlankLabel) {
    jobtest::UseLetterSheet(m_setup, Port());
    m_setup.PagesWide = 1;
    m_setup.CharsPerLine = 10;
    m_setup.LinesPerPage = 2;
    m_setup.HMargin = 283; // a cell of 1602 units: text 1600 = 16 columns of 100
    m_setup.LineNumbers = 1;
    std::string pdf = Print("n.txt", "abcdefghij\nklmnopqrstuvwx\nyz\n");
    ASSERT_EQ(m_job->m_textWidth, 1600);
    ASSERT_EQ(m_job->m_font.Get()->logFont.lfWidth, 100);
    std::vector<CWord> words = printtest::PdfWords(pdf);
    auto points = [&](double units) { return units * 72.0 / 300; };
    const double unit = points(1);
    const double left = points(CellX(0)), right = points(CellX(0) + 1600);

    const CWord* first = FindWord(words, "abcdefghij");
    ASSERT_NE(first, nullptr);
    const CWord* label = FindWord(words, "0001:");
    ASSERT_NE(label, nullptr);
    EXPECT_NEAR(label->xMin, left, unit);
    EXPECT_NEAR(first->xMin, left + points(600), unit);
    EXPECT_NEAR(first->xMax, right, unit);
    // Line 2 goes on at the top of the next page behind six spaces.
    const CWord* continued = FindWord(words, "uvwx");
    ASSERT_NE(continued, nullptr);
    EXPECT_NEAR(continued->xMin, left + points(600), unit);
    EXPECT_NE(FindWord(words, "0003:"), nullptr);
    EXPECT_EQ(
        std::count_if(words.begin(), words.end(), [](const CWord& w) { return w.text == "0002:"; }),
        1);
}

TEST_F(PageDrawTest, SecondRowLiesOnePitchBelowAndOffsetsMoveEveryCell) {
    jobtest::UseLetterSheet(m_setup, Port());
    m_setup.PagesHigh = 2;
    m_setup.LinesPerPage = 30;
    m_setup.HOffset = -10;
    m_setup.VOffset = 20;
    std::string pdf = Print("rows.txt", "one\fthree\ffive\fseven\n");
    std::vector<CWord> words = printtest::PdfWords(pdf);
    auto points = [&](double units) { return units * 72.0 / 300; };
    const double unit = points(1);
    ASSERT_EQ(m_job->m_offsetX, -30);
    ASSERT_EQ(m_job->m_offsetY, 60);
    const char* texts[] = {"one", "three", "five", "seven"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(texts[k]);
        const CWord* word = FindWord(words, texts[k]);
        ASSERT_NE(word, nullptr);
        EXPECT_NEAR(word->xMin, points(CellX(k)), unit);
        // Below the heading and its empty line.
        const double top = points(CellY(k) + 2 * m_job->m_lineHeight);
        EXPECT_GE(word->yMin, top - unit);
        EXPECT_LE(word->yMax, top + points(m_job->m_lineHeight) + unit);
    }
    EXPECT_NEAR(FindWord(words, "five")->yMin - FindWord(words, "one")->yMin,
                points(m_job->m_pitchY), unit);
    EXPECT_NEAR(FindWord(words, "three")->xMin - FindWord(words, "one")->xMin,
                points(m_job->m_pitchX), unit);
}

TEST_F(PageDrawTest, WithoutHeadingTheFirstLineIsDrawnAtTheCellOrigin) {
    jobtest::UseLetterSheet(m_setup, Port());
    m_setup.Header = 0;
    std::string pdf = Print("plain.txt", "first\nsecond\n");
    std::vector<CWord> words = printtest::PdfWords(pdf);
    auto points = [&](double units) { return units * 72.0 / 300; };
    const CWord* first = FindWord(words, "first");
    ASSERT_NE(first, nullptr);
    EXPECT_GE(first->yMin, points(CellY(0) - 1));
    EXPECT_LE(first->yMax, points(CellY(0) + m_job->m_lineHeight + 1));
    EXPECT_EQ(FindWord(words, "plain.txt"), nullptr);
    EXPECT_EQ(FindWord(words, "Page"), nullptr);
}

// Frames on the example sheet, whose layout has gutters of 34 and 28 units: the page
// frame lies 8 units beside the text area and 7 above and below it; the heading frame 2
// units around the heading line. At 320 dots per inch one pixel is one device unit.
TEST_F(PageDrawTest, FramesLieAroundTheTextAreaAndTheHeading) {
    jobtest::UseExampleSheet(m_setup, Port());
    m_setup.FramePage = 1;
    m_setup.FrameHeader = 1;
    std::string pdf = Print("framed.txt", "a\nb\nc\fd\n");
    ASSERT_EQ(m_job->m_gutterX, 34);
    ASSERT_EQ(m_job->m_gutterY, 28);
    printtest::CGreyImage image;
    ASSERT_TRUE(printtest::RenderPdf(pdf, jobtest::kExampleResolution, 0, 0, 787, 600, &image));
    ASSERT_EQ(image.width, 787);
    ASSERT_EQ(image.height, 600);

    for (int x0 : {34, 433}) {
        SCOPED_TRACE(x0);
        // The page frame: (x0 - 8, 21) to (x0 + 328, 579), one unit wide inside that.
        const int left = x0 - 8, right = x0 + 320 + 8 - 1, top = 28 - 7, bottom = 28 + 544 + 7 - 1;
        for (int y = top; y <= bottom; ++y) {
            ASSERT_TRUE(image.IsDark(left, y)) << y;
            ASSERT_TRUE(image.IsDark(right, y)) << y;
            ASSERT_FALSE(image.IsDark(left - 1, y)) << y;
            ASSERT_FALSE(image.IsDark(right + 1, y)) << y;
        }
        for (int x = left; x <= right; ++x) {
            ASSERT_TRUE(image.IsDark(x, top)) << x;
            ASSERT_TRUE(image.IsDark(x, bottom)) << x;
            ASSERT_FALSE(image.IsDark(x, top - 1)) << x;
            ASSERT_FALSE(image.IsDark(x, bottom + 1)) << x;
        }
        // Inside it, below the few lines of text, nothing.
        for (int y = 100; y < bottom; ++y)
            ASSERT_FALSE(image.IsDark(left + 1, y) || image.IsDark(x0 + 100, y)) << y;

        // The heading frame: the heading line (x0, 28) to (x0 + 320, 36), 2 units larger.
        const int hLeft = x0 - 2, hRight = x0 + 320 + 2 - 1, hTop = 26, hBottom = 37;
        for (int y = hTop; y <= hBottom; ++y) {
            EXPECT_TRUE(image.IsDark(hLeft, y)) << y;
            EXPECT_TRUE(image.IsDark(hRight, y)) << y;
            EXPECT_FALSE(image.IsDark(hLeft - 1, y)) << y;
            EXPECT_FALSE(image.IsDark(hRight + 1, y)) << y;
        }
        for (int x = hLeft; x <= hRight; ++x) {
            EXPECT_TRUE(image.IsDark(x, hTop)) << x;
            EXPECT_TRUE(image.IsDark(x, hBottom)) << x;
            EXPECT_FALSE(image.IsDark(x, hTop - 1)) << x;
            EXPECT_FALSE(image.IsDark(x, hBottom + 1)) << x;
        }
    }
}

TEST_F(PageDrawTest, WithoutHeadingNoHeadingFrameAndThePageFrameCoversTheLinesOnly) {
    jobtest::UseExampleSheet(m_setup, Port());
    m_setup.FramePage = 1;
    m_setup.FrameHeader = 1;
    m_setup.Header = 0;
    std::string pdf = Print("bare.txt", "a\n");
    const CPrintJob& job = *m_job;
    ASSERT_EQ(job.m_linesPerCell, 66);
    printtest::CGreyImage image;
    ASSERT_TRUE(printtest::RenderPdf(pdf, jobtest::kExampleResolution, 0, 0, 787, 600, &image));
    const int x0 = CellX(0), y0 = CellY(0);
    const int left = x0 - job.m_gutterX / 4;
    const int top = y0 - job.m_gutterY / 4;
    const int bottom = y0 + 66 * job.m_lineHeight + job.m_gutterY / 4 - 1;
    EXPECT_TRUE(image.IsDark(left, (top + bottom) / 2));
    EXPECT_TRUE(image.IsDark(left + 50, top));
    EXPECT_TRUE(image.IsDark(left + 50, bottom));
    EXPECT_FALSE(image.IsDark(left + 50, bottom + 1));
    EXPECT_FALSE(image.IsDark(left + 50, top - 1));
    // Where the heading frame would be, nothing; the one line starts at the origin.
    for (int x = x0 - 2; x < x0 + 322; ++x)
        EXPECT_FALSE(image.IsDark(x, y0 - 2)) << x;
    bool ink = false;
    for (int y = y0; y < y0 + job.m_lineHeight; ++y)
        for (int x = x0; x < x0 + 4; ++x)
            ink = ink || image.IsDark(x, y);
    EXPECT_TRUE(ink);
}

namespace {

// The words of the line at index i (from 0) of cell 0, below the heading.
std::vector<CWord> LineWords(const std::vector<CWord>& words, const CPrintJob& job, int i,
                             double points) {
    const double top = (job.m_marginY + (2 + i) * job.m_lineHeight) * points;
    const double left = job.m_marginX * points;
    return WordsInBand(words, top, top + job.m_lineHeight * points, left,
                       left + job.m_textWidth * points);
}

} // namespace

TEST_F(PageDrawTest, Utf8TextPrintsAsItsCharactersOnTheirColumns) {
    jobtest::UseLetterSheet(m_setup, Port());
    const std::string text = "Grüße — 5 €\n"
                             "Αλφα βήτα γάμμα\n"
                             "Привет мир\n"
                             "日本語 x\n"
                             "漢字 abc\n"
                             "e\xCC\x81t\xC3\xA9 z\n"; // a combining acute accent
    const std::string pdf = Print("café.txt", text);
    ASSERT_TRUE(testsupport::FileExists(pdf)) << "the PDF is named after the file";
    const double points = 72.0 / 300;
    const double column = m_job->m_textWidth * points / m_setup.CharsPerLine;
    const double left = m_job->m_marginX * points;
    std::vector<CWord> words = printtest::PdfWords(pdf);

    const double top = m_job->m_marginY * points;
    std::vector<CWord> heading =
        WordsInBand(words, top, top + m_job->m_lineHeight * points, left, 1e9);
    ASSERT_FALSE(heading.empty());
    EXPECT_EQ(heading.front().text, "café.txt");

    struct Expected {
        std::vector<std::pair<std::string, int>> words; // each with the column it starts at
    };
    const Expected lines[] = {
        {{{"Grüße", 0}, {"—", 6}, {"5", 8}, {"€", 10}}},
        {{{"Αλφα", 0}, {"βήτα", 5}, {"γάμμα", 10}}},
        {{{"Привет", 0}, {"мир", 7}}},
        {{{"日本語", 0}, {"x", 7}}}, // three wide characters take six columns
        {{{"漢字", 0}, {"abc", 5}}},
    };
    for (int i = 0; i < int(std::size(lines)); ++i) {
        SCOPED_TRACE(i);
        std::vector<CWord> found = LineWords(words, *m_job, i, points);
        ASSERT_EQ(found.size(), lines[i].words.size()) << Joined(found);
        for (size_t k = 0; k < found.size(); ++k) {
            EXPECT_EQ(found[k].text, lines[i].words[k].first);
            EXPECT_NEAR(found[k].xMin, left + lines[i].words[k].second * column, column / 4)
                << found[k].text;
        }
    }
    // The combining accent takes no column and is drawn over its letter; the reader may
    // part it from the letter, but reads the same characters.
    std::vector<CWord> marked = LineWords(words, *m_job, 5, points);
    ASSERT_GE(marked.size(), 2u);
    std::string markedText;
    for (size_t k = 0; k + 1 < marked.size(); ++k)
        markedText += marked[k].text;
    EXPECT_EQ(markedText, "e\xCC\x81té");
    EXPECT_EQ(marked.back().text, "z");
    EXPECT_NEAR(marked.back().xMin, left + 4 * column, column / 4);

    // Width of the wide characters: "x" after three of them ends at its own column's end.
    std::vector<CWord> wide = LineWords(words, *m_job, 3, points);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_NEAR(wide[0].xMax, left + 6 * column, column / 2);

    // The characters Liberation Mono lacks come from a fallback face, embedded.
    std::vector<std::string> fonts = printtest::PdfFonts(pdf);
    bool fallback = false;
    for (const std::string& font : fonts)
        fallback = fallback || font.find("CJK") != std::string::npos;
    EXPECT_TRUE(fallback) << testing::PrintToString(fonts);
}

// Lines of later sheets are read into the lines of sheets already drawn: each is drawn as
// its own text, behind its own label, whatever the line before it in that place held.
TEST_F(PageDrawTest, NumberedUtf8LinesOnEverySheetReadAsTheirOwn) {
    jobtest::UseLetterSheet(m_setup, Port());
    m_setup.Header = 0;
    m_setup.LineNumbers = 1;
    const int firstSheet = 2 * m_setup.LinesPerPage;
    std::vector<std::string> lines;
    for (int i = 0; i < firstSheet; ++i)
        lines.push_back(i % 2 == 0 ? "Grüße—" + std::to_string(i) : "plain");
    for (const char* later : {"Привет", "ascii", "日本語", "€5", "ü"})
        lines.push_back(later);
    std::string text;
    std::string expected;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i] + "\n";
        expected += (expected.empty() ? "" : " ") + FormatLabel(i + 1) + " " + lines[i];
    }
    std::vector<CWord> words = printtest::PdfWords(Print("n.txt", text));
    EXPECT_EQ(Joined(words), expected);
    // On the second sheet each text starts behind its label, on the seventh column.
    const double points = 72.0 / 300;
    const double column = m_job->m_charWidth * points;
    for (const char* later : {"Привет", "ascii", "日本語", "€5", "ü"}) {
        const CWord* word = FindWord(words, later);
        ASSERT_NE(word, nullptr) << later;
        EXPECT_NEAR(word->xMin, CellX(0) * points + 6 * column, column / 4) << later;
    }
}

TEST_F(PageDrawTest, ANameThatIsNotUtf8IsHeadedAndSavedAsItsAnsiCharacters) {
    jobtest::UseLetterSheet(m_setup, Port());
    const std::string pdf = Print("r\xE9sum\xE9.txt", "caf\xE9 \xFC\n");
    EXPECT_FALSE(testsupport::FileExists(pdf));
    const std::string named = jobtest::PdfOf(Port(), "résumé.txt");
    ASSERT_TRUE(testsupport::FileExists(named));
    std::vector<CWord> words = printtest::PdfWords(named);
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words.front().text, "résumé.txt");
    // The Windows-1252 text prints as it always has.
    const double points = 72.0 / 300;
    EXPECT_EQ(Joined(LineWords(words, *m_job, 0, points)), "café ü");
}
