#include "platform/print/internal/PsEncoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace ps {

namespace {

// A string goes on in a new line past this many characters of its own, so that no line
// outgrows the 255 characters the conventions allow.
constexpr size_t LINE_LIMIT = 200;

bool IsOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

// The escape of a code that is not printable ASCII, as short as the next code allows: an
// octal escape takes one to three digits, but must have all three before a digit.
void AppendEscape(std::string& out, unsigned char code, bool digitNext) {
    out += '\\';
    switch (code) {
    case '\n':
        out += 'n';
        return;
    case '\r':
        out += 'r';
        return;
    case '\t':
        out += 't';
        return;
    case '\b':
        out += 'b';
        return;
    case '\f':
        out += 'f';
        return;
    default:
        break;
    }
    if (code >= 64 || digitNext)
        out += char('0' + (code >> 6));
    if (code >= 8 || digitNext)
        out += char('0' + ((code >> 3) & 7));
    out += char('0' + (code & 7));
}

// Per code: the characters it takes in a literal string (a short octal escape before a
// digit takes one or two more, which the choice of form may leave out); 1 for the codes
// that go in as they are.
const std::array<uint8_t, 256>& LiteralCost() {
    static const auto cost = [] {
        std::array<uint8_t, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[size_t(c)] = c >= 64 ? 4 : c >= 8 ? 3 : 2;
        for (int c = 0x20; c < 0x7F; ++c)
            table[size_t(c)] = 1;
        for (unsigned char c : {'(', ')', '\\', '\n', '\r', '\t', '\b', '\f'})
            table[c] = 2;
        return table;
    }();
    return cost;
}

bool IsPlain(const std::array<uint8_t, 256>& cost, char c) {
    return cost[static_cast<unsigned char>(c)] == 1;
}

size_t LiteralLength(std::string_view codes) {
    const std::array<uint8_t, 256>& cost = LiteralCost();
    size_t length = 2;
    for (char c : codes)
        length += cost[static_cast<unsigned char>(c)];
    return length;
}

void AppendLiteral(std::string& out, std::string_view codes) {
    const std::array<uint8_t, 256>& cost = LiteralCost();
    out += '(';
    size_t lineStart = out.size();
    for (size_t i = 0; i < codes.size();) {
        if (out.size() - lineStart > LINE_LIMIT) {
            out += "\\\n";
            lineStart = out.size();
        }
        // Plain codes in one piece, up to the end of the line.
        const size_t room = LINE_LIMIT + 1 - (out.size() - lineStart);
        size_t end = i;
        while (end < codes.size() && end - i < room && IsPlain(cost, codes[end]))
            ++end;
        if (end > i) {
            out.append(codes.data() + i, end - i);
            i = end;
            continue;
        }
        const auto code = static_cast<unsigned char>(codes[i]);
        if (code == '(' || code == ')' || code == '\\') {
            out += '\\';
            out += char(code);
        } else {
            AppendEscape(out, code, i + 1 < codes.size() && IsOctalDigit(codes[i + 1]));
        }
        ++i;
    }
    out += ')';
}

void AppendHex(std::string& out, std::string_view codes) {
    static const char HEX[] = "0123456789ABCDEF";
    out += '<';
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i > 0 && i % (LINE_LIMIT / 2) == 0)
            out += '\n';
        const auto code = static_cast<unsigned char>(codes[i]);
        out += HEX[code >> 4];
        out += HEX[code & 15];
    }
    out += '>';
}

// LZW as the LZWDecode filter reads it by default: codes of 9 to 12 bits, most
// significant bit first, 256 clearing the table, 257 ending the data.
class CLzwWriter {
public:
    explicit CLzwWriter(std::string& out) : m_out(out) {}

    void Write(std::string_view data) {
        Put(CLEAR);
        if (data.empty()) {
            End();
            return;
        }
        uint32_t string = static_cast<unsigned char>(data[0]);
        for (size_t i = 1; i < data.size(); ++i) {
            const auto byte = static_cast<unsigned char>(data[i]);
            const uint32_t key = string << 8 | byte;
            auto found = m_table.find(key);
            if (found != m_table.end()) {
                string = found->second;
                continue;
            }
            Put(string);
            m_table.emplace(key, m_next);
            Grow();
            if (m_next == TABLE_LIMIT) {
                Put(CLEAR);
                m_table.clear();
                m_next = FIRST;
                m_width = 9;
            }
            string = byte;
        }
        Put(string);
        End();
    }

private:
    static constexpr uint32_t CLEAR = 256, END = 257, FIRST = 258;
    // Cleared before the reader's table of 4096 entries fills.
    static constexpr uint32_t TABLE_LIMIT = 4000;

    // The reader adds an entry for each code it reads (bar the first after a clear), one
    // behind the writer, and widens its codes one entry early: so the codes widen when
    // the writer's table reaches a power of two.
    void Grow() {
        ++m_next;
        if (m_next == (1u << m_width) && m_width < 12)
            ++m_width;
    }
    void End() {
        Grow(); // the entry the reader adds for the last code
        Put(END);
        if (m_bits > 0)
            m_out.push_back(char(m_pending << (8 - m_bits)));
    }
    void Put(uint32_t code) {
        m_pending = m_pending << m_width | code;
        m_bits += m_width;
        while (m_bits >= 8) {
            m_bits -= 8;
            m_out.push_back(char((m_pending >> m_bits) & 0xFF));
        }
        m_pending &= (1u << m_bits) - 1;
    }

    std::string& m_out;
    std::unordered_map<uint32_t, uint32_t> m_table; // string code << 8 | byte: its code
    uint32_t m_next = FIRST;
    int m_width = 9;
    uint32_t m_pending = 0;
    int m_bits = 0;
};

// ASCII85, in lines of at most 76 characters of which none starts with a per cent sign (a
// line starting "%%" would read as a comment of the conventions).
void AppendAscii85(std::string& out, std::string_view data) {
    constexpr size_t LINE = 76;
    size_t lineStart = out.size();
    auto put = [&](char c) {
        if (out.size() - lineStart >= LINE || (out.size() == lineStart && c == '%')) {
            if (out.size() > lineStart) {
                out += '\n';
                lineStart = out.size();
            }
            if (c == '%')
                out += ' ';
        }
        out += c;
    };
    for (size_t i = 0; i < data.size(); i += 4) {
        const size_t count = std::min<size_t>(4, data.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k)
            group = group << 8 | (k < count ? static_cast<unsigned char>(data[i + k]) : 0u);
        if (count == 4 && group == 0) {
            put('z');
            continue;
        }
        char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = char('!' + group % 85);
            group /= 85;
        }
        for (size_t k = 0; k < count + 1; ++k)
            put(digits[k]);
    }
    out += "~>";
}

} // namespace

void AppendString(std::string& out, std::string_view codes) {
    // Most strings are a line of plain text, which goes in as it is.
    const std::array<uint8_t, 256>& cost = LiteralCost();
    size_t length = 0;
    while (length < codes.size() && IsPlain(cost, codes[length]))
        ++length;
    if (length == codes.size() && length <= LINE_LIMIT) {
        out += '(';
        out.append(codes);
        out += ')';
        return;
    }
    if (LiteralLength(codes) <= 2 * codes.size() + 2)
        AppendLiteral(out, codes);
    else
        AppendHex(out, codes);
}

void AppendCompressed(std::string& out, std::string_view program) {
    std::string packed;
    CLzwWriter(packed).Write(program);
    out += "currentfile/ASCII85Decode filter/LZWDecode filter cvx exec\n";
    AppendAscii85(out, packed);
    out += '\n';
}

} // namespace ps
