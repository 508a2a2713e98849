/*
 * Checks how a print job turns a file into numbered lines and pages, and how it labels those
 * lines. The tests set up a job, write bytes to a temporary file and open it, then either fill
 * pages until nothing is left or drive a single line or page by hand. The job carries what
 * outlives a page: the stream, the next page and line numbers, and the last number labelled.
 * Settings must be in place before the file is opened and composed. The last part checks that
 * lists delete the lines and pages they own.
 */
#include "engine/PrintJob.h"
#include "engine/PrintLine.h"
#include "engine/PrintPage.h"
#include "platform/core/FileStream.h"
#include "platform/core/Unicode.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One printed line as the tests compare it. Several in a row may share a number, since the pieces
// of a wrapped source line keep the number of that source line.
struct Line {
    uint32_t number;
    std::string text;
    bool operator==(const Line&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails. PrintToString
// escapes control bytes, so a stray CR or NUL in the text shows up in the message.
void PrintTo(const Line& line, std::ostream* out) {
    *out << "{" << line.number << ", \"" << testing::PrintToString(line.text) << "\"}";
}

// What a line's characters for drawing must be: a UTF-8 line's with any beyond ASCII,
// decoded; none for any other line.
std::wstring DecodedOf(const CPrintLine& line) {
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there, pass as
    // below 0x80 and make the line look like ASCII.
    const bool ascii = std::all_of(line.m_text.begin(), line.m_text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return line.m_utf8 && !ascii ? Utf8ToWide(line.m_text) : std::wstring();
}

// A copy of a composed page that outlives the page itself. The two vectors run in parallel:
// utf8[i] tells whether lines[i] was kept as UTF-8.
struct Page {
    uint32_t number;
    std::vector<Line> lines;
    std::vector<bool> utf8;
};

class CompositionTest : public ::testing::Test {
protected:
    // Translation from OEM starts switched off, so that bytes beyond ASCII come back as they were
    // written; tests that want it turn it on. Tests that replace the job have to repeat this
    // setting.
    CompositionTest() {
        m_job = std::make_unique<CPrintJob>();
        m_job->m_setup.XlateOemToAnsi = 0;
    }

    // Writes the file and opens it the way the job does: binary for a dump, else text.
    void Open(const std::string& bytes) {
        // The name is the same on each call, so a second Open in one test replaces the contents
        // and starts again on the new file.
        std::string path = m_dir.File("input.txt");
        testsupport::WriteFile(path, bytes);
        // The mode is picked from HexDump at this moment, so a test must set HexDump before it
        // calls Open. Text mode would end at a Ctrl-Z and drop the CR of a CR LF, which a dump has
        // to show.
        auto mode = m_job->m_setup.HexDump ? CFileStream::Mode::Binary : CFileStream::Mode::Text;
        ASSERT_TRUE(m_job->m_file.Open(path, mode));
        m_job->m_fileLength = m_job->m_file.Length();
    }

    // Fills pages until the file ends, advancing the page number as the job does.
    std::vector<Page> ComposeAll() {
        std::vector<Page> pages;
        // The guard turns a Fill that keeps making pages without reaching the end into a test
        // failure instead of an endless loop.
        for (int guard = 0; guard < 100000; ++guard) {
            CPrintPage page(m_job.get());
            int16_t result = page.Fill();
            // Fill takes a bounded amount of input per call and may come back with the page half
            // done. It has to be called again on the same page object, which holds the lines
            // gathered so far.
            while (result == CPrintPage::Unfinished)
                result = page.Fill();
            // Zero means that no page came out of the remaining input. The page must then be
            // empty, or lines would be lost, because the caller drops it.
            if (result == 0) {
                EXPECT_TRUE(page.m_lines.IsEmpty());
                return pages;
            }
            EXPECT_EQ(result, 3);
            // The page takes its number from the job, but filling it does not move the job on.
            // That is left to the caller, which does it at the bottom of this loop.
            EXPECT_EQ(page.m_number, m_job->m_nextPage);
            EXPECT_FALSE(page.m_lines.IsEmpty());
            EXPECT_LE(page.m_lines.GetCount(), m_job->m_setup.LinesPerPage);
            // The page owns its lines and is destroyed at the end of this round, so numbers and
            // texts are copied out before that.
            Page copy{page.m_number, {}, {}};
            for (const auto& line : page.m_lines) {
                copy.lines.push_back({line->m_number, line->m_text});
                copy.utf8.push_back(line->m_utf8);
                // The characters drawn are those of the bytes kept, decoded while read.
                EXPECT_EQ(std::wstring(line->Wide()), DecodedOf(*line))
                    << testing::PrintToString(line->m_text);
            }
            pages.push_back(std::move(copy));
            ++m_job->m_nextPage;
        }
        ADD_FAILURE() << "composition does not end";
        return pages;
    }

    // Joins the lines of the pages in order, for tests that do not care where a page ends.
    std::vector<Line> AllLines() {
        std::vector<Line> lines;
        for (const auto& page : ComposeAll())
            lines.insert(lines.end(), page.lines.begin(), page.lines.end());
        return lines;
    }

    // Reads the file of bytes, line and a last line "end" as ASCII would be read: the
    // lines expected, then read as the pieces of line, then "end".
    void ExpectLineAfter(const std::string& bytes, std::vector<Line> expected,
                         const std::string& line, const std::vector<std::string>& read) {
        // Holds as long as each expected line so far is one whole source line: with 12 of them,
        // the tested line is number 13 and "end" is 14. Lead lines that wrapped would break this
        // count.
        const auto number = uint32_t(expected.size() + 1);
        for (const std::string& text : read)
            expected.push_back({number, text});
        expected.push_back({number + 1, "end"});
        // A new job makes line numbers start at 1 again, so one test can run through many cases.
        m_job = std::make_unique<CPrintJob>();
        m_job->m_setup.XlateOemToAnsi = 0;
        Open(bytes + line + "end\n");
        EXPECT_EQ(AllLines(), expected);
    }

    // Declared before the job so that it is destroyed after it: the job, with the stream it holds
    // on a file in this directory, goes first.
    testsupport::TempWindowsDir m_dir;
    std::unique_ptr<CPrintJob> m_job;
};

TEST_F(CompositionTest, EmptyFileGivesNoPage) {
    Open("");
    CPrintPage page(m_job.get());
    EXPECT_EQ(page.Fill(), 0);
    EXPECT_TRUE(page.m_lines.IsEmpty());
    // Meeting the end of the file at once must not use up a line number.
    EXPECT_EQ(m_job->m_nextLine, 1);
}

struct TextCase {
    const char* name;
    std::string file;
    int16_t charsPerLine;
    int16_t tabSize;
    std::vector<Line> lines;
};

TEST_F(CompositionTest, TextLinesWrapExpandTabsAndFollowTheTextMode) {
    const std::string x80(80, 'x');
    // Strings with \x1a or \x1b before a letter are split in two, because a hex escape would
    // swallow a following "b" or "c" as another digit. The NUL case passes its length, 4, since
    // construction from a plain literal would stop at the NUL.
    const TextCase cases[] = {
        {"lines", "abc\ndef\n", 80, 8, {{1, "abc"}, {2, "def"}}},
        {"empty lines", "\n\na\n", 80, 8, {{1, ""}, {2, ""}, {3, "a"}}},
        {"last line without LF", "abc\nlast", 80, 8, {{1, "abc"}, {2, "last"}}},
        {"80 characters", x80 + "\nb\n", 80, 8, {{1, x80}, {2, "b"}}},
        {"80 characters at the end", x80, 80, 8, {{1, x80}}},
        {"81 characters", x80 + "y\nb\n", 80, 8, {{1, x80}, {1, "y"}, {2, "b"}}},
        {"161 characters", x80 + x80 + "y", 80, 8, {{1, x80}, {1, x80}, {1, "y"}}},
        {"tab at column 0", "\tX\n", 80, 8, {{1, "        X"}}},
        {"tab at column 5", "abcde\tX\n", 80, 8, {{1, "abcde   X"}}},
        {"abc tab d", "abc\td\n", 80, 8, {{1, "abc     d"}}},
        {"tab size 4", "a\tb\tc\n", 80, 4, {{1, "a   b   c"}}},
        {"tab reaching the end, text follows",
         "abcdefghi\tZ\n",
         10,
         8,
         {{1, "abcdefghi"}, {1, "Z"}}},
        {"tab exactly at the end", "abcd\tef\n", 8, 4, {{1, "abcd"}, {1, "ef"}}},
        {"tab reaching the end, then LF",
         "abcdefghi\t\nnext\n",
         10,
         8,
         {{1, "abcdefghi"}, {2, "next"}}},
        {"tab reaching the end, then end of file", "abcdefghi\t", 10, 8, {{1, "abcdefghi"}}},
        {"tab reaching the end, then FF",
         "abcdefghi\t\fnext\n",
         10,
         8,
         {{1, "abcdefghi"}, {2, "next"}}},
        {"crlf", "a\r\nb\r\n", 80, 8, {{1, "a"}, {2, "b"}}},
        {"lone cr is a character", "a\rb\n", 80, 8, {{1, "a\rb"}}},
        {"ctrl-z ends the text",
         "a\nb\x1a"
         "c\n",
         80,
         8,
         {{1, "a"}, {2, "b"}}},
        {"control bytes are characters",
         "a\x01\x1b"
         "b\n",
         3,
         8,
         {{1, "a\x01\x1b"}, {1, "b"}}},
        {"nul byte kept", std::string("a\0b\n", 4), 80, 8, {{1, std::string("a\0b", 3)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_job = std::make_unique<CPrintJob>();
        m_job->m_setup.XlateOemToAnsi = 0;
        m_job->m_setup.CharsPerLine = c.charsPerLine;
        m_job->m_setup.TabSize = c.tabSize;
        Open(c.file);
        EXPECT_EQ(AllLines(), c.lines);
    }
}

// Pins the results of ReadText: 1 for a piece cut at the width, 2 for the end of a source line, 3
// for a form feed that ends the page, 0 for the end of the file. The caller hands in the line
// number, and repeats it after a 1 or a 3.
TEST_F(CompositionTest, ReadTextResultsAtFormFeedsAndWraps) {
    Open("abc\fdef" + std::string(81, 'x'));
    CPrintLine line;
    // The form feed ends "abc" but is left in the stream, so the next call meets it with an empty
    // line and returns 3.
    EXPECT_EQ(line.ReadText(m_job->m_file, 1, 80, 8), 2);
    EXPECT_EQ(line.m_text, "abc");
    EXPECT_EQ(line.ReadText(m_job->m_file, 2, 80, 8), 3);
    EXPECT_EQ(line.m_text, "");
    // "def" and 77 of the 81 x fill the 80 columns. The other four come with the next call, which
    // returns 2 because the end of the file ends the source line as an LF would.
    EXPECT_EQ(line.ReadText(m_job->m_file, 2, 80, 8), 1);
    EXPECT_EQ(line.m_number, 2);
    EXPECT_EQ(line.m_text, "def" + std::string(77, 'x'));
    EXPECT_EQ(line.ReadText(m_job->m_file, 2, 80, 8), 2);
    EXPECT_EQ(line.m_text, "xxxx");
    EXPECT_EQ(line.ReadText(m_job->m_file, 3, 80, 8), 0);

    // A tab that reaches the end of the line before a form feed ends the source line; the
    // form feed then ends the page.
    Open("abcdefghi\t\fZ");
    EXPECT_EQ(line.ReadText(m_job->m_file, 1, 10, 8), 2);
    EXPECT_EQ(line.m_text, "abcdefghi");
    EXPECT_EQ(line.ReadText(m_job->m_file, 2, 10, 8), 3);
    EXPECT_EQ(line.ReadText(m_job->m_file, 2, 10, 8), 2);
    EXPECT_EQ(line.m_text, "Z");
}

TEST_F(CompositionTest, BinaryStreamKeepsCrAndCtrlZInText) {
    std::string path = m_dir.File("binary.txt");
    testsupport::WriteFile(path, "a\r\nb\x1a"
                                 "c");
    // Opened here rather than through Open, which would choose text mode as HexDump is off. CR and
    // Ctrl-Z are thus handled by the stream's mode and not by the reading of lines: in binary mode
    // both end up in the text.
    ASSERT_TRUE(m_job->m_file.Open(path, CFileStream::Mode::Binary));
    EXPECT_EQ(AllLines(), (std::vector<Line>{{1, "a\r"},
                                             {2, "b\x1a"
                                                 "c"}}));
}

// A form feed after a line ends the page; one at the top of a page that has no line yet is
// skipped. Three are skipped before "abc". Of the two after "def", the first ends page 2 and the
// second is skipped on page 3. The last one of the file starts no page, as nothing follows it.
TEST_F(CompositionTest, FormFeedsSplitPagesAndAreSkippedAtTheTop) {
    Open("\f\f\fabc\fdef\n\f\fghi\n\f\f");
    auto pages = ComposeAll();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].number, 1);
    EXPECT_EQ(pages[0].lines, (std::vector<Line>{{1, "abc"}}));
    EXPECT_EQ(pages[1].number, 2);
    EXPECT_EQ(pages[1].lines, (std::vector<Line>{{2, "def"}}));
    EXPECT_EQ(pages[2].lines, (std::vector<Line>{{3, "ghi"}}));
}

// Fills the page to its end, one bounded amount of input per call: the bytes each call
// read, in order.
std::vector<int64_t> FillInSteps(CPrintJob& job, CPrintPage& page, int16_t& result) {
    std::vector<int64_t> amounts;
    do {
        int64_t before = job.m_file.Position();
        // The stream's position before and after the call gives the bytes that this call took. A
        // call that returns Unfinished is followed by another on the same page, and the count of
        // 1000 stops a page that gets nowhere.
        result = page.Fill();
        amounts.push_back(job.m_file.Position() - before);
    } while (result == CPrintPage::Unfinished && amounts.size() < 1000);
    return amounts;
}

TEST_F(CompositionTest, FormFeedsAtTheTopAreSkippedABoundedAmountAtATime) {
    // Three full steps and a rest of 1000 form feeds. The fourth call skips that rest and still
    // reaches "after", which makes four amounts, the first three exactly InputPerFill.
    const size_t feeds = 3 * size_t(CPrintPage::InputPerFill) + 1000;
    Open(std::string(feeds, '\f') + "after\n\f\f\f");
    CPrintPage page(m_job.get());
    int16_t result = 0;
    std::vector<int64_t> amounts = FillInSteps(*m_job, page, result);
    EXPECT_EQ(result, CPrintPage::PageMade);
    ASSERT_EQ(amounts.size(), 4u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(amounts[i], CPrintPage::InputPerFill) << i;
    // The thousands of skipped form feeds use up neither page numbers nor line numbers.
    EXPECT_EQ(page.m_number, 1u);
    ASSERT_EQ(page.m_lines.GetCount(), 1);
    EXPECT_EQ(page.m_lines.GetHead()->m_text, "after");
    EXPECT_EQ(page.m_lines.GetHead()->m_number, 1);
    // The form feeds at the end make no page, however many steps they take.
    CPrintPage last(m_job.get());
    EXPECT_EQ(last.Fill(), CPrintPage::NoLines);
}

TEST_F(CompositionTest, AHugePageIsFilledOverSeveralCallsAndLosesNoLine) {
    m_job->m_setup.LinesPerPage = 30000;
    m_job->m_setup.CharsPerLine = 200;
    std::string file;
    for (int i = 1; i <= 30001; ++i)
        file += std::to_string(i) + std::string(140, '.') + "\n";
    Open(file);
    CPrintPage page(m_job.get());
    int16_t result = 0;
    std::vector<int64_t> amounts = FillInSteps(*m_job, page, result);
    EXPECT_EQ(result, CPrintPage::PageMade);
    EXPECT_GT(amounts.size(), 10u);
    // A call may go past its bound to finish the line it is in. The longest line here has 146
    // bytes with its LF, so 200 leaves room for one such line.
    for (int64_t amount : amounts)
        EXPECT_LE(amount, CPrintPage::InputPerFill + 200);
    ASSERT_EQ(page.m_lines.GetCount(), 30000);
    int expected = 1;
    for (const auto& line : page.m_lines) {
        EXPECT_EQ(line->m_text, std::to_string(expected) + std::string(140, '.'));
        ++expected;
    }
    EXPECT_EQ(m_job->m_nextLine, 30001);
}

// The accents take no column, so a count of columns alone would let this line grow to 200,001
// bytes. A second limit, on bytes, has to end it.
TEST_F(CompositionTest, ALineOfMarksWithoutWidthIsCutIntoBoundedLines) {
    m_job->m_setup.CharsPerLine = 80;
    // "a" followed by 100,000 combining acute accents, then a second source line.
    std::string marks;
    for (int i = 0; i < 100000; ++i)
        marks += "\xCC\x81";
    Open("a" + marks + "\nnext\n");
    std::vector<Line> lines = AllLines();
    ASSERT_GT(lines.size(), 2u);
    std::string joined;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].number, 1) << i;
        // The limit is 4 bytes for each of the 80 columns plus 256, which is 576. A line is ended
        // once it reaches that, so the last character of up to 4 bytes can carry it a little
        // further, at most to 580.
        EXPECT_LE(lines[i].text.size(), 80u * 4 + 256 + 4) << i;
        joined += lines[i].text;
    }
    // The cuts may fall anywhere among the marks, but joining the pieces must give the source line
    // back byte for byte.
    EXPECT_EQ(joined, "a" + marks);
    EXPECT_EQ(lines.back(), (Line{2, "next"}));
}

TEST_F(CompositionTest, PageNumbersGoOnPast65535) {
    Open("one\ftwo\n");
    // Starts at the highest number that 16 bits hold, so that the second page shows whether the
    // count goes on to 65536 or wraps to 0.
    m_job->m_nextPage = 65535;
    auto pages = ComposeAll();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].number, 65535u);
    EXPECT_EQ(pages[1].number, 65536u);
    EXPECT_EQ(m_job->m_nextPage, 65537u);
}

