// How the PostScript writer writes bytes, read back by ghostscript: strings of glyph
// codes in their shorter form, and programs compressed, each in printable ASCII in lines
// the conventions allow.
#include "platform/print/internal/PsEncoding.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::RunCommand;
using testsupport::TempWindowsDir;
using testsupport::WriteFile;

namespace {

// What ghostscript prints when it runs the program.
std::string RunGhostscript(const TempWindowsDir& dir, const std::string& program) {
    const std::string path = dir.File("program.ps");
    WriteFile(path, program);
    testsupport::CommandResult r =
        RunCommand({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-dNOPAUSE", "-dSAFER", path});
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
}

void ExpectPlainLines(const std::string& text) {
    size_t lineStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            EXPECT_NE(text.compare(lineStart, 2, "%%"), 0) << "a line that reads as a comment";
            lineStart = i + 1;
            continue;
        }
        ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " at " << i;
        ASSERT_LE(i - lineStart, 254u) << "a line longer than the conventions allow";
    }
}

std::string AllBytes() {
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes += char(c);
    return bytes;
}

} // namespace

// Each string reads back as the codes it was made of, in the shorter form: plain text and
// a few escapes as a literal, codes mostly beyond ASCII in hexadecimal.
TEST(PsEncoding, StringsReadBackAsTheirCodesInTheShorterForm) {
    struct CCase {
        const char* name;
        std::string codes;
        char form; // '(' literal, '<' hexadecimal
    };
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += "(word) \\ ";
    std::string longHigh;
    for (int i = 0; i < 700; ++i)
        longHigh += char(0xA0 + i % 90);
    const std::vector<CCase> cases = {
        {"plain text", "int main(void) { return 0; }", '('},
        {"brackets and backslashes", "(\\)", '('},
        // An octal escape before a digit needs all three of its digits.
        {"short escapes",
         std::string("\t\n\x01"
                     "a\x01"
                     "7\x1f"
                     "x\x1f"
                     "0\x7f and plain text",
                     26),
         '('},
        {"a nul", std::string("a\0b", 3), '('},
        {"a few codes past ASCII", "caf\xE9 na\xEFve", '('},
        {"codes past ASCII only", "\xA6\xA7\xA8", '<'},
        {"every byte", AllBytes(), '<'},
        {"a long text", longText, '('},
        {"a long string past ASCII", longHigh, '<'},
        {"nothing", "", '('},
    };
    TempWindowsDir dir;
    for (const CCase& c : cases) {
        std::string written;
        ps::AppendString(written, c.codes);
        ASSERT_FALSE(written.empty()) << c.name;
        EXPECT_EQ(written[0], c.form) << c.name << ": " << written;
        ExpectPlainLines(written);
        EXPECT_EQ(RunGhostscript(dir, written + " print\n"), c.codes) << c.name << ": " << written;
    }
}

// A compressed program runs as it was written, however long (its codes widen, and the
// table is cleared, many times over), and what follows it in the file runs after it.
TEST(PsEncoding, ACompressedProgramRunsAsWritten) {
    std::string varied;
    unsigned seed = 1;
    for (int i = 0; i < 60000; ++i) {
        seed = seed * 1103515245u + 12345u;
        varied += char('a' + (seed >> 16) % 26);
        if (i % 37 == 0)
            varied += ' ';
    }
    const std::vector<std::string> texts = {
        "", "x", "abababababababababab", varied, std::string(100000, 'z'), AllBytes()};
    TempWindowsDir dir;
    for (const std::string& text : texts) {
        std::string literal;
        ps::AppendString(literal, text);
        std::string program;
        ps::AppendCompressed(program, literal + " print\n");
        ExpectPlainLines(program);
        EXPECT_LT(program.size(), literal.size() + 200);
        EXPECT_EQ(RunGhostscript(dir, program + "(after) print\n"), text + "after")
            << "a program of " << text.size() << " bytes";
    }
}
