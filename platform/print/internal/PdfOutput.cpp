#include "platform/print/internal/PdfOutput.h"

#include "platform/core/Unicode.h"
#include "platform/print/Gdi.h"

#include <libdeflate.h>

#include <cmath>
#include <mutex>
#include <new>
#include <vector>

namespace pdf {

namespace {

// Level 7 rather than libdeflate's default of 6: 0.7% smaller for about 14 ms more a
// megabyte of text (36 ms at 6, 48 ms at 7; level 8 takes twice as long again). With a
// core to spare the sheets are deflated beside their drawing, which takes longer than
// deflating at 7 even on one worker, so the level costs no time there.
constexpr int COMPRESSION_LEVEL = 7;

const char HEX[] = "0123456789ABCDEF";

// Writes the digits of value so that they end at end; returns where they start. Numbers
// are written into a buffer and appended at once: a content stream is mostly numbers, and
// adding them a byte at a time cost more than working them out.
char* PutDigits(unsigned long long value, char* end) {
    // Two digits at a time, from a table: half the divisions.
    static constexpr char PAIRS[] = "00010203040506070809101112131415161718192021222324"
                                    "25262728293031323334353637383940414243444546474849"
                                    "50515253545556575859606162636465666768697071727374"
                                    "75767778798081828384858687888990919293949596979899";
    while (value >= 100) {
        const unsigned pair = unsigned(value % 100);
        value /= 100;
        end -= 2;
        end[0] = PAIRS[2 * pair];
        end[1] = PAIRS[2 * pair + 1];
    }
    if (value >= 10) {
        end -= 2;
        end[0] = PAIRS[2 * value];
        end[1] = PAIRS[2 * value + 1];
        return end;
    }
    *--end = char('0' + value);
    return end;
}

void AppendUnsigned(std::string& out, unsigned long long value) {
    char digits[24];
    char* const end = digits + sizeof digits;
    const char* start = PutDigits(value, end);
    out.append(start, size_t(end - start));
}

// A magnitude scaled by SCALE as its whole part and at most as many decimals as SCALE has
// zeros, without trailing zeros, ending at end; returns where it starts.
template <unsigned long long SCALE> char* PutScaled(unsigned long long scaled, char* end) {
    unsigned long long fraction = scaled % SCALE;
    if (fraction != 0) {
        unsigned long long place = SCALE;
        while (fraction % 10 == 0) {
            fraction /= 10;
            place /= 10;
        }
        for (; place > 1; place /= 10) {
            *--end = char('0' + fraction % 10);
            fraction /= 10;
        }
        *--end = '.';
    }
    return PutDigits(scaled / SCALE, end);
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
    const unsigned long long magnitude =
        value < 0 ? 0ull - (unsigned long long)value : (unsigned long long)value;
    char digits[24];
    char* const end = digits + sizeof digits;
    char* start = PutDigits(magnitude, end);
    if (value < 0)
        *--start = '-';
    out.append(start, size_t(end - start));
}

char* PutReal(double value, int decimals, char* end) {
    static const long long SCALES[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
    if (decimals < 0)
        decimals = 0;
    if (decimals > 7)
        decimals = 7;
    const long long rounded = RoundToInteger(value * double(SCALES[decimals]));
    const unsigned long long scaled =
        rounded < 0 ? 0ull - (unsigned long long)rounded : (unsigned long long)rounded;
    // Each scale its own constant, which divides without a division.
    using CPut = char* (*)(unsigned long long, char*);
    static constexpr CPut PUT[] = {PutScaled<1>,       PutScaled<10>,      PutScaled<100>,
                                   PutScaled<1000>,    PutScaled<10000>,   PutScaled<100000>,
                                   PutScaled<1000000>, PutScaled<10000000>};
    char* start = PUT[decimals](scaled, end);
    if (rounded < 0)
        *--start = '-';
    return start;
}

char* PutThousandths(long long value, char* end) {
    const unsigned long long magnitude =
        value < 0 ? 0ull - (unsigned long long)value : (unsigned long long)value;
    char* start = PutScaled<1000>(magnitude, end);
    if (value < 0)
        *--start = '-';
    return start;
}

void AppendReal(std::string& out, double value, int decimals) {
    char text[32];
    char* const end = text + sizeof text;
    const char* start = PutReal(value, decimals, end);
    out.append(start, size_t(end - start));
}

void AppendSheetSize(std::string& out, double width, double height) {
    AppendReal(out, width, 4);
    out += ' ';
    AppendReal(out, height, 4);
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
        const bool regular = c > 0x20 && c < 0x7F &&
                             std::string_view("()<>[]{}/%#").find(ch) == std::string_view::npos;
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

namespace {

// A compressor is large, and making one clears it all: the documents of a run, and their
// workers, take the same few in turn. Never destroyed, so that a document finished as the
// program ends can still give its compressor back.
class CSpareCompressors {
public:
    static CSpareCompressors& Get() {
        static CSpareCompressors* spares = new CSpareCompressors;
        return *spares;
    }

    libdeflate_compressor* Take() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_spare.empty()) {
                libdeflate_compressor* compressor = m_spare.back();
                m_spare.pop_back();
                return compressor;
            }
        }
        return libdeflate_alloc_compressor(COMPRESSION_LEVEL);
    }

    void Give(libdeflate_compressor* compressor) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_spare.size() < MOST_SPARE) {
                m_spare.push_back(compressor);
                return;
            }
        }
        libdeflate_free_compressor(compressor);
    }