// Relies on the 66 lines per page that a new job is set to. The 67th line opens the second page
// and keeps its own number.
TEST_F(CompositionTest, FullPagesEndAtLinesPerPage) {
    std::string file;
    for (int i = 1; i <= 67; ++i)
        file += "line " + std::to_string(i) + "\n";
    Open(file);
    auto pages = ComposeAll();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].lines.size(), 66u);
    EXPECT_EQ(pages[0].lines.back(), (Line{66, "line 66"}));
    EXPECT_EQ(pages[1].lines, (std::vector<Line>{{67, "line 67"}}));
    EXPECT_EQ(m_job->m_nextLine, 68);
}

TEST_F(CompositionTest, NoLinesPerPageGivesNoPages) {
    m_job->m_setup.LinesPerPage = 0;
    Open("abc\n");
    CPrintPage page(m_job.get());
    EXPECT_EQ(page.Fill(), 0);
    // Fill must give up before it reads. A result of 0 therefore does not prove that the file is
    // at its end, only that no page could be made.
    EXPECT_EQ(m_job->m_file.Position(), 0);
}

TEST_F(CompositionTest, CharsPerLineAndTabSizeBelowOneActAsOne) {
    const int16_t tooSmall[] = {0, -1, -32768};
    for (int16_t value : tooSmall) {
        SCOPED_TRACE(value);
        for (bool charsTooSmall : {true, false}) {
            m_job = std::make_unique<CPrintJob>();
            m_job->m_setup.XlateOemToAnsi = 0;
            m_job->m_setup.CharsPerLine = charsTooSmall ? value : 80;
            m_job->m_setup.TabSize = value;
            Open("ab\tc\n\td\n");
            if (charsTooSmall)
                EXPECT_EQ(AllLines(),
                          (std::vector<Line>{{1, "a"}, {1, "b"}, {1, "c"}, {2, ""}, {2, "d"}}));
            else
                EXPECT_EQ(AllLines(), (std::vector<Line>{{1, "ab c"}, {2, " d"}}));
        }
    }
}

