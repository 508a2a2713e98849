#include "platform/print/internal/PdfOutput.h"

#include "platform/print/Gdi.h"
#include "platform/core/Unicode.h"

#include <libdeflate.h>

#include <cmath>

namespace pdf {

namespace {

constexpr int COMPRESSION_LEVEL = 6;

const char HEX[] = "0123456789ABCDEF";

void AppendUnsigned(std::string& out, unsigned long long value) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value);
    while (n)
        out.push_back(digits[--n]);
}

void AppendHex16(std::string& out, unsigned value) {
    out.push_back(HEX[(value >> 12) & 15]);
    out.push_back(HEX[(value >> 8) & 15]);
    out.push_back(HEX[(value >> 4) & 15]);
    out.push_back(HEX[value & 15]);
}

// The next character of UTF-8 text; invalid bytes stand for themselves as Latin-1.
char32_t NextCharacter(const std::string& text, size_t* i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(*i);
    const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (extra == 0 || *i + size_t(extra) >= text.size()) {
        ++*i;
        return lead;
    }
    char32_t c = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if ((byte(*i + size_t(k)) & 0xC0) != 0x80) {
            ++*i;
            return lead;
        }
        c = (c << 6) | (byte(*i + size_t(k)) & 0x3F);
    }
    *i += size_t(extra) + 1;
    return c;
}

} // namespace

void AppendInt(std::string& out, long long value) {
    if (value < 0) {
        out.push_back('-');
        AppendUnsigned(out, (unsigned long long)(-(value + 1)) + 1);
        return;
    }
    AppendUnsigned(out, (unsigned long long)value);
}

void AppendReal(std::string& out, double value, int decimals) {
    static const long long SCALES[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    if (decimals < 0)
        decimals = 0;
    if (decimals > 7)
        decimals = 7;
    const long long scale = SCALES[decimals];
    long long scaled = std::llround(value * double(scale));
    if (scaled < 0) {
        out.push_back('-');
        scaled = -scaled;
    }
    AppendUnsigned(out, (unsigned long long)(scaled / scale));
    long long fraction = scaled % scale;
    if (fraction == 0)
        return;
    int digits = decimals;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    out.push_back('.');
    char buffer[8];
    for (int k = digits - 1; k >= 0; --k) {
        buffer[k] = char('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(buffer, size_t(digits));
}

void AppendLiteral(std::string& out, const char* bytes, size_t length) {
    out.push_back('(');
    for (size_t i = 0; i < length; ++i) {
        const char c = bytes[i];
        switch (c) {
        case '(':
        case ')':
        case '\\':
            out.push_back('\\');
            out.push_back(c);
            break;
        case '\r': // a reader would take a bare carriage return for a line end
            out.append("\\r");
            break;
        default:
            out.push_back(c);
        }
    }
    out.push_back(')');
}

void AppendTextString(std::string& out, const std::string& utf8) {
    bool plain = true;
    for (char c : utf8)
        plain = plain && c >= 0x20 && c < 0x7F;
    if (plain) {
        AppendLiteral(out, utf8.data(), utf8.size());
        return;
    }
    out.append("<FEFF");
    for (size_t i = 0; i < utf8.size();) {
        char32_t c = NextCharacter(utf8, &i);
        if (c >= 0x10000) {
            c -= 0x10000;
            AppendHex16(out, 0xD800 + unsigned(c >> 10));
            AppendHex16(out, 0xDC00 + unsigned(c & 0x3FF));
        } else {
            AppendHex16(out, unsigned(c));
        }
    }
    out.push_back('>');
}

void AppendName(std::string& out, std::string_view name) {
    out.push_back('/');
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        const bool regular = c > 0x20 && c < 0x7F && std::string_view("()<>[]{}/%#").find(ch) ==
                                                           std::string_view::npos;
        if (regular) {
            out.push_back(ch);
        } else {
            out.push_back('#');
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 15]);
        }
    }
}

// --- deflate ---------------------------------------------------------------------------