private:
    static constexpr size_t MOST_SPARE = 8; // a document's writer and its workers
    std::mutex m_mutex;
    std::vector<libdeflate_compressor*> m_spare;
};

} // namespace

void CDeflater::CFree::operator()(libdeflate_compressor* compressor) const {
    CSpareCompressors::Get().Give(compressor);
}

CDeflater::CDeflater() : m_compressor(CSpareCompressors::Get().Take()) {}

CDeflater::~CDeflater() = default;

bool CDeflater::Compress(std::string_view data, std::string* out) {
    if (!m_compressor)
        return false;
    // On a worker thread an allocation failure would end the whole program; the sheet's
    // writer reports it as the job's "Out of memory" instead.
    try {
        out->resize(libdeflate_zlib_compress_bound(m_compressor.get(), data.size()));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const size_t size = libdeflate_zlib_compress(m_compressor.get(), data.data(), data.size(),
                                                 out->data(), out->size());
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
    m_entries.clear();
    m_packed.clear();
    m_packedIndex.clear();
    m_error = 0;
}

void COutput::Append(std::string_view bytes) {
    m_buffer.append(bytes);
    if (m_buffer.size() >= BUFFER_SIZE)
        Pass();
}

int COutput::Reserve() {
    m_entries.emplace_back();
    return int(m_entries.size());
}

void COutput::WriteObject(int number, std::string_view body) {
    m_packedIndex.emplace_back(number, m_packed.size());
    m_packed.append(body);
    m_packed.push_back('\n');
    if (m_packedIndex.size() >= OBJECTS_PER_STREAM)
        WritePacked();
}

// The objects waiting as one object stream: their numbers and offsets, then the objects.
void COutput::WritePacked() {
    if (m_packedIndex.empty())
        return;
    const int stream = Reserve();
    std::string data;
    for (size_t i = 0; i < m_packedIndex.size(); ++i) {
        const auto& [number, offset] = m_packedIndex[i];
        m_entries[size_t(number - 1)] = {0, stream, int(i)};
        AppendUnsigned(data, unsigned(number));
        data.push_back(' ');
        AppendUnsigned(data, offset);
        data.push_back(' ');
    }
    const size_t first = data.size();
    data.append(m_packed);
    std::string entries = "/Type/ObjStm/N ";
    AppendUnsigned(entries, m_packedIndex.size());
    entries += "/First ";
    AppendUnsigned(entries, first);
    if (m_deflater.Compress(data, &m_scratch)) {
        entries += "/Filter/FlateDecode";
        WriteStream(stream, entries, m_scratch);
    } else {
        WriteStream(stream, entries, data);
    }
    m_packed.clear();
    m_packedIndex.clear();
}

void COutput::WriteStream(int number, std::string_view entries, std::string_view data) {
    m_entries[size_t(number - 1)] = {m_flushed + m_buffer.size(), 0, 0};
    AppendUnsigned(m_buffer, unsigned(number));
    m_buffer.append(" 0 obj\n<<");
    m_buffer.append(entries);
    m_buffer.append("/Length ");
    AppendUnsigned(m_buffer, data.size());
    m_buffer.append(">>\nstream\n");
    if (m_buffer.size() + data.size() >= BUFFER_SIZE) {
        // Large data goes to the sink as it is, not through the buffer.
        Pass();
        if (!m_error) {
            int16_t written =
                m_sink->Write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
            if (written < 0)
                m_error = written;
        }
        m_flushed += data.size();
    } else {
        m_buffer.append(data);
    }
    Append("\nendstream\nendobj\n");
}

// The cross-reference stream: per object its kind (1 at an offset, 2 in an object stream),
// the offset or the object stream's number in five bytes, the generation or the index in
// two.
void COutput::Finish(int catalog, int info) {
    WritePacked();
    const int xref = Reserve();
    const uint64_t offset = m_flushed + m_buffer.size();
    m_entries[size_t(xref - 1)] = {offset, 0, 0};
    std::string table;
    auto entry = [&](int type, uint64_t field, unsigned index) {
        table.push_back(char(type));
        for (int k = 4; k >= 0; --k)
            table.push_back(char((field >> (8 * k)) & 0xFF));
        table.push_back(char((index >> 8) & 0xFF));
        table.push_back(char(index & 0xFF));
    };
    entry(0, 0, 0xFFFF);
    for (const CEntry& e : m_entries) {
        if (e.stream)
            entry(2, uint64_t(e.stream), unsigned(e.index));
        else
            entry(1, e.offset, 0);
    }
    std::string entries = "/Type/XRef/Size ";
    AppendUnsigned(entries, m_entries.size() + 1);
    entries += "/W[1 5 2]/Root ";
    AppendUnsigned(entries, unsigned(catalog));
    entries += " 0 R/Info ";
    AppendUnsigned(entries, unsigned(info));
    entries += " 0 R";
    if (m_deflater.Compress(table, &m_scratch)) {
        entries += "/Filter/FlateDecode";
        WriteStream(xref, entries, m_scratch);
    } else {
        WriteStream(xref, entries, table);
    }
    m_buffer.append("startxref\n");
    AppendUnsigned(m_buffer, offset);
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