// The dump line expected for bytes at a position: the position text, the byte columns in
// four groups and the character columns.
std::string DumpLine(const std::string& position, const std::string& bytes) {
    // The width is fixed: 59 columns for position and bytes, then 16 for characters, 75 together.
    // Blanks stay wherever a short last line has no bytes.
    std::string line(75, ' ');
    line.replace(0, position.size(), position);
    const char* digits = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Made unsigned before the shift; a negative char would give a negative index into the
        // digits.
        auto byte = static_cast<unsigned char>(bytes[i]);
        // Three columns per byte and one more after every fourth. Byte 0 is at 7, byte 4 at 7 + 12
        // + 1 = 20, byte 15 at 7 + 45 + 3 = 55. More than 16 bytes would run out of the line.
        size_t column = 7 + 3 * i + i / 4;
        line[column] = digits[byte >> 4];
        line[column + 1] = digits[byte & 15];
        line[59 + i] = byte >= 0x20 && byte < 0x7F ? char(byte) : '.';
    }
    return line;
}

TEST_F(CompositionTest, HexDumpLines) {
    m_job->m_setup.HexDump = 1;
    // Translation is turned on to show that a dump ignores it: 0x80 still appears as 80 and as a
    // dot.
    m_job->m_setup.XlateOemToAnsi = 1;
    Open("ABCDEFGHIJKLMNOPQ\x09\x0d\x7f\x80");
    auto lines = AllLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].number, 1);
    // Spelled out in full, so that the layout is checked against more than DumpLine, which could
    // share a mistake with the code under test.
    EXPECT_EQ(lines[0].text, "00000  41 42 43 44  45 46 47 48  49 4a 4b 4c  4d 4e 4f 50  "
                             "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(lines[1].number, 2);
    EXPECT_EQ(lines[1].text, DumpLine("00010", "Q\x09\x0d\x7f\x80"));
    EXPECT_EQ(lines[1].text.substr(0, 22), "00010  51 09 0d 7f  80");
    EXPECT_EQ(lines[1].text.substr(22, 37), std::string(37, ' '));
    EXPECT_EQ(lines[1].text.substr(59), "Q....           ");
    // In a dump the lines are numbered one per 16 bytes: 21 bytes make two lines.
    EXPECT_EQ(m_job->m_nextLine, 3);
}