void CDeflater::CFree::operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
}

CDeflater::CDeflater() : m_compressor(libdeflate_alloc_compressor(COMPRESSION_LEVEL)) {}

CDeflater::~CDeflater() = default;

bool CDeflater::Compress(std::string_view data, std::string* out) {
    if (!m_compressor)
        return false;
    out->resize(libdeflate_zlib_compress_bound(m_compressor.get(), data.size()));
    const size_t size =
        libdeflate_zlib_compress(m_compressor.get(), data.data(), data.size(), out->data(), out->size());
    if (size == 0)
        return false;
    out->resize(size);
    return true;
}

// --- the file --------------------------------------------------------------------------

void COutput::Reset() {
    m_buffer.clear();
    m_buffer.reserve(BUFFER_SIZE + BUFFER_SIZE / 4);
    m_flushed = 0;
    m_offsets.clear();
    m_error = 0;
}

void COutput::Append(std::string_view bytes) {
    m_buffer.append(bytes);
    if (m_buffer.size() >= BUFFER_SIZE)
        Pass();
}

int COutput::Reserve() {
    m_offsets.push_back(0);
    return int(m_offsets.size());
}

void COutput::BeginObject(int number) {
    m_offsets[size_t(number - 1)] = m_flushed + m_buffer.size();
    AppendUnsigned(m_buffer, unsigned(number));
    m_buffer.append(" 0 obj\n");
}

void COutput::EndObject() {
    Append("\nendobj\n");
}

void COutput::WriteStream(int number, std::string_view entries, std::string_view data) {
    BeginObject(number);
    m_buffer.append("<<");
    m_buffer.append(entries);
    m_buffer.append("/Length ");
    AppendUnsigned(m_buffer, data.size());
    m_buffer.append(">>\nstream\n");
    if (m_buffer.size() + data.size() >= BUFFER_SIZE) {
        // Large data goes to the sink as it is, not through the buffer.
        Pass();
        if (!m_error) {
            int16_t written = m_sink->Write(reinterpret_cast<const unsigned char*>(data.data()),
                                            data.size());
            if (written < 0)
                m_error = written;
        }
        m_flushed += data.size();
    } else {
        m_buffer.append(data);
    }
    m_buffer.append("\nendstream");
    EndObject();
}

void COutput::Finish(int catalog, int info) {
    const uint64_t xref = m_flushed + m_buffer.size();
    m_buffer.append("xref\n0 ");
    AppendUnsigned(m_buffer, m_offsets.size() + 1);
    m_buffer.append("\n0000000000 65535 f \n");
    char entry[] = "0000000000 00000 n \n";
    for (uint64_t offset : m_offsets) {
        for (int k = 9; k >= 0; --k, offset /= 10)
            entry[k] = char('0' + offset % 10);
        m_buffer.append(entry, 20);
        if (m_buffer.size() >= BUFFER_SIZE)
            Pass();
    }
    m_buffer.append("trailer\n<</Size ");
    AppendUnsigned(m_buffer, m_offsets.size() + 1);
    m_buffer.append("/Root ");
    AppendUnsigned(m_buffer, unsigned(catalog));
    m_buffer.append(" 0 R/Info ");
    AppendUnsigned(m_buffer, unsigned(info));
    m_buffer.append(" 0 R>>\nstartxref\n");
    AppendUnsigned(m_buffer, xref);
    m_buffer.append("\n%%EOF\n");
    Flush();
}

void COutput::Flush() {
    Pass();
    if (!m_error) {
        int16_t flushed = m_sink->Flush();
        if (flushed < 0)
            m_error = flushed;
    }
}

void COutput::Pass() {
    if (!m_error && !m_buffer.empty()) {
        int16_t written =
            m_sink->Write(reinterpret_cast<const unsigned char*>(m_buffer.data()), m_buffer.size());
        if (written < 0)
            m_error = written;
    }
    m_flushed += m_buffer.size();
    m_buffer.clear();
}

} // namespace pdf
