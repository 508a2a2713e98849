/*
 * Fills files with repeatable pseudo-random content of an exact size in bytes. The text writers
 * share one loop, WriteLines, which asks the line maker for its LineKind for one line at a time
 * and shortens the last to fit; the binary writer fills fixed blocks instead. Every writer starts
 * its own generator from a constant seed, so calls do not affect one another. The content depends
 * on the order of the random draws: adding, dropping or moving one changes what follows it in the
 * file.
 */
#include "bench/InputGenerator.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string_view>

namespace bench {
namespace {

// xorshift64*: small, fast and the same on every platform, unlike the standard
// library's distributions.
class CRandom {
public:
    // A state of zero would stay zero through the shifts and xors and Next would return 0 for
    // good, so a zero seed becomes 1.
    explicit CRandom(uint64_t seed) : m_state(seed ? seed : 1) {}
    // The state advances by the shifts alone; the product is only returned. Callers take the upper
    // bits (>> 32, >> 56), as the low bits of this generator are its weakest.
    uint64_t Next() {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1DULL;
    }
    // 0 to bound - 1.
    uint32_t Below(uint32_t bound) { return uint32_t((Next() >> 32) % bound); }

private:
    uint64_t m_state;
};

// The order matters, since callers draw from index ranges: comments use the first 20 entries
// ("int" to "m_setup"), header lines entries 15 to 24 ("result" to "uint16_t"). Punctuation starts
// at 28, outside both.
constexpr std::array<std::string_view, 40> kWords = {
    "int",      "return", "if",      "else",    "for",      "while",    "const",   "static",
    "void",     "struct", "size_t",  "buffer",  "length",   "count",    "index",   "result",
    "status",   "m_page", "m_lines", "m_setup", "DrawText", "ReadByte", "nullptr", "std::string",
    "uint16_t", "column", "offset",  "value",   "(",        ")",        "{",       "}",
    "=",        "==",     "+",       "->",      ";",        ",",        "0",       "1"};

// The entry in escapes is an e followed by a separate combining accent, then t and a
// single-character é. Spelled as bytes, the two forms survive an editor that normalizes text.
constexpr std::array<std::string_view, 24> kUtf8Words = {
    "Grüße", "München", "Straße",  "café",     "déjà",
    "naïve", "Ελλάδα",  "λόγος",   "βήτα",     "Привет",
    "мир",   "строка",  "日本語",  "テキスト", "印刷",
    "漢字",  "€",       "—",       "±5",       "e\xCC\x81t\xC3\xA9",
    "№",     "½",       "“quote”", "…"};

// Closes the file on the early returns, where the result of fclose no longer matters. A unique_ptr
// does not call its deleter for null, so a failed fopen is fine.
struct CFileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using CFile = std::unique_ptr<std::FILE, CFileClose>;

// One line without its LF: tabs for the indentation, then words up to the chosen length.
void MakeLine(CRandom& random, std::string& line) {
    line.clear();
    // Out of 100 draws about 8 give a blank line, 12 a long line, 10 a comment and 70 ordinary
    // code.
    uint32_t kind = random.Below(100);
    if (kind < 8)
        return; // a blank line between blocks
    uint32_t indent = random.Below(5);
    line.append(indent, '\t');
    size_t wanted;
    if (kind < 20)
        wanted = 100 + random.Below(200); // long: wraps once or twice on an 80-column page
    else
        wanted = 10 + random.Below(60);
    if (kind >= 20 && kind < 30) {
        line += "// ";
        while (line.size() < wanted) {
            line += kWords[random.Below(20)];
            line += ' ';
        }
        return;
    }
    // The length is tested before each word, so a line may pass wanted by a word and its
    // separator: at size 9 of 10, "std::string" and a space make it 21.
    while (line.size() < wanted) {
        line += kWords[random.Below(uint32_t(kWords.size()))];
        if (random.Below(4) == 0)
            line += '\t'; // a tab inside the line, as in aligned declarations
        else
            line += ' ';
    }
}

// The same line with words beyond ASCII among the others.
void MakeUtf8Line(CRandom& random, std::string& line) {
    MakeLine(random, line);
    // About one line in three stays pure ASCII; for a blank line no number is drawn.
    if (line.empty() || random.Below(3) == 0)
        return;
    std::string mixed;
    // The target is in bytes, not characters: "日本語" counts as 9, so a mixed line tends to have
    // fewer characters than the line it replaces.
    size_t wanted = line.size();
    size_t i = line.find_first_not_of('\t');
    mixed.assign(line, 0, i == std::string::npos ? line.size() : i);
    while (mixed.size() < wanted) {
        if (random.Below(3) == 0)
            mixed += kUtf8Words[random.Below(uint32_t(kUtf8Words.size()))];
        else
            mixed += kWords[random.Below(uint32_t(kWords.size()))];
        mixed += random.Below(5) == 0 ? '\t' : ' ';
    }
    line = std::move(mixed);
}

// A line of a C header: now and then a block comment of a few lines, a preprocessor line
// or a declaration, else a line as above.
void MakeHeaderLine(CRandom& random, std::string& line) {
    // The shares are 6 in 100 block comments, 6 #define, 3 #include and 15 declarations. The other
    // 70 go to MakeLine, which makes its own draw of the kind.
    const uint32_t kind = random.Below(100);
    if (kind < 6) {
        line = "/*";
        const uint32_t lines = 1 + random.Below(4);
        for (uint32_t i = 0; i < lines; ++i) {
            // The line breaks go inside the string, so a comment of up to four lines reaches
            // WriteLines as one line.
            line += i == 0 ? " " : "\n * ";
            // The limit is drawn anew at every test, which also moves the generator on. Six words
            // always pass; 13 are the most.
            for (uint32_t w = 0; w < 6 + random.Below(8); ++w) {
                line += kWords[random.Below(20)];
                line += ' ';
            }
        }
        line += "*/";
    } else if (kind < 12) {
        line = "#define ";
        line += kWords[15 + random.Below(10)];
        line += "_MAX ";
        line += std::to_string(random.Below(65536));
    } else if (kind < 15) {
        line = "#include <";
        line += kWords[15 + random.Below(10)];
        line += ".h>";
    } else if (kind < 30) {
        line = random.Below(2) ? "extern int " : "static const char *";
        line += kWords[15 + random.Below(10)];
        line += "(struct buffer *b, size_t length); /* ";
        line += kWords[random.Below(20)];
        line += " */";
    } else {
        MakeLine(random, line);
    }
}

enum class LineKind { Text, Utf8, CHeader };

bool WriteLines(const std::string& path, uint64_t bytes, uint64_t seed, LineKind kind) {
    const bool utf8 = kind == LineKind::Utf8;
    CFile file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    CRandom random(seed);
    std::string line;
    uint64_t written = 0;
    // The byte-order mark counts towards bytes and is left out when it would not fit.
    if (utf8 && bytes >= 3) {
        if (std::fwrite("\xEF\xBB\xBF", 1, 3, file.get()) != 3)
            return false;
        written = 3;
    }
    while (written < bytes) {
        if (kind == LineKind::Utf8)
            MakeUtf8Line(random, line);
        else if (kind == LineKind::CHeader)
            MakeHeaderLine(random, line);
        else
            MakeLine(random, line);
        line += '\n';
        // Only the last line can exceed the space left. It is brought to exactly room bytes, its
        // LF included, so written then equals bytes and the loop ends.
        if (written + line.size() > bytes) {
            const size_t room = size_t(bytes - written);
            size_t cut = room;
            // Back to the start of a character, the rest made up with spaces.
            while (cut > 0 && cut < line.size() &&
                   (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                --cut;
            line.resize(cut);
            line.append(room - cut, ' ');
            if (!line.empty())
                line.back() = '\n';
        }
        if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size())
            return false;
        written += line.size();
    }
    // Buffered data may reach the disk only at the close, so a full disk can show up here first.
    // release keeps the deleter from closing the file a second time.
    return std::fclose(file.release()) == 0;
}

} // namespace

bool WriteUtf8Text(const std::string& path, uint64_t bytes) {
    return WriteLines(path, bytes, 0x5554462D38ULL, LineKind::Utf8);
}

// Changing a seed changes the input, and figures measured with the old one no longer compare.
bool WriteSourceText(const std::string& path, uint64_t bytes) {
    return WriteLines(path, bytes, 0x51756F7276656CULL, LineKind::Text);
}

bool WriteCHeaders(const std::string& path, uint64_t bytes) {
    return WriteLines(path, bytes, 0x4865616465727321ULL, LineKind::CHeader);
}

bool WriteBinary(const std::string& path, uint64_t bytes) {
    CFile file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return false;
    CRandom random(0x4865784475ULL);
    std::array<unsigned char, 4096> block;
    uint64_t written = 0;
    while (written < bytes) {
        for (unsigned char& byte : block)
            byte = (unsigned char)(random.Next() >> 56);
        // The last block is filled whole but written in part: 5000 bytes go out as 4096 and 904. A
        // smaller file is therefore the beginning of a larger one.
        size_t count = bytes - written < block.size() ? size_t(bytes - written) : block.size();
        if (std::fwrite(block.data(), 1, count, file.get()) != count)
            return false;
        written += count;
    }
    return std::fclose(file.release()) == 0;
}

} // namespace bench