TEST_F(CompositionTest, HexDumpKeepsEveryByteOfABinaryFile) {
    m_job->m_setup.HexDump = 1;
    // Each of these bytes means something when read as text. In a dump none may end a line, a page
    // or the file, so the five bytes stay on one line.
    Open("\r\n\x1a\f\t");
    EXPECT_EQ(AllLines(), (std::vector<Line>{{1, DumpLine("00000", "\r\n\x1a\f\t")}}));
}

TEST_F(CompositionTest, HexDumpPositionsFromOneMegabyteOnKeepTheColumns) {
    std::string path = m_dir.File("sparse.bin");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Extending the file this way makes it 16 MiB and 8 bytes long without writing that much; the
    // parts not written read as zero bytes.
    ASSERT_EQ(ftruncate(fd, 0x1000008), 0);
    ASSERT_EQ(pwrite(fd, "abcdefghijklmnopQRSTUVWX", 24, 0xFFFF8), 24);
    ASSERT_EQ(pwrite(fd, "0123456789ABCDEFghijklmn", 24, 0xFFFFF0), 24);
    close(fd);
    ASSERT_TRUE(m_job->m_file.Open(path, CFileStream::Mode::Binary));

    // A place to start from, the dump lines expected from there, and whether the file ends right
    // after them.
    struct Case {
        int64_t seek;
        std::vector<std::string> lines;
        bool endsFile;
    };
    // The first case steps from five digits to six: ffff8 + 16 is 100008, and the sixth digit uses
    // one of the two blanks before the bytes. The second steps past six digits: fffff0 + 16 is
    // 1000000, of which the last six are shown, so that the columns stay in place.
    const Case cases[] = {
        {0xFFFF8,
         {DumpLine("ffff8", "abcdefghijklmnop"),
          DumpLine("100008", "QRSTUVWX" + std::string(8, '\0'))},
         false},
        {0xFFFFF0, {DumpLine("fffff0", "0123456789ABCDEF"), DumpLine("000000", "ghijklmn")}, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(m_job->m_file.Seek(c.seek));
        CPrintLine line;
        for (const auto& expected : c.lines) {
            // ReadHex is called directly after a seek, since composing from the start would go
            // through more than a million dump lines first.
            ASSERT_EQ(line.ReadHex(m_job->m_file, 1), 2);
            EXPECT_EQ(line.m_text, expected);
            EXPECT_EQ(line.m_text.size(), 75u);
        }
        if (c.endsFile) {
            EXPECT_EQ(line.ReadHex(m_job->m_file, 1), 0);
            EXPECT_EQ(line.m_text, "");
        }
    }
}

TEST_F(CompositionTest, OemTranslationAfterWrapping) {
    m_job->m_setup.XlateOemToAnsi = 1;
    m_job->m_setup.CharsPerLine = 3;
    Open("\x82\x81\x9c\xc4\n\xda\xc4\xbf\n");
    EXPECT_EQ(AllLines(), (std::vector<Line>{{1, "\xe9\xfc\xa3"}, {1, "-"}, {2, "+-+"}}));
}

TEST_F(CompositionTest, NoOemTranslationWhenOff) {
    Open("\x82\x81\x9c\xc4\n");
    EXPECT_EQ(AllLines(), (std::vector<Line>{{1, "\x82\x81\x9c\xc4"}}));
}

struct EncodedLine {
    uint32_t number;
    std::string text;
    bool utf8;
    bool operator==(const EncodedLine&) const = default;
};

void PrintTo(const EncodedLine& line, std::ostream* out) {
    *out << "{" << line.number << ", " << testing::PrintToString(line.text) << ", "
         << (line.utf8 ? "utf8" : "ansi") << "}";
}

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i)
        repeated += text;
    return repeated;
}

struct EncodingCase {
    const char* name;
    std::string file;
    int16_t charsPerLine;
    BOOL oemToAnsi;
    std::vector<EncodedLine> lines;
};

// The first character beyond ASCII decides. If it is well-formed UTF-8, the file is UTF-8 from
// there to its end, and later malformed bytes are turned into the characters they stand for in
// ANSI. If it is not, the file stays ANSI even when a valid sequence follows, as after "\xC3(".
// Lines before the decision count as ANSI.
TEST_F(CompositionTest, Utf8FilesCountColumnsInCharactersAndAnsiFilesReadAsBefore) {
    const std::string x78(78, 'x');
    // Leaves one column free: a character two columns wide would need 81, so it moves to the next
    // piece whole and the line stays at 79. After 78 letters it just fits.
    const std::string x79(79, 'x');
    // 160 bytes but 80 columns, so these letters fill a line exactly; a count of bytes would cut
    // it in half.
    const std::string e80 = Repeated("é", 80);
    const std::string e79 = Repeated("é", 79);
    // With this mark the file is UTF-8 from its first line, so even plain ASCII lines carry the
    // flag, and a lone \xE9 is kept as a two-byte "é".
    const std::string bom = "\xEF\xBB\xBF";
    // The byte limit in numbers: "e" and 250 marks are 501 bytes, 18 four-byte letters make 573,
    // still below 576, so a 19th is taken and the line ends at 577. With a tab, seven spaces bring
    // it to 508 and 17 letters to exactly 576, which leaves 13 of the 30 for the next piece.
    const EncodingCase cases[] = {
        {"80 accented letters fill a line", e80 + "\nb\n", 80, 0, {{1, e80, true}, {2, "b", true}}},
        {"the 81st moves on", e80 + "ü\n", 80, 0, {{1, e80, true}, {1, "ü", true}}},
        {"a tab after a two-byte character", "é\tX\n", 80, 0, {{1, "é       X", true}}},
        {"a wide character at column 79 fits", x78 + "漢\n", 80, 0, {{1, x78 + "漢", true}}},
        {"a wide character at column 80 moves on whole",
         x79 + "漢y\n",
         80,
         0,
         {{1, x79, true}, {1, "漢y", true}}},
        {"columns after a wide character", "漢\tZ\n", 80, 0, {{1, "漢      Z", true}}},
        {"a combining mark joins the character at the wrap",
         x79 + "e\xCC\x81z\n",
         80,
         0,
         {{1, x79 + "e\xCC\x81", true}, {1, "z", true}}},
        {"a wide character wider than the line takes it alone",
         "漢字\n",
         1,
         0,
         {{1, "漢", true}, {1, "字", true}}},
        {"the byte-order mark is not printed", bom + "abc\n", 80, 0, {{1, "abc", true}}},
        {"after the byte-order mark the file is UTF-8",
         bom + "a\n\xE9\n",
         80,
         0,
         {{1, "a", true}, {2, "é", true}}},
        {"ASCII lines before the first character beyond it",
         "abc\nGrüße — 5 €\n",
         80,
         0,
         {{1, "abc", false}, {2, "Grüße — 5 €", true}}},
        {"malformed bytes later print as their ANSI characters",
         "é \xE9z \xE2\x82x \x80\n",
         80,
         0,
         {{1, "é éz â‚x €", true}}},
        {"a malformed sequence is cut at the line's end like its bytes",
         "ab"
         "é"
         "\xE2\x82"
         "cd\n",
         4,
         0,
         {{1, "abéâ", true}, {1, "‚cd", true}}},
        {"UTF-8 text is never translated from OEM", "é\xC4\n", 80, 1, {{1, "éÄ", true}}},
        {"a wide character after letters beyond ASCII moves on whole",
         e79 + "漢\n",
         80,
         0,
         {{1, e79, true}, {1, "漢", true}}},
        {"a wide character beyond the first plane",
         x78 + "😀\n" + x79 + "😀\n",
         80,
         0,
         {{1, x78 + "😀", true}, {2, x79, true}, {2, "😀", true}}},
        {"a zero-width space among letters beyond ASCII",
         "é\xE2\x80\x8Bé\tz\n",
         80,
         0,
         {{1, "é\xE2\x80\x8Bé      z", true}}},
        {"marks without width, then letters, end the line at its bound of bytes",
         "e" + Repeated("\xCC\x81", 250) + Repeated("𝐀", 30) + "\n",
         80,
         0,
         {{1, "e" + Repeated("\xCC\x81", 250) + Repeated("𝐀", 19), true},
          {1, Repeated("𝐀", 11), true}}},
        {"marks, a tab, then letters: the bound counts the tab's spaces",
         "e" + Repeated("\xCC\x81", 250) + "\t" + Repeated("𝐀", 30) + "\n",
         80,
         0,
         {{1, "e" + Repeated("\xCC\x81", 250) + "       " + Repeated("𝐀", 17), true},
          {1, Repeated("𝐀", 13), true}}},
        {"a control character of Unicode takes its column",
         "\xC2\x85" + e79 + "ü\n",
         80,
         0,
         {{1, "\xC2\x85" + e79, true}, {1, "ü", true}}},
        {"a Windows-1252 file prints as before",
         "caf\xE9 \xFC\xC3\n",
         80,
         0,
         {{1, "caf\xE9 \xFC\xC3", false}}},
        {"a lead byte without its continuation makes the file ANSI",
         "\xC3(\xC3\xA9\n",
         80,
         0,
         {{1, "\xC3(\xC3\xA9", false}}},
        {"an overlong form is no UTF-8", "\xC0\xAF\n", 80, 0, {{1, "\xC0\xAF", false}}},
        {"a code page 437 file with box drawing, translated",
         "\xDA\xC4\xBF\n\xC4\x82\xC4\n",
         80,
         1,
         {{1, "+-+", false}, {2, "-\xE9-", false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_job = std::make_unique<CPrintJob>();
        m_job->m_setup.XlateOemToAnsi = c.oemToAnsi;
        m_job->m_setup.CharsPerLine = c.charsPerLine;
        Open(c.file);
        std::vector<EncodedLine> lines;
        for (const auto& page : ComposeAll()) {
            for (size_t i = 0; i < page.lines.size(); ++i)
                lines.push_back({page.lines[i].number, page.lines[i].text, page.utf8[i]});
        }
        EXPECT_EQ(lines, c.lines);
        // The position must be at the end of the file, so bytes looked at in advance and given
        // back were neither lost nor left over.
        EXPECT_EQ(m_job->m_file.Position(), int64_t(c.file.size()));
    }
}

TEST_F(CompositionTest, ReadsTheFileOnceFromFullBuffersAndHoldsOnePage) {
    std::string file;
    // The length changes with i, so line ends fall at varying places in the buffers and some lines
    // are long enough to wrap.
    for (int i = 0; file.size() < 3 * CFileStream::BufferSize + 1234; ++i)
        file += "line " + std::to_string(i) + std::string(size_t(i % 150), '.') + "\r\n";
    for (bool hexDump : {false, true}) {
        SCOPED_TRACE(hexDump);
        m_job = std::make_unique<CPrintJob>();
        m_job->m_setup.XlateOemToAnsi = 0;
        m_job->m_setup.HexDump = hexDump;
        Open(file);
        size_t lines = 0;
        for (const auto& page : ComposeAll())
            lines += page.lines.size();
        // ceil(size / buffer) reads, and one more that meets the end.
        size_t buffers = (file.size() + CFileStream::BufferSize - 1) / CFileStream::BufferSize;
        EXPECT_EQ(m_job->m_file.ReadCalls(), buffers + 1);
        EXPECT_EQ(m_job->m_file.Position(), int64_t(file.size()));
        if (hexDump)
            EXPECT_EQ(lines, (file.size() + 15) / 16);
        else
            EXPECT_EQ(m_job->m_nextLine - 1, std::count(file.begin(), file.end(), '\n'));
    }
}

// Lines are taken from the read buffer many bytes at a time: where one meets the end of
// the buffer (a CR LF split by it, a full line whose line feed is in the next buffer, a
// wrap across it) it reads as though the buffer did not end there.
TEST_F(CompositionTest, LinesAcrossTheEndOfTheReadBufferReadAsAnyOther) {
    const size_t buffer = CFileStream::BufferSize;
    // Builds whole lines that add up to exactly the given length, together with the lines expected
    // from them. None is longer than 79 characters, so none wraps and numbers match source lines.
    auto lead = [&](size_t length) {
        // Lines of 79 dots and a short first one, filling the file to length.
        std::vector<Line> lines;
        std::string bytes;
        // The remainder goes into the first line, LF included: a remainder of 5 gives "pppp" and
        // an LF, and a remainder of 1 an empty line. From there on, lines of 80 bytes fit without
        // a gap.
        const size_t first = length % 80;
        if (first > 0) {
            bytes = std::string(first - 1, 'p') + "\n";
            lines.push_back({1, std::string(first - 1, 'p')});
        }
        while (bytes.size() < length) {
            bytes += std::string(79, '.') + "\n";
            lines.push_back({uint32_t(lines.size() + 1), std::string(79, '.')});
        }
        return std::make_pair(bytes, lines);
    };
    // Each start is counted back from the buffer's end. Fifteen y and the CR fill the last 16
    // bytes, so the LF comes first in the next buffer. Of 85 w, 40 lie before the end, and the
    // wrap falls 40 bytes after it. In the last case the tab is the buffer's last byte.
    const struct {
        const char* name;
        size_t before;    // bytes of whole lines before the line that meets the end
        std::string line; // that line, its end beyond the buffer's end
        std::vector<std::string> read;
    } cases[] = {
        {"CR LF split", buffer - 16, std::string(15, 'y') + "\r\n", {std::string(15, 'y')}},
        {"full line, its line feed next",
         buffer - 80,
         std::string(80, 'w') + "\n",
         {std::string(80, 'w')}},
        {"wrapped across",
         buffer - 40,
         std::string(85, 'w') + "\n",
         {std::string(80, 'w'), "wwwww"}},
        {"tab across", buffer - 5, "abcd\tef\n", {"abcd    ef"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [bytes, expected] = lead(c.before);
        // If the lead were a byte off, the case would no longer meet the buffer's end and would
        // pass without testing it.
        ASSERT_EQ(bytes.size(), c.before);
        ExpectLineAfter(bytes, expected, c.line, c.read);
    }
}

// Characters beyond ASCII are taken from the read buffer where they lie, many at a time:
// one that the end of the buffer cuts, or a malformed sequence there, reads as though the
// buffer went on.
TEST_F(CompositionTest, Utf8AcrossTheEndOfTheReadBufferReadsAsAnyOther) {
    const size_t buffer = CFileStream::BufferSize;
    const std::string e10 = Repeated("é", 10);
    // The cut is counted in bytes, not characters: ten "a" and the first byte of "é" make 11. For
    // the wrap, 150 bytes are 75 letters, so the line's 80 columns are reached 10 bytes into the
    // next buffer. In the tab case the seventh byte is the first half of "ß".
    const struct {
        const char* name;
        size_t cut;       // bytes of the line before the end of the buffer
        std::string line; // the line that meets the end
        std::vector<std::string> read;
    } cases[] = {
        {"two bytes cut after one", 11, "aaaaaaaaaaéz\n", {"aaaaaaaaaaéz"}},
        {"three bytes cut after one", 3, "ab€cd\n", {"ab€cd"}},
        {"three bytes cut after two", 4, "ab€cd\n", {"ab€cd"}},
        {"four bytes cut after three", 5, "ab😀cd\n", {"ab😀cd"}},
        {"a malformed sequence at the end", 4, "ab\xE2\x82x\n", {"abâ‚x"}},
        {"a lead byte last, its line feed next", 1, "\xE2\n", {"â"}},
        {"letters beyond ASCII on both sides", 20, e10 + e10 + "\n", {e10 + e10}},
        {"a wrap across it", 150, Repeated("é", 85) + "\n", {Repeated("é", 80), "ééééé"}},
        {"a wide character cut at the line's end",
         80,
         std::string(79, 'w') + "漢\n",
         {std::string(79, 'w'), "漢"}},
        {"a combining mark after the end", 1, "e\xCC\x81z\n", {"e\xCC\x81z"}},
        {"a tab among them", 7, "é\tü\tß\n", {"é       ü       ß"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A first line beyond ASCII makes the file UTF-8; lines of dots fill it up to the
        // line that meets the end.
        std::vector<Line> expected{{1, "é"}};
        std::string bytes = "é\n";
        const size_t before = buffer - c.cut;
        while (bytes.size() < before) {
            // The 1 taken off is room for the LF. With one byte left this gives an empty line, and
            // as the loop runs only while something is left, the subtraction cannot go below zero.
            const size_t dots = std::min<size_t>(79, before - bytes.size() - 1);
            bytes += std::string(dots, '.') + "\n";
            expected.push_back({uint32_t(expected.size() + 1), std::string(dots, '.')});
        }
        ASSERT_EQ(bytes.size(), before);
        ExpectLineAfter(bytes, expected, c.line, c.read);
    }
}

// The width is that of the whole label, with the colon and the space after the number.
struct LabelCase {
    const char* format;
    UINT width;
    std::vector<std::pair<UINT, std::string>> labels; // in drawing order
};

// The number is taken modulo 10000, then formatted, followed by ": " and set to the right of the
// width. The widths equal the length of the format applied to 9999 plus 2: "%#o" gives 023417, six
// characters, hence 8. A number asked for twice in a row gets blanks, as its line is a wrapped
// continuation.
TEST_F(CompositionTest, LineNumberLabels) {
    const LabelCase cases[] = {
        {"%04d",
         6,
         {{1, "0001: "},
          {1, "      "},
          {2, "0002: "},
          {12, "0012: "},
          {9999, "9999: "},
          {10000, "0000: "},
          {12345, "2345: "},
          {65535, "5535: "}}},
        {"%d", 6, {{1, "   1: "}, {12, "  12: "}, {12, "      "}, {10012, "  12: "}}},
        {"%05d", 7, {{1, "00001: "}, {1, "       "}, {99, "00099: "}}},
        {"%x", 6, {{255, "  ff: "}}},
        {"%#o", 8, {{8, "   010: "}}},
        {"Line %-4d%%", 12, {{7, "Line 7   %: "}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        m_job = std::make_unique<CPrintJob>();
        m_job->m_setup.LineNumbers = 1;
        EXPECT_TRUE(m_job->SetNumberFormat(c.format));
        EXPECT_EQ(m_job->m_numberFormat, c.format);
        EXPECT_EQ(m_job->m_numberWidth, c.width);
        // The order of the calls matters, because the job compares with the last number it
        // labelled. In the "%d" case 10012 prints the same digits as 12 but is another line, so it
        // gets a label and not blanks.
        for (const auto& [number, label] : c.labels)
            EXPECT_EQ(m_job->NumberLabel(number), label) << number;
    }
}

TEST_F(CompositionTest, NoLabelsWhenLineNumbersAreOff) {
    m_job->SetNumberFormat("%04d");
    EXPECT_EQ(m_job->NumberLabel(1), "");
    // With numbering off the call must not record the line either.
    EXPECT_EQ(m_job->m_lastNumber, 0);
}

TEST_F(CompositionTest, WrappedLineLabelsContinueAcrossPages) {
    m_job->m_setup.LineNumbers = 1;
    // The 200 x make three pieces, and the third is the first line of page 2. Its label is still
    // blank because the last number is kept in the job, not in the page.
    m_job->m_setup.LinesPerPage = 2;
    m_job->SetNumberFormat("%04d");
    Open(std::string(200, 'x') + "\nb\n");
    std::vector<std::string> labels;
    for (const auto& page : ComposeAll())
        for (const auto& line : page.lines)
            labels.push_back(m_job->NumberLabel(line.number));
    EXPECT_EQ(labels, (std::vector<std::string>{"0001: ", "      ", "      ", "0002: "}));
}

TEST_F(CompositionTest, UnsafeOrForeignNumberFormatsFallBackToTheDefault) {
    // A format is accepted only if it applies one integer conversion to one int. Others here would
    // take an argument as a pointer, need more arguments or another size, or print no number at
    // all, as "%%d" does. Widths and precisions above 255 are refused too.
    const char* rejected[] = {
        "%s",   "%n",  "%p",   "%c",   "%f",  "%e",    "%d%d",   "%d %s",         "%*d",
        "%.*d", "%ld", "%hd",  "%lld", "%zd", "%jd",   "%",      "%d%",           "abc",
        "",     "%q",  "%1$d", "%'d",  "%-",  "%256d", "%.256d", "%99999999999d", "%%",
        "%%d",
    };
    for (const char* format : rejected) {
        SCOPED_TRACE(format);
        m_job = std::make_unique<CPrintJob>();
        m_job->m_setup.LineNumbers = 1;
        // A refusal still leaves the job usable: the default format and its width are put in
        // place, so labels can be drawn without looking at the result.
        EXPECT_FALSE(m_job->SetNumberFormat(format));
        EXPECT_EQ(m_job->m_numberFormat, "%04d");
        EXPECT_EQ(m_job->m_numberWidth, 6);
        EXPECT_EQ(m_job->NumberLabel(3), "0003: ");
    }
    // A format put in place without the check is still never applied.
    m_job->m_numberFormat = "%s%s%n";
    EXPECT_EQ(m_job->NumberLabel(4), "0004: ");
}

TEST_F(CompositionTest, LongLabelsAreCutTo255Characters) {
    // The three get past 255 in different ways: by a field width to which ": " is added, by 300
    // characters of plain text, and by width and precision with every flag set.
    const std::string formats[] = {"%255d", std::string(300, '-') + "%d", "%-+ #0255.255x"};
    for (const auto& format : formats) {
        SCOPED_TRACE(format);
        m_job = std::make_unique<CPrintJob>();
        m_job->m_setup.LineNumbers = 1;
        EXPECT_TRUE(m_job->SetNumberFormat(format));
        EXPECT_EQ(m_job->m_numberWidth, 255);
        EXPECT_EQ(m_job->NumberLabel(1).size(), 255u);
        // This is the second call for number 1, so it gives the blanks of a continuation line; the
        // call before it gave the real label. Blanks are cut to the same 255 characters.
        EXPECT_EQ(m_job->NumberLabel(1), std::string(255, ' '));
    }
}

TEST_F(CompositionTest, JobStartsWithTheConstructionValues) {
    EXPECT_EQ(m_job->m_path, "");
    EXPECT_EQ(m_job->m_fileName, "");
    EXPECT_EQ(m_job->m_status, "");
    EXPECT_FALSE(m_job->m_file.IsOpen());
    EXPECT_EQ(m_job->m_fileLength, 0);
    EXPECT_EQ(m_job->m_nextPage, 1);
    EXPECT_EQ(m_job->m_nextLine, 1);
    EXPECT_EQ(m_job->m_numberFormat, "");
    EXPECT_EQ(m_job->m_numberWidth, 0);
    // No source line has the number 0, so the first line cannot be mistaken for the continuation
    // of an earlier one.
    EXPECT_EQ(m_job->m_lastNumber, 0);
    static_assert(sizeof(m_job->m_fileLength) >= 8, "a file of 2 GiB or more must fit");
}

} // namespace

// A line that counts its own deletion.
class CCountedLine : public CPrintLine {
public:
    // Keeps a reference to the caller's counter, which must therefore outlive the line and the
    // list that holds it.
    explicit CCountedLine(int& deleted) : m_deleted(deleted) {}
    // The override compiles only while the base destructor is virtual. The lists delete through a
    // pointer to the base, so without that this count would not be reached.
    ~CCountedLine() override { ++m_deleted; }

private:
    int& m_deleted;
};

TEST(OwningListTest, EmptyingOrDestroyingDeletesTheElements) {
    int deleted = 0;
    {
        // The inner scope destroys the list before the last count is checked: three lines deleted
        // by hand or by DeleteAll, two more by the list's destructor, five together.
        CLineList lines;
        for (int i = 0; i < 3; ++i)
            lines.AddTail(std::make_unique<CCountedLine>(deleted));
        EXPECT_EQ(lines.GetCount(), 3);
        std::unique_ptr<CPrintLine> head = lines.RemoveHead();
        EXPECT_EQ(lines.GetCount(), 2);
        EXPECT_EQ(deleted, 0) << "the head is handed over, not deleted";
        head.reset();
        EXPECT_EQ(deleted, 1);
        lines.DeleteAll();
        EXPECT_TRUE(lines.IsEmpty());
        EXPECT_EQ(deleted, 3);
        // Taking the head of an empty list is allowed and gives a null pointer.
        EXPECT_EQ(lines.RemoveHead(), nullptr);
        lines.AddTail(std::make_unique<CCountedLine>(deleted));
        lines.AddTail(std::make_unique<CCountedLine>(deleted));
    }
    EXPECT_EQ(deleted, 5);

    // A page takes its lines with it.
    deleted = 0;
    {
        CPageList pages;
        // Built without a job, as this page is not filled here but only holds lines.
        auto page = std::make_unique<CPrintPage>(nullptr);
        page->m_lines.AddTail(std::make_unique<CCountedLine>(deleted));
        page->m_lines.AddTail(std::make_unique<CCountedLine>(deleted));
        pages.AddTail(std::move(page));
        pages.AddTail(std::make_unique<CPrintPage>(nullptr));
        EXPECT_EQ(pages.GetCount(), 2);
    }
    EXPECT_EQ(deleted, 2);
}

// A byte given back after the end of the file was met (the lead of a sequence the end cut
// short, on a line with no room left) is read again where it stands: the position, and so
// the percentage, counts it as not yet read while it waits.
TEST_F(CompositionTest, AByteGivenBackAtTheEndKeepsThePositionRight) {
    // One column and one line per page make a page of each character, so the position can be
    // checked after every single one.
    m_job->m_setup.CharsPerLine = 1;
    m_job->m_setup.LinesPerPage = 1;
    Open("\xC3\xA9\xE6\xE6"); // UTF-8 from its first character on; the last two malformed
    std::vector<int64_t> positions;
    std::vector<std::string> texts;
    for (int guard = 0; guard < 10; ++guard) {
        CPrintPage page(m_job.get());
        if (page.Fill() != CPrintPage::PageMade)
            break;
        // The stream has already counted bytes that the reader took in advance. To know that the
        // first \xE6 is malformed, the reader must look at the second, which then waits: without
        // the subtraction the position there would be 4 and not 3.
        positions.push_back(m_job->m_file.Position() - m_job->m_reader.AheadCount());
        texts.push_back(page.m_lines.GetHead()->m_text);
        ++m_job->m_nextPage;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"\xC3\xA9", "\xC3\xA6", "\xC3\xA6"}));
    EXPECT_EQ(positions, (std::vector<int64_t>{2, 3, 4}));
}
